/*
 * Builds the shared parts of the marketing pages out of plain Qt widgets, leaving most of their
 * look to object names and properties that the area's style rules select. A page starts with
 * scrollingColumn(), which scopes itself and hands back the layout to fill; cards, section labels
 * and tiles then go into that layout. TintLabel is the exception, painting itself from its own
 * fields, so its setters must ask for a repaint, and for a new layout when its size may change.
 * TapCard reports mouse and keyboard use through one signal.
 */
#include "features/marketing/marketing_widgets.h"

#include "core/theme/theme.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/pull_refresh.h"
#include "core/widgets/ui_helpers.h"
#include "features/home/home_cards.h"
#include "features/marketing/marketing_style.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace marketingui {

void scope(QWidget *widget)
{
    // Style rules read the property when the widget is polished, so set it before the widget is
    // first shown.
    widget->setProperty("styleScope", QStringLiteral("marketing"));
}

QScrollArea *scrollingColumn(QWidget *owner, int maxWidth, QVBoxLayout **column, std::function<void()> onPull)
{
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("marketingColumn"));
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(14, 14, 14, 24);
    layout->setSpacing(10);
    *column = layout;
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("marketingScroll"));
    // Without this the column would stay at its own size hint instead of following the width of
    // the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new DesktopMaxWidth(inner, maxWidth));
    scope(scroll);
    // An empty function means no refresh action is made at all, so F5 stays free on such a page.
    if (onPull)
        addPullToRefresh(owner, scroll, onPull)->setObjectName(QStringLiteral("marketingRefreshAction"));
    return scroll;
}

QFrame *card(const QString &name, QVBoxLayout **layout)
{
    // The frame has no parent yet and belongs to the caller until it is put in a layout; `layout`
    // is written unconditionally and must not be null.
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setProperty("marketingCard", true);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(14, 12, 14, 12);
    inner->setSpacing(6);
    *layout = inner;
    return frame;
}

QLabel *section(const QString &text)
{
    return ui::label(text, QStringLiteral("marketingSection"));
}

TintLabel::TintLabel(const QString &text, QRgb colour, int alpha, QWidget *parent)
    : QWidget(parent), m_text(text), m_colour(colour), m_alpha(alpha)
{
    // Fixed both ways, so a layout gives the label exactly its sizeHint() and never stretches a
    // pill across a row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TintLabel::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void TintLabel::setColour(QRgb colour)
{
    m_colour = colour;
    update();
}

void TintLabel::setSquare(int side, int radius, int pixelSize)
{
    m_side = side;
    m_radius = radius;
    m_pixelSize = pixelSize;
    updateGeometry();
    update();
}

void TintLabel::setTextColour(QRgb colour)
{
    m_textColour = colour;
    update();
}

void TintLabel::setBold(bool bold)
{
    m_bold = bold;
    updateGeometry();
    update();
}

QSize TintLabel::sizeHint() const
{
    // A square ignores its text. A pill adds 10 pixels at each side and 3 above and below: text 40
    // wide and 15 high gives 60 by 21. The font must be set up as in paintEvent(), or the text
    // would not fit the measured size.
    if (m_side > 0)
        return {m_side, m_side};
    QFont f = font();
    f.setPixelSize(m_pixelSize);
    f.setBold(m_bold);
    const QFontMetrics metrics(f);
    return {metrics.horizontalAdvance(m_text) + 20, metrics.height() + 6};
}

void TintLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(m_colour);
    fill.setAlpha(m_alpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Half the height makes the pill's ends round, 10.5 for a height of 21; a square uses the
    // radius it was given.
    const qreal radius = m_side > 0 ? m_radius : height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    QFont f = font();
    f.setPixelSize(m_pixelSize);
    f.setBold(m_bold);
    painter.setFont(f);
    painter.setPen(QColor::fromRgba(m_textColour ? m_textColour : m_colour));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

TapCard::TapCard(const QString &name, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    setProperty("marketingCard", true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TapCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing the button outside the card does nothing, so a press can be called off by dragging
    // away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QFrame::mouseReleaseEvent(event);
}

void TapCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit tapped();
        // Returning here keeps the key from reaching the parent as well; other keys take the usual
        // way through QFrame.
        return;
    }
    QFrame::keyPressEvent(event);
}

TapCard *actionTile(const QString &name, const QString &emoji, QRgb colour, const QString &title,
                    const QString &subtitle, TintLabel **emojiOut)
{
    auto *tile = new TapCard(name);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *icon = new TintLabel(emoji, colour, 31);
    icon->setSquare(44, 12, 22);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(ui::label(title, QStringLiteral("tileTitle")));
    auto *sub = ui::label(subtitle, QStringLiteral("tileSubtitle"));
    sub->setWordWrap(true);
    // Room for two lines and 4 spare pixels: a line spacing of 16 gives 36, and a longer subtitle
    // is cut off there.
    sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 4);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    row->addWidget(ui::label(QStringLiteral("›"), QStringLiteral("tileChevron")), 0, Qt::AlignVCenter);
    // The tile still owns the icon; the caller gets the pointer only to change the emoji or colour
    // later.
    if (emojiOut)
        *emojiOut = icon;
    return tile;
}

} // namespace marketingui
