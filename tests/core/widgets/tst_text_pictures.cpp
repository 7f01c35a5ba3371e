// Captions holding an emoji are drawn from pictures kept between paints
// (theme::TextPictureStyle): each picture must be the one the text would
// draw with what the painter has now.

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

const QString kEmojiText = QStringLiteral("💰 Sell");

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

    // A text drawn once with one look and then with another shows the
    // second look, as the plain style draws it, whatever the two differ in;
    // the picture of the first is reused when it is drawn again.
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
        other.text = QStringLiteral("💳 Sell");
        QTest::newRow("text") << base << other;
    }
    void aPictureIsTheTextsForWhatThePainterHolds()
    {
        QFETCH(TextDrawing, first);
        QFETCH(TextDrawing, second);
        const QImage firstDrawn = draw(*m_style, first);
        QVERIFY(pictures::largestDifference(firstDrawn, draw(*m_plain, first)) <= 2);
        const theme::TextPictureStyle::Counts before = theme::TextPictureStyle::counts();
        const QImage secondDrawn = draw(*m_style, second);
        QCOMPARE(theme::TextPictureStyle::counts().made, before.made + 1);
        const QImage secondPlain = draw(*m_plain, second);
        QVERIFY2(pictures::largestDifference(secondDrawn, secondPlain) <= 2, "the first picture stood for the second text");
        QVERIFY(pictures::largestDifference(secondDrawn, firstDrawn) > 2);

        const QImage firstAgain = draw(*m_style, first);
        QCOMPARE(theme::TextPictureStyle::counts().reused, before.reused + 1);
        QCOMPARE(firstAgain, firstDrawn);
    }

    // Text without an emoji, and a disabled one, are drawn as they are.
    void otherTextIsDrawnInPlace()
    {
        const theme::TextPictureStyle::Counts before = theme::TextPictureStyle::counts();
        const QImage plain = draw(*m_style, TextDrawing{QStringLiteral("Record Sale")});
        QCOMPARE(plain, draw(*m_plain, TextDrawing{QStringLiteral("Record Sale")}));
        QCOMPARE(theme::TextPictureStyle::counts().made, before.made);
        QCOMPARE(theme::TextPictureStyle::counts().reused, before.reused);
        QVERIFY(theme::TextPictureStyle::holdsEmoji(QStringLiteral("✂️ Services")));
        QVERIFY(theme::TextPictureStyle::holdsEmoji(kEmojiText));
        QVERIFY(!theme::TextPictureStyle::holdsEmoji(QStringLiteral("₦12,500 — 3 items")));
    }

    // A styled label of the application paints its emoji text from a
    // picture after the first paint, and a new colour gives a new picture.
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

        label.setStyleSheet(QStringLiteral("QLabel { color: #EF4444; font-size: 20px; }"));
        const QImage red = label.grab().toImage();
        QCOMPARE(theme::TextPictureStyle::counts().made, before.made + 2);
        QVERIFY(red != first);
    }
};

QTEST_MAIN(TestTextPictures)
#include "tst_text_pictures.moc"
