/*
 * Draws a row of segments on a rounded track and reports the user's choice by key. A click on a
 * segment, or an arrow key that clicks its neighbour, ends in changed(), and the look stays as it
 * was until the owner calls setSelected() on the toggle. That call tells every segment whether it
 * is on, and each one moves its own level between 0 and 1. Painting takes shadow, fill and caption
 * colour from that one level, so they change in step.
 */
#include "core/widgets/segment_toggle.h"

#include "core/theme/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVariantAnimation>

namespace {

// Blends each channel, alpha included, in a straight line: t = 0 gives `from`, t = 1 gives `to`,
// and a channel going from 200 to 100 stands at 175 when t is 0.25. Keep t within 0..1, or a
// channel can leave the range fromRgbF() accepts.
QColor mix(QRgb from, QRgb to, qreal t)
{
    const QColor a = QColor::fromRgba(from);
    const QColor b = QColor::fromRgba(to);
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// Serves as the track's margin and as the gap between segments; sizeHint() takes it off twice, for
// the top and the bottom.
constexpr int trackPadding = 4;

} // namespace

SegmentButton::SegmentButton(const QString &key, const QString &caption, int animationMs, QWidget *parent)
    : QAbstractButton(parent), m_key(key), m_animation(new QVariantAnimation(this))
{
    setText(caption);
    setObjectName(QStringLiteral("segment_") + key);
    setCursor(Qt::PointingHandCursor);
    // Equal shares of the track, whatever the captions' lengths.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    m_animation->setDuration(animationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_level = value.toReal();
        update();
    });
}

void SegmentButton::setSelected(bool on)
{
    // The toggle calls this on every segment at each change, so a segment whose state stays the
    // same must not restart its animation.
    if (on == m_selected)
        return;
    m_selected = on;
    m_animation->stop();
    // Unseen segments jump straight to their end state. The toggle's constructor selects before
    // anything is shown, so the first choice appears without a movement.
    if (!isVisible()) {
        m_level = on ? 1 : 0;
        update();
        return;
    }
    // Starts from the level reached so far: a segment turned off at 0.4 on its way up goes from
    // 0.4 to 0 instead of jumping to 1 first.
    m_animation->setStartValue(m_level);
    m_animation->setEndValue(on ? 1.0 : 0.0);
    m_animation->start();
}

void SegmentButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Arrow keys can carry the keypad modifier, which is therefore ignored; with Shift, Ctrl or
    // Alt held the key goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier).toInt() == 0;
    if ((key != Qt::Key_Left && key != Qt::Key_Right) || !plain || !parentWidget()) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // Children come in the order they were made, which matches left to right because the toggle
    // creates its buttons in that order. Raising or reparenting a segment would upset this.
    const QList<SegmentButton *> row = parentWidget()->findChildren<SegmentButton *>(Qt::FindDirectChildrenOnly);
    const qsizetype at = row.indexOf(this) + (key == Qt::Key_Right ? 1 : -1);
    // There is no wrapping: in a row of three, Right on index 2 gives 3 and stops here, with the
    // key already accepted.
    if (at < 0 || at >= row.size())
        return;
    SegmentButton *next = row.at(at);
    next->setFocus(Qt::TabFocusReason);
    // Takes the same way as a mouse click, so the owner hears changed() and decides about the
    // selection.
    next->click();
}

QSize SegmentButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The horizontal policy is Ignored, so the layout shares out the width without this hint; the
    // height is what the track leaves between its paddings.
    return {metrics.horizontalAdvance(text()) + 24, theme::segmentHeight - 2 * trackPadding};
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bottom edge is pulled in one pixel more than the others, which leaves room for the
    // shadow drawn one pixel lower.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    if (m_level > 0) {
        // A soft shadow under the raised segment, then the white fill.
        painter.setPen(Qt::NoPen);
        // The shadow's alpha grows with the level, 11 at half way and 22 of 255 when fully raised.
        painter.setBrush(QColor(0, 0, 0, int(22 * m_level)));
        painter.drawRoundedRect(box.translated(0, 1), theme::radiusSegment - 2, theme::radiusSegment - 2);
        painter.setBrush(mix(theme::ghost, theme::white, m_level));
        painter.drawRoundedRect(box, theme::radiusSegment - 2, theme::radiusSegment - 2);
    }
    // Reached with the keyboard: the ring every focused control shows, in
    // its colour.
    if (property("keyboardFocus").toBool()) {
        // The ring's colour is picked against the fill as it is at this moment, which may be half
        // way through the animation.
        painter.setPen(QPen(QColor::fromRgba(theme::keyRingOn(mix(theme::ghost, theme::white, m_level).rgba())),
                            theme::keyRingWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), theme::radiusSegment - 2, theme::radiusSegment - 2);
    }
    QFont caption = font();
    caption.setPixelSize(13);
    caption.setBold(true);
    painter.setFont(caption);
    painter.setPen(mix(theme::slate, theme::brand, m_level));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

SegmentToggle::SegmentToggle(const QStringList &options, const QString &selected, QWidget *parent)
    : SegmentToggle(
          [&options] {
              // Each option serves as both key and caption. The list is built in place because the
              // delegated constructor needs it before any body runs.
              QList<Segment> segments;
              for (const QString &option : options)
                  segments.append({option, option});
              return segments;
          }(),
          selected, theme::segmentAnimMs, 0, parent)
{
}

SegmentToggle::SegmentToggle(const QList<Segment> &segments, const QString &selected, int animationMs,
                             int gapBelow, QWidget *parent)
    : QWidget(parent), m_gapBelow(gapBelow)
{
    auto *row = new QHBoxLayout(this);
    // The gap is added to the bottom margin and to the fixed height alike, so the segments keep
    // their size: a gap of 10 makes the margin 14 and the widget 10 taller.
    row->setContentsMargins(trackPadding, trackPadding, trackPadding, trackPadding + gapBelow);
    row->setSpacing(trackPadding);
    for (const Segment &segment : segments) {
        auto *button = new SegmentButton(segment.key, segment.caption, animationMs, this);
        m_segments.append(button);
        row->addWidget(button, 1);
        // The key is copied for the lambda, which outlives the list being walked.
        const QString key = segment.key;
        connect(button, &QAbstractButton::clicked, this, [this, key] { emit changed(key); });
    }
    setFixedHeight(theme::segmentHeight + gapBelow);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSelected(selected);
}

void SegmentToggle::setSelected(const QString &option)
{
    // Stored even when no segment has this key; selected() then returns it while every segment is
    // flat. No signal is emitted from here, so an owner may call it while answering changed().
    m_selected = option;
    for (SegmentButton *button : m_segments)
        button->setSelected(button->key() == option);
}

QStringList SegmentToggle::options() const
{
    QStringList keys;
    for (const SegmentButton *button : m_segments)
        keys.append(button->key());
    return keys;
}

SegmentButton *SegmentToggle::segment(const QString &key) const
{
    for (SegmentButton *button : m_segments)
        if (button->key() == key)
            return button;
    return nullptr;
}

void SegmentToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme::ghost));
    // The gap below belongs to the widget but not to the track, so it stays unpainted.
    const QRectF track = QRectF(0, 0, width(), height() - m_gapBelow).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(track, theme::radiusSegment, theme::radiusSegment);
}
