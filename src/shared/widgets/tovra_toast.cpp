/*
 * Shows short messages one after another at the bottom of a window. show() finds the window of the
 * given widget and hands the message to that window's single ToastHost, which is created on first
 * use. The host queues messages and shows the first at once; its single-shot timer then calls
 * next() until the queue is empty and the host hides.
 */
#include "shared/widgets/tovra_toast.h"

#include "core/theme/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

// Shared by the hosts of all windows and read when a toast starts, so a change leaves the running
// toast's time as it was.
std::chrono::milliseconds g_displayTime{theme::toastMs};

} // namespace

namespace TovraToast {

QString glyph(ToastType type)
{
    switch (type) {
    case ToastType::Success: return QStringLiteral("✓");
    case ToastType::Error: return QStringLiteral("✕");
    case ToastType::Info: return QStringLiteral("ℹ");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("ℹ");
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

} // namespace TovraToast

ToastHost *ToastHost::forWindow(QWidget *window)
{
    // Looking at direct children alone keeps the host of a dialog nested in this window from being
    // taken for the window's own.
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
    // Clicks go through to the widgets the toast covers.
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
    connect(m_timer, &QTimer::timeout, this, &ToastHost::next);
    window->installEventFilter(this);
    hide();
}

void ToastHost::enqueue(const QString &message, ToastType type)
{
    m_queue.append({message, type});
    // A running timer means a toast is up. With A and B queued in a row, A starts at once and B
    // waits for A's timeout.
    if (!m_timer->isActive())
        next();
}

QString ToastHost::currentMessage() const
{
    return m_showing ? m_text->text() : QString();
}

void ToastHost::next()
{
    if (m_queue.isEmpty()) {
        m_showing = false;
        hide();
        return;
    }
    const Pending toast = m_queue.takeFirst();
    m_currentType = toast.type;
    m_showing = true;
    m_glyph->setText(TovraToast::glyph(toast.type));
    m_text->setText(toast.message);
    setProperty("kind", TovraToast::kindName(toast.type));
    // Style sheet rules that select on a property are not applied again when it changes; polishing
    // anew makes the new kind take effect.
    style()->unpolish(this);
    style()->polish(this);
    // The height depends on the text, so placing comes after setting it.
    place();
    show();
    raise();
    m_timer->start(g_displayTime);
    emit shown(toast.message);
}

void ToastHost::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // Two gaps stay free on either side, four in all; a window narrower than that gives 0, not a
    // negative width.
    const int available = std::max(0, window->width() - 2 * theme::gap * 2);
    const int width = std::min(theme::toastMaxWidth, available);
    // heightForWidth() is -1 for a widget whose height does not depend on its width; the size hint
    // serves then.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - theme::toastBottomMargin - height, width, height);
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    // A hidden host needs no placing, as next() places it before showing.
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_showing)
        place();
    return QFrame::eventFilter(watched, event);
}
