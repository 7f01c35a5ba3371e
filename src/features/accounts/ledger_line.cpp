/*
 * Draws one ledger entry as a single widget and does its own hit testing. setEntry() keeps the
 * texts and flags, and places() works out the rectangles from them, the font and the widget's
 * size. Painting, the tip and the mouse handlers all go through places(), so what is drawn and
 * what can be clicked agree. m_voidOffered governs the button, the focus policy and the pointer's
 * shape. A click or a key ends in voidRequested(); the line itself voids nothing.
 */
#include "features/accounts/ledger_line.h"

#include "core/theme/theme.h"
#include "features/accounts/accounts_rules.h"
#include "features/accounts/accounts_style.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QtMath>

namespace {

// Measured in places() and drawn in paintEvent(), so the button's width always fits the word it
// shows.
const QString &voidText()
{
    static const QString text = QStringLiteral("Void");
    return text;
}

// The sizes of the line: 14 at the sides and 10 above and below, 10 between
// its parts, a dot of 8, a rule of 1 along the bottom, 2 between the
// description and the line under it; the button 12 wide and 4 high around
// its word.
constexpr int sideMargin = 14;
constexpr int endMargin = 10;
constexpr int gap = 10;
constexpr int dotSize = 8;
constexpr int rule = 1;
constexpr int textGap = 2;
constexpr int buttonPadX = 12;
constexpr int buttonPadY = 4;
constexpr qreal buttonRadius = 8;

QFont sized(const QFont &base, int pixels, int weight)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

// The fonts and rectangles of one layout, in the widget's own coordinates. It is worked out anew
// on each call and never kept, so a resize or a font change leaves nothing stale.
struct LedgerLine::Places
{
    QFont descriptionFont;
    QFont subFont;
    QFont amountFont;
    QFont buttonFont;
    QRect dot;
    QRect description;
    QRect sub;
    QRect amount;
    QRect button;
};

LedgerLine::LedgerLine(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ledgerLine"));
    // Without tracking, move events come only while a mouse button is held, and the hand pointer
    // would not appear on hovering.
    setMouseTracking(true);
    // Matches m_voidOffered starting as false; setEntry() touches the policy only when that flag
    // changes.
    setFocusPolicy(Qt::NoFocus);
}

void LedgerLine::setEntry(const accounts::LedgerEntry &entry, bool voidOffered)
{
    QString sub = accounts::ledgerSubLine(entry);
    QString amount = accounts::ledgerAmount(entry);
    const bool refused = accounts::isRefusedMoney(entry);
    // The texts are compared as they are shown, so a list refreshed with the same entries costs no
    // repaint. Anything new that is drawn from the entry must join this comparison, or its change
    // would not appear.
    if (entry.id == m_id && entry.description == m_description && sub == m_sub && amount == m_amount
        && entry.income == m_income && refused == m_refused && voidOffered == m_voidOffered)
        return;
    m_id = entry.id;
    m_description = entry.description;
    m_sub = std::move(sub);
    m_amount = std::move(amount);
    m_income = entry.income;
    m_refused = refused;
    if (voidOffered != m_voidOffered) {
        // Set before the focus moves on, so anything that runs during the move already sees the
        // new state.
        m_voidOffered = voidOffered;
        // A line without the button takes no keys: the keys it held go on.
        if (!voidOffered && hasFocus())
            focusNextChild();
        setFocusPolicy(voidOffered ? Qt::TabFocus : Qt::NoFocus);
        // The pointer may be resting where the button was, and no move event would come to take
        // the hand away.
        if (!voidOffered)
            unsetCursor();
    }
    // The texts are painted rather than held by child labels, so a screen reader learns them only
    // from here.
    setAccessibleName(m_description);
    setAccessibleDescription(m_sub + QLatin1Char(' ') + m_amount);
    update();
}

LedgerLine::Places LedgerLine::places() const
{
    Places p;
    const QFont base = font();
    p.descriptionFont = sized(base, 14, QFont::DemiBold);
    p.subFont = sized(base, 12, QFont::Normal);
    p.amountFont = sized(base, 14, QFont::ExtraBold);
    p.buttonFont = sized(base, 12, QFont::DemiBold);
    // The bottom rule's height is taken off as well, so the parts are centred in the space above
    // it.
    const QRect room = rect().adjusted(sideMargin, endMargin, -sideMargin, -endMargin - rule);
    const int middle = room.top() + room.height() / 2;

    // QRect::right() is the last pixel inside, so one is added to make `right` the edge just past
    // the room.
    int right = room.right() + 1;
    if (m_voidOffered) {
        const QFontMetrics metrics(p.buttonFont);
        const QSize size(metrics.horizontalAdvance(voidText()) + 2 * buttonPadX, metrics.height() + 2 * buttonPadY);
        p.button = QRect(QPoint(right - size.width(), middle - size.height() / 2), size);
        right = p.button.left() - gap;
    }
    // Whole pixels up, as a label of the text would take.
    const int amountWidth = qCeil(QFontMetricsF(p.amountFont).horizontalAdvance(m_amount));
    p.amount = QRect(right - amountWidth, room.top(), amountWidth, room.height());
    right = p.amount.left() - gap;

    p.dot = QRect(room.left(), middle - dotSize / 2, dotSize, dotSize);
    const int left = p.dot.right() + 1 + gap;
    // The description and the line under it share the room's height, each
    // its own text's height and half of what is left over.
    const int descriptionHeight = QFontMetrics(p.descriptionFont).height();
    const int subHeight = QFontMetrics(p.subFont).height();
    const int spare = std::max(0, room.height() - descriptionHeight - textGap - subHeight);
    // A narrow line or a long amount can leave less than nothing, so the width stops at 0.
    const int width = std::max(0, right - left);
    p.description = QRect(left, room.top(), width, descriptionHeight + spare / 2);
    p.sub = QRect(left, p.description.bottom() + 1 + textGap, width, room.bottom() - p.description.bottom() - textGap);
    return p;
}

// Cuts the text with the same font and width as paintEvent(); the two must change together.
QString LedgerLine::shownDescription() const
{
    const Places p = places();
    return QFontMetrics(p.descriptionFont).elidedText(m_description, Qt::ElideRight, p.description.width());
}

QRect LedgerLine::descriptionRect() const
{
    return places().description;
}

QRect LedgerLine::voidRect() const
{
    // When no button is offered this is a null rectangle, which contains no point.
    return places().button;
}

QString LedgerLine::tipAt(const QPoint &pos) const
{
    return places().description.contains(pos) ? m_description : QString();
}

QSize LedgerLine::sizeHint() const
{
    return {320, accountsStyle::ledgerLineHeight};
}

bool LedgerLine::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = tipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Giving the description's rectangle makes Qt hide the tip once the pointer leaves it.
            QToolTip::showText(help->globalPos(), tip, this, descriptionRect());
        }
        return true;
    }
    return QWidget::event(event);
}

void LedgerLine::paintEvent(QPaintEvent *)
{
    const Places p = places();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Refusal is tested first, so refused money is amber even when the entry is income. The dot
    // and the amount share this colour.
    const QColor kind =
        QColor::fromRgba(m_refused ? accountsStyle::refusedMoney : m_income ? theme::success : theme::error);

    painter.fillRect(QRect(0, height() - rule, width(), rule), QColor::fromRgba(theme::ghost));

    painter.setPen(Qt::NoPen);
    painter.setBrush(kind);
    painter.drawEllipse(p.dot);

    // Must precede the drawing below, which shortens the text by the painter's current font
    // metrics.
    painter.setFont(p.descriptionFont);
    painter.setPen(QColor::fromRgba(theme::text));
    painter.drawText(p.description, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_description, Qt::ElideRight, p.description.width()));

    painter.setFont(p.subFont);
    painter.setPen(QColor::fromRgba(theme::slate));
    painter.drawText(p.sub, Qt::AlignLeft | Qt::AlignVCenter, m_sub);

    painter.setFont(p.amountFont);
    painter.setPen(kind);
    painter.drawText(p.amount, Qt::AlignLeft | Qt::AlignVCenter, m_amount);

    if (!m_voidOffered)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme::ghost));
    painter.drawRoundedRect(QRectF(p.button), buttonRadius, buttonRadius);
    painter.setFont(p.buttonFont);
    painter.setPen(QColor::fromRgba(theme::ghostText));
    painter.drawText(p.button, Qt::AlignCenter, voidText());
    if (hasFocus()) {
        // The style's ring round the word, as a focused button of the same
        // rules draws it.
        QStyleOptionFocusRect ring;
        // initFrom() fills in the state and palette but also the whole widget's rectangle, so the
        // button's own is set after it.
        ring.initFrom(this);
        ring.rect = p.button.adjusted(buttonPadX, buttonPadY, -buttonPadX, -buttonPadY);
        ring.backgroundColor = QColor::fromRgba(theme::ghost);
        painter.setRenderHint(QPainter::Antialiasing, false);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &ring, &painter, this);
    }
}

void LedgerLine::mousePressEvent(QMouseEvent *event)
{
    // The press is only remembered here; the void is asked for on release. Focus is set by hand
    // because the Tab-only policy does not take it from a click.
    if (event->button() == Qt::LeftButton && m_voidOffered && voidRect().contains(event->position().toPoint())) {
        m_pressed = true;
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void LedgerLine::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared whatever comes next, so a press dragged off the button and released elsewhere is
    // forgotten. The offer is tested again since setEntry() may have withdrawn it in between.
    const bool pressed = m_pressed;
    m_pressed = false;
    if (event->button() == Qt::LeftButton && pressed && m_voidOffered
        && voidRect().contains(event->position().toPoint())) {
        event->accept();
        emit voidRequested();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LedgerLine::mouseMoveEvent(QMouseEvent *event)
{
    if (m_voidOffered && voidRect().contains(event->position().toPoint()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void LedgerLine::keyPressEvent(QKeyEvent *event)
{
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, so that one is masked out while Ctrl, Shift and
    // the like still disqualify the key. Auto-repeat is left out so that a held key asks once.
    if (press && m_voidOffered && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        event->accept();
        emit voidRequested();
        return;
    }
    // Keys not used here go to the base class, which ignores them, and so they reach the list
    // around the line.
    QWidget::keyPressEvent(event);
}
