// Captions of colour emoji alone are drawn from pictures kept between
// paints (theme::TextPictureStyle): each picture must be the one the text
// would draw with what the painter has now.

#include "core/theme/text_picture_style.h"
#include "core/theme/theme.h"
#include "support/picture_compare.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QTest>

#include <memory>

namespace {

struct TextDrawing
{
    QString text;
    QSize box{160, 48};
    int flags = Qt::AlignCenter;
    QColor colour = Qt::black;
    int pixelSize = 20;
    qreal ratio = 1;
};

} // namespace

Q_DECLARE_METATYPE(TextDrawing)

namespace {

// `drawing` on white through `style`, as a label paints its text.
QImage draw(const QStyle &style, const TextDrawing &drawing)
{
    QImage image(drawing.box * drawing.ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(drawing.ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = qApp->font();
    font.setPixelSize(drawing.pixelSize);
    painter.setFont(font);
    QPalette palette;
    palette.setColor(QPalette::WindowText, drawing.colour);
    style.drawItemText(&painter, QRect(QPoint(0, 0), drawing.box), drawing.flags, palette, true, drawing.text,
                       QPalette::WindowText);
    painter.end();
    return image;
}

const QString kEmojiText = QStringLiteral("💰");

} // namespace

class TestTextPictures : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<theme::TextPictureStyle> m_style;
    std::unique_ptr<QStyle> m_plain;

private slots:
    void initTestCase()
    {
        theme::apply(*qApp);
        m_style = std::make_unique<theme::TextPictureStyle>(QStringLiteral("fusion"));
        m_plain.reset(QStyleFactory::create(QStringLiteral("fusion")));
        QVERIFY(m_plain);
    }

    void init() { QPixmapCache::clear(); }

    // A caption drawn once with one look and then with another shows the
    // second look as the plain style draws it, whatever the two differ in:
    // the second is a picture of its own; the first is reused when it is
    // drawn again.
    void aPictureIsTheTextsForWhatThePainterHolds_data()
    {
        QTest::addColumn<TextDrawing>("first");
        QTest::addColumn<TextDrawing>("second");
        const TextDrawing base{kEmojiText};
        TextDrawing other = base;
        other.colour = Qt::red;
        QTest::newRow("colour") << base << other;
        other = base;
        other.box = QSize(200, 60);
        QTest::newRow("box size") << base << other;
        other = base;
        other.ratio = 2;
        QTest::newRow("pixel ratio") << base << other;
        other = base;
        other.pixelSize = 28;
        QTest::newRow("font size") << base << other;
        other = base;
        other.flags = Qt::AlignLeft | Qt::AlignVCenter;
        QTest::newRow("alignment") << base << other;
        other = base;
        other.text = QStringLiteral("💳 📦");
        QTest::newRow("text") << base << other;
    }
    void aPictureIsTheTextsForWhatThePainterHolds()
    {
        QFETCH(TextDrawing, first);
        QFETCH(TextDrawing, second);
        const QImage firstDrawn = draw(*m_style, first);
        QCOMPARE(pictures::largestDifference(firstDrawn, draw(*m_plain, first)), 0);
        const theme::TextPictureStyle::Counts before = theme::TextPictureStyle::counts();
        const QImage secondDrawn = draw(*m_style, second);
        QCOMPARE(theme::TextPictureStyle::counts().made, before.made + 1);
        QCOMPARE(pictures::largestDifference(secondDrawn, draw(*m_plain, second)), 0);

        const QImage firstAgain = draw(*m_style, first);
        QCOMPARE(theme::TextPictureStyle::counts().reused, before.reused + 1);
        QCOMPARE(firstAgain, firstDrawn);
    }

    // Letters, emoji among letters and a disabled caption are drawn in
    // place, as the plain style draws them.
    void otherTextIsDrawnInPlace()
    {
        const theme::TextPictureStyle::Counts before = theme::TextPictureStyle::counts();
        for (const QString &text : {QStringLiteral("Record Sale"), QStringLiteral("💰 Sell"), QStringLiteral("☰")}) {
            const TextDrawing drawing{text};
            QCOMPARE(draw(*m_style, drawing), draw(*m_plain, drawing));
        }
        QCOMPARE(theme::TextPictureStyle::counts().made, before.made);
        QCOMPARE(theme::TextPictureStyle::counts().reused, before.reused);
        QVERIFY(theme::TextPictureStyle::onlyEmoji(QStringLiteral("🏠")));
        QVERIFY(theme::TextPictureStyle::onlyEmoji(QStringLiteral("👩‍🍳 🎙️")));
        QVERIFY(!theme::TextPictureStyle::onlyEmoji(QStringLiteral("📤\nExpense")));
        QVERIFY(!theme::TextPictureStyle::onlyEmoji(QStringLiteral("✂️")));
        QVERIFY(!theme::TextPictureStyle::onlyEmoji(QStringLiteral(" ")));
    }

    // A styled label of the application paints its emoji from a picture
    // after the first paint, and a new font size gives a new picture.
    void aStyledLabelReusesItsPicture()
    {
        QLabel label(kEmojiText);
        label.setStyleSheet(QStringLiteral("QLabel { color: #1E1B4B; font-size: 20px; }"));
        label.resize(160, 48);
        const theme::TextPictureStyle::Counts before = theme::TextPictureStyle::counts();
        const QImage first = label.grab().toImage();
        const QImage again = label.grab().toImage();
        QCOMPARE(theme::TextPictureStyle::counts().made, before.made + 1);
        QCOMPARE(theme::TextPictureStyle::counts().reused, before.reused + 1);
        QCOMPARE(again, first);

        label.setStyleSheet(QStringLiteral("QLabel { color: #1E1B4B; font-size: 28px; }"));
        const QImage larger = label.grab().toImage();
        QCOMPARE(theme::TextPictureStyle::counts().made, before.made + 2);
        QVERIFY(larger != first);
    }
};

QTEST_MAIN(TestTextPictures)
#include "tst_text_pictures.moc"
