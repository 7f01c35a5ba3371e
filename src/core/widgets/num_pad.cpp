/*
 * Lays out a three by four grid of self-painted keys and reports each press as text. A click on a
 * NumPadKey, by tap, Space or Enter, reaches the lambda connected in the NumPad constructor, which
 * emits key() with that key's string; the pad itself keeps no typed value. Sizes all derive from
 * one width to height ratio: heightForWidth() tells the parent layout what height a width needs,
 * and place() fits the keys into whatever size was really given.
 */
#include "core/widgets/num_pad.h"

#include "core/theme/theme.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QString deleteKey = QStringLiteral("backspace");

constexpr int columns = 3;
constexpr int rows = 4;

// The aspect is width over height. Rounding down keeps four rows from adding up to more than the
// exact height.
int keyHeightFor(int keyWidth)
{
    return int(std::floor(keyWidth / theme::numPadKeyAspect));
}

} // namespace

NumPadKey::NumPadKey(const QString &key, QWidget *parent) : QAbstractButton(parent), m_key(key)
{
    setObjectName(QStringLiteral("numpad_") + key);
    // Only the caption differs for the delete key; its object name and the string it emits both
    // use "backspace".
    setText(isDelete() ? QStringLiteral("⌫") : key);
    setCursor(Qt::PointingHandCursor);
    // A stop for Tab, ringed when it has the keys; a tap leaves the keys
    // where they were (the field the pad types into).
    setFocusPolicy(Qt::TabFocus);
}

void NumPadKey::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the key as Space does, not the form's main button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Accepted even when no click follows, so a held Enter neither types again nor travels on
        // to the parent. The keypad's own Enter carries KeypadModifier, which is why that one is
        // let through; Enter with Ctrl, say, goes to the base class.
        event->accept();
        if (!event->isAutoRepeat() && isEnabled())
            click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool NumPadKey::isDelete() const
{
    return m_key == deleteKey;
}

void NumPadKey::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(theme::lockedPadOpacity);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(isDelete() ? theme::errorSoft : theme::ghost));
    painter.drawRoundedRect(box, theme::radiusButton, theme::radiusButton);
    if (isDown()) {
        // The press shows as a shade of the caption's colour over the fill.
        QColor shade = QColor::fromRgba(isDelete() ? theme::error : theme::brand);
        shade.setAlpha(30);
        painter.setBrush(shade);
        painter.drawRoundedRect(box, theme::radiusButton, theme::radiusButton);
    }
    QFont caption = font();
    caption.setPixelSize(isDelete() ? theme::numPadDeletePx : theme::numPadDigitPx);
    caption.setWeight(QFont::ExtraBold);
    painter.setFont(caption);
    painter.setPen(QColor::fromRgba(isDelete() ? theme::error : theme::brand));
    painter.drawText(rect(), Qt::AlignCenter, text());
    // Back to full opacity, so that the ring is not faded along with a disabled key.
    painter.setOpacity(1);
    theme::paintKeyRing(this, painter, box, theme::radiusButton, isDelete() ? theme::errorSoft : theme::ghost);
}

NumPad::NumPad(bool tripleZero, QWidget *parent) : QWidget(parent), m_tripleZero(tripleZero)
{
    setObjectName(QStringLiteral("numPad"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a parent layout would not ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // In reading order, as place() works out each cell from the index. Without the triple zero,
    // its slot holds an empty string and then a null pointer, so "0" and the delete key keep their
    // cells.
    const QStringList keys{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                           QStringLiteral("9"), tripleZero ? QStringLiteral("000") : QString(),
                           QStringLiteral("0"), deleteKey};
    for (const QString &text : keys) {
        if (text.isEmpty()) {
            // The empty cell: nothing drawn, no taps.
            m_keys.append(nullptr);
            continue;
        }
        auto *button = new NumPadKey(text, this);
        // The lambda copies the text, since the loop's reference does not outlive the constructor.
        connect(button, &QAbstractButton::clicked, this, [this, text] { emit key(text); });
        m_keys.append(button);
    }
}

// Null when the pad has no such key, as for "000" on a pad made without it.
NumPadKey *NumPad::keyButton(const QString &text) const
{
    for (NumPadKey *button : m_keys) {
        if (button && button->key() == text)
            return button;
    }
    return nullptr;
}

QSize NumPad::sizeHint() const
{
    const int keyWidth = int(std::lround(theme::numPadKeyHeight * theme::numPadKeyAspect));
    return {columns * keyWidth + (columns - 1) * theme::numPadGap,
            rows * theme::numPadKeyHeight + (rows - 1) * theme::numPadGap};
}

QSize NumPad::minimumSizeHint() const
{
    // Keys of 40 logical pixels still take a thumb.
    const int keyHeight = 40;
    const int keyWidth = int(std::lround(keyHeight * theme::numPadKeyAspect));
    return {columns * keyWidth + (columns - 1) * theme::numPadGap, rows * keyHeight + (rows - 1) * theme::numPadGap};
}

int NumPad::heightForWidth(int width) const
{
    // Three keys have two gaps between them: were the gap 10, a width of 320 would give (320 - 20)
    // / 3 = 100 per key. A width smaller than the gaps counts as 0. place() starts from the same
    // sum, so at exactly this height its keys need no shrinking.
    const int keyWidth = std::max(0, (width - (columns - 1) * theme::numPadGap) / columns);
    return rows * keyHeightFor(keyWidth) + (rows - 1) * theme::numPadGap;
}

void NumPad::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void NumPad::place()
{
    // The largest keys of the right shape that fit both ways, the block
    // centred in what is left over.
    int keyWidth = std::max(0, (width() - (columns - 1) * theme::numPadGap) / columns);
    int keyHeight = keyHeightFor(keyWidth);
    const int heightRoom = std::max(0, (height() - (rows - 1) * theme::numPadGap) / rows);
    // Height is the tighter limit here, so the width is worked out again from it to keep the
    // shape. It can only get smaller, so the block still fits across.
    if (keyHeight > heightRoom) {
        keyHeight = heightRoom;
        keyWidth = int(std::floor(keyHeight * theme::numPadKeyAspect));
    }
    const int blockWidth = columns * keyWidth + (columns - 1) * theme::numPadGap;
    const int blockHeight = rows * keyHeight + (rows - 1) * theme::numPadGap;
    const int left = (width() - blockWidth) / 2;
    const int top = (height() - blockHeight) / 2;
    for (int i = 0; i < m_keys.size(); ++i) {
        if (!m_keys.at(i))
            continue;
        // Index 7, the key "8", lands in row 2, column 1, counting from 0.
        const int row = i / columns;
        const int column = i % columns;
        m_keys.at(i)->setGeometry(left + column * (keyWidth + theme::numPadGap),
                                  top + row * (keyHeight + theme::numPadGap), keyWidth, keyHeight);
    }
}
