/*
 * Gives the start screens their shared frame and body. startFrame() lays a page frame without its
 * bar over the whole screen and puts the given body in it. StartPage is such a body: it paints its
 * own background and offers a centred column, which its user fills through column() and label().
 */
#include "features/start/start_page.h"

#include "core/theme/theme.h"
#include "core/widgets/screen_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

ScreenPage *startFrame(QWidget *screen, QWidget *body)
{
    auto *frame = new ScreenPage(QString(), screen);
    frame->setBarVisible(false);
    frame->setBody(body);
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    return frame;
}

StartPage::StartPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startPage"));
    setAttribute(Qt::WA_StyledBackground);

    auto *columnHolder = new QWidget(this);
    columnHolder->setMaximumWidth(theme::landingMaxWidth);
    m_column = new QVBoxLayout(columnHolder);
    m_column->setContentsMargins(24, 0, 24, 0);
    m_column->setSpacing(0);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // With 100 against 1 on each side the column takes nearly the whole width until its maximum;
    // past that the side stretches share the rest evenly and keep it centred.
    row->addWidget(columnHolder, 100);
    row->addStretch(1);
}

QLabel *StartPage::label(const QString &text, int pixelSize, QFont::Weight weight, const QString &objectName,
                         QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void StartPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A QWidget subclass with its own paintEvent() must draw its style-sheet background itself,
    // and before the circles, which it would cover.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);

    // Two faint circles leaning into the top-right and bottom-left corners.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(theme::onBrandTint));
    // A 900 by 600 page gives 300: a radius of 150 at the top right and 100 at the bottom left.
    const int big = qMax(width(), height()) / 3;
    p.drawEllipse(QPoint(width() - big / 4, big / 5), big / 2, big / 2);
    p.drawEllipse(QPoint(big / 5, height() - big / 4), big / 3, big / 3);
}
