/*
 * Shows short messages one at a time in a bar laid over the lower part of a window. The show
 * functions find or make the window's ToastHost and queue the message; next() takes the head of
 * the queue, and the timer leads back to it through timeUp(). A toast to be read holds the queue
 * after its time until a click or key comes. One event filter on the application counts those
 * inputs, which wakes the waiting hosts and lets clearNotices() tell old notices from new ones.
 */
#include "core/widgets/tovra_toast.h"

#include "core/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <optional>

// The user acted: the toasts that waited for it go.
class ToastInputs
{
public:
    static void arrived();
};

namespace {

// Shared by all hosts and read when a toast starts, so a change leaves the one already showing as
// it is.
std::chrono::milliseconds g_displayTime{theme::toastMs};
const char *const keepClearProperty = "toastKeepsClear";

// Counts the user's clicks and keys, so that a toast knows whether the user
// has acted since it was raised.
quint64 g_inputs = 0;

// The hosts whose toast waits for the user's next click or key.
QList<QPointer<ToastHost>> &hostsWaitingForInput()
{
    // Guarded pointers, since a host dies with its window and does not take itself off this list.
    static QList<QPointer<ToastHost>> hosts;
    return hosts;
}

class InputCounter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // One may be counted more than once on its way (a key goes on to the
        // parents): only a change of the count is read.
        Q_UNUSED(watched);
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
            // Counted before the widget handles the event, so a toast raised by that very click
            // bears the new number.
            ++g_inputs;
            if (!hostsWaitingForInput().isEmpty())
                ToastInputs::arrived();
        }
        // Only watches: every event goes on to its receiver.
        return false;
    }
};

void countInputs()
{
    static QPointer<InputCounter> counter;
    // Made at the first toast, as it needs a running application. The application owns it, and the
    // pointer clears with it, so a later application gets a filter of its own.
    if (!counter && QCoreApplication::instance()) {
        counter = new InputCounter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(counter);
    }
}

} // namespace

namespace TovraToast {

QString glyph(ToastType type)
{
    switch (type) {
    case ToastType::Success: return QStringLiteral("✓");
    case ToastType::Error: return QStringLiteral("✕");
    case ToastType::Info: return QStringLiteral("ℹ");
    }
    return QStringLiteral("ℹ");
}

QString shownText(const QString &message, ToastType type)
{
    if (type != ToastType::Success)
        return message;
    static const QStringList ticks{QStringLiteral("✓"), QStringLiteral("✔"), QStringLiteral("✅")};
    QString text = message.trimmed();
    // Goes round until a pass cuts nothing, as ticks may be mixed: "Saved ✓ ✔" loses ✔ in the
    // first pass and ✓ in the second, leaving "Saved". The size test keeps a message that is
    // nothing but a tick.
    for (bool cut = true; cut;) {
        cut = false;
        for (const QString &tick : ticks) {
            if (text.endsWith(tick) && text.size() > tick.size()) {
                text = text.chopped(tick.size()).trimmed();
                cut = true;
            }
        }
    }
    return text;
}

QString kindName(ToastType type)
{
    switch (type) {
    case ToastType::Success: return QStringLiteral("success");
    case ToastType::Error: return QStringLiteral("error");
    case ToastType::Info: return QStringLiteral("info");
    }
    return QStringLiteral("info");
}

void show(QWidget *context, const QString &message, ToastType type)
{
    if (!context)
        return;
    if (QWidget *window = context->window())
        ToastHost::forWindow(window)->enqueue(message, type);
}

void show(QWidget *context, std::function<QString()> message, ToastType type)
{
    if (!context || !message)
        return;
    if (QWidget *window = context->window())
        ToastHost::forWindow(window)->enqueue(std::move(message), type);
}

void showUntilRead(QWidget *context, const QString &message, ToastType type)
{
    if (!context)
        return;
    if (QWidget *window = context->window())
        ToastHost::forWindow(window)->enqueueUntilRead(message, type);
}

void keepClear(QWidget *widget)
{
    if (widget)
        widget->setProperty(keepClearProperty, true);
}

// Looks for a top edge where the bar meets none of the rectangles, preferring the lowest. With a
// gap of 8, a bar 40 high wanted at 500 and a rectangle over rows 490 to 539, the candidates are
// 548 and 442. A window 600 high takes 548; one 580 high has no room for it and takes 442.
int clearTop(int preferred, int height, int windowHeight, const QList<QRect> &keepClear, int left, int width)
{
    const auto covers = [&](int top) {
        const QRect bar(left, top, width, height);
        return std::any_of(keepClear.begin(), keepClear.end(), [&](const QRect &r) { return bar.intersects(r); });
    };
    if (!covers(preferred))
        return preferred;
    std::optional<int> best;
    for (const QRect &r : keepClear) {
        // QRect::bottom() is the last row inside the rectangle, hence the 1 added before the gap.
        for (const int top : {r.bottom() + 1 + theme::gap, r.top() - theme::gap - height}) {
            if (top < theme::gap || top + height > windowHeight - theme::gap || covers(top))
                continue;
            if (!best || top > *best)
                best = top;
        }
    }
    // When no place is free the bar covers something rather than not showing.
    return best.value_or(preferred);
}

} // namespace TovraToast

void ToastInputs::arrived()
{
    // The list is emptied in the same step, so a second input does not schedule these hosts again,
    // and a host that starts waiting later joins a fresh list.
    const QList<QPointer<ToastHost>> waiting = std::exchange(hostsWaitingForInput(), {});
    for (const QPointer<ToastHost> &host : waiting)
        if (host && host->m_waitsForInput)
            // After the click or key has done its work.
            QTimer::singleShot(0, host, [host] {
                // Asked again because the host may have gone or moved on before this deferred call
                // runs.
                if (host && host->m_waitsForInput)
                    host->next();
            });
}

ToastHost *ToastHost::forWindow(QWidget *window)
{
    // One host for each window, found among its direct children, so all messages of a window share
    // one queue. The window owns it.
    if (auto *host = window->findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new ToastHost(window);
}

std::chrono::milliseconds ToastHost::displayTime()
{
    return g_displayTime;
}

void ToastHost::setDisplayTime(std::chrono::milliseconds time)
{
    g_displayTime = time;
}

ToastHost::ToastHost(QWidget *window)
    : QFrame(window), m_glyph(new QLabel(this)), m_text(new QLabel(this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("toast"));
    // Clicks pass through the bar to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::NoFocus);
    m_glyph->setObjectName(QStringLiteral("toastGlyph"));
    m_text->setObjectName(QStringLiteral("toastText"));
    m_text->setWordWrap(true);
    m_glyph->setAlignment(Qt::AlignTop);
    // The glyphs are drawn as white text, never as coloured emoji.
    QFont glyphFont = m_glyph->font();
    glyphFont.setFamilies({QStringLiteral("Inter"), QStringLiteral("Segoe UI Symbol"), QStringLiteral("DejaVu Sans")});
    m_glyph->setFont(glyphFont);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    row->addWidget(m_glyph, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ToastHost::timeUp);
    window->installEventFilter(this);
    hide();
}

void ToastHost::enqueue(const QString &message, ToastType type)
{
    // A repeat of a message that still waits its turn adds nothing.
    for (const Pending &waiting : std::as_const(m_queue)) {
        // Only the queue is searched; a repeat of the message now on show is queued.
        if (waiting.type == type && waiting.text == message)
            return;
    }
    add({[message] { return message; }, type, message});
}

void ToastHost::enqueue(std::function<QString()> message, ToastType type)
{
    // The text is unknown until the function is called, so the field used to spot repeats stays
    // empty.
    add({std::move(message), type, QString()});
}

void ToastHost::enqueueUntilRead(const QString &message, ToastType type)
{
    // The 0 is only a filler: add() stamps the real input count.
    add({[message] { return message; }, type, message, 0, true});
}

void ToastHost::timeUp()
{
    // The time is up but the toast stays. With the timer stopped, this flag alone tells add() that
    // the bar is still taken.
    if (m_showing && m_untilRead) {
        m_waitsForInput = true;
        hostsWaitingForInput().append(this);
        return;
    }
    next();
}

void ToastHost::add(Pending toast)
{
    // The counter must be in place before the stamp is taken, or later inputs would go unnoticed.
    countInputs();
    toast.input = g_inputs;
    // Of the failures still waiting only the newest is worth reading: a
    // burst of them must not replay for minutes and bury what follows.
    if (toast.type == ToastType::Error)
        m_queue.removeIf([](const Pending &waiting) { return waiting.type == ToastType::Error; });
    m_queue.append(std::move(toast));
    // No running timer and no wait mean the bar is free. Otherwise the new toast is reached when
    // the present one ends.
    if (!m_timer->isActive() && !m_waitsForInput)
        next();
}

void ToastHost::refit()
{
    if (m_showing)
        place();
}

void ToastHost::clearNotices()
{
    const quint64 now = g_inputs;
    // A notice goes only if the user has acted since it was raised: one stamped 5 stays while the
    // count is 5 and goes once it is 6. Failures stay.
    m_queue.removeIf([now](const Pending &waiting) { return waiting.type != ToastType::Error && waiting.input < now; });
    if (m_showing && m_currentType != ToastType::Error && !m_untilRead && m_currentInput < now) {
        // next() does not stop the timer when the queue is empty, and a timer left running would
        // make add() think the bar is taken.
        m_timer->stop();
        next();
    }
}

QString ToastHost::currentMessage() const
{
    return m_showing ? m_text->text() : QString();
}

void ToastHost::next()
{
    m_waitsForInput = false;
    if (m_queue.isEmpty()) {
        m_showing = false;
        m_untilRead = false;
        hide();
        return;
    }
    const Pending toast = m_queue.takeFirst();
    m_currentInput = toast.input;
    m_untilRead = toast.untilRead;
    // Read now, not when it was raised: it may have waited its turn.
    QString message;
    try {
        // The function may throw, and a throw must not leave the queue stuck, so a plain failure
        // text takes its place.
        message = toast.message();
    } catch (...) {
        message = QStringLiteral("Failed.");
    }
    message = TovraToast::shownText(message, toast.type);
    m_currentType = toast.type;
    m_showing = true;
    m_glyph->setText(TovraToast::glyph(toast.type));
    m_text->setText(message);
    setProperty("kind", TovraToast::kindName(toast.type));
    // Style sheet rules that depend on a property are matched when a widget is polished, so the
    // new kind needs a fresh polish. This comes before place(), since the style can change the
    // height.
    style()->unpolish(this);
    style()->polish(this);
    place();
    show();
    raise();
    m_timer->start(g_displayTime);
    emit shown(message);
}

void ToastHost::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // Leaves twice the gap on each side: with a gap of 8, a window 400 wide offers 368, which the
    // maximum width may cut further.
    const int available = std::max(0, window->width() - 2 * theme::gap * 2);
    const int width = std::min(theme::toastMaxWidth, available);
    // The text wraps, so the height follows from the width; the size hint serves when the layout
    // gives no such height.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    const int left = (window->width() - width) / 2;
    QList<QRect> keepClear;
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all) {
        // Marked widgets may lie deep in the window, so their corners are mapped to its
        // coordinates, and those on hidden pages do not count.
        if (w->property(keepClearProperty).toBool() && w->isVisible())
            keepClear.append(QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
    }
    const int top = TovraToast::clearTop(window->height() - theme::toastBottomMargin - height, height, window->height(),
                                         keepClear, left, width);
    setGeometry(left, top, width, height);
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden bar needs no move, as next() places it before showing.
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_showing) {
        place();
        // Again once the window's layouts have placed what the bar keeps
        // clear of.
        QTimer::singleShot(0, this, &ToastHost::refit);
    }
    return QFrame::eventFilter(watched, event);
}
