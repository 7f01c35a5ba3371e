#include "core/widgets/pull_refresh.h"

#include "core/theme/theme.h"
#include "core/widgets/action.h"
#include "core/widgets/progress_ring.h"

#include <QAction>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeySequence>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <chrono>
#include <coroutine>
#include <exception>
#include <utility>

namespace {

// Three notches of an ordinary wheel, in eighths of a degree.
constexpr int pullDistance = 360;
// The shortest time the ring shows, so that a pull is seen to be taken.
std::chrono::milliseconds shortestShow(450);
constexpr int discSize = 40;
constexpr int ringSize = 24;
constexpr int topGap = 10;

// The ring on a white disc, over the top of the page.
class PullIndicator : public QWidget
{
public:
    explicit PullIndicator(QWidget *page) : QWidget(page)
    {
        setObjectName(QStringLiteral("pullIndicator"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(discSize + 4, discSize + 4);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 2);
        auto *ring = new ProgressRing(ringSize, this);
        ring->setColour(theme::accent);
        layout->addWidget(ring, 0, Qt::AlignCenter);
        hide();
    }

    void place()
    {
        const QWidget *page = parentWidget();
        move((page->width() - width()) / 2, topGap);
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(2, 1, discSize, discSize);
        // A faint shadow under the disc, then the disc and its edge.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 22));
        p.drawEllipse(disc.translated(0, 2).adjusted(-1, -1, 1, 1));
        p.setBrush(QColor::fromRgba(theme::white));
        p.setPen(QPen(QColor::fromRgba(theme::border), 1));
        p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// The wheel, the refreshes and the ring of one page.
class PagePull : public QObject
{
public:
    PagePull(QWidget *page, std::function<QCoro::Task<>()> refresh)
        : QObject(page), m_page(page), m_refresh(std::move(refresh)), m_indicator(new PullIndicator(page))
    {
        m_hide.setSingleShot(true);
        connect(&m_hide, &QTimer::timeout, this, [this] { endIfDone(); });
        page->installEventFilter(this);
    }

    void start()
    {
        ++m_running;
        if (m_indicator->isHidden()) {
            m_indicator->place();
            m_indicator->show();
            m_shown.start();
        }
        QCoro::connect(run(m_refresh), this, [this] {
            --m_running;
            endIfDone();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_page)
            return false;
        if (event->type() == QEvent::Resize && m_indicator->isVisible()) {
            m_indicator->place();
        } else if (event->type() == QEvent::ChildAdded && m_indicator->isVisible()) {
            // A state put in place while the ring shows stays under it.
            QTimer::singleShot(0, m_indicator, [indicator = m_indicator] { indicator->raise(); });
        } else if (event->type() == QEvent::Wheel) {
            // The wheel comes here when nothing under the pointer took it: a
            // list at its top (or too short to scroll), or a view without
            // one. Turned on up, it pulls.
            const QPoint angle = static_cast<QWheelEvent *>(event)->angleDelta();
            if (angle.y() > 0 && angle.y() >= qAbs(angle.x())) {
                m_pulled += angle.y();
                if (m_pulled >= pullDistance) {
                    m_pulled = 0;
                    start();
                }
            } else {
                m_pulled = 0;
            }
        }
        return false;
    }

private:
    static QCoro::Task<> run(std::function<QCoro::Task<>()> refresh)
    {
        try {
            co_await refresh();
        } catch (const std::exception &error) {
            qWarning() << "A refresh failed:" << error.what();
        } catch (...) {
            qWarning() << "A refresh failed";
        }
    }

    void endIfDone()
    {
        if (m_running > 0 || m_indicator->isHidden())
            return;
        const auto left = shortestShow - std::chrono::milliseconds(m_shown.elapsed());
        if (left.count() > 0) {
            m_hide.start(left);
            return;
        }
        m_indicator->hide();
    }

    QWidget *m_page;
    std::function<QCoro::Task<>()> m_refresh;
    PullIndicator *m_indicator;
    QTimer m_hide;
    QElapsedTimer m_shown;
    int m_running = 0;
    int m_pulled = 0;
};

// The turn of the event loop after the events posted so far: the reloads a
// refresh queued have run by then.
struct NextTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

} // namespace

QAction *addAwaitedPullToRefresh(QWidget *screen, QWidget *page, std::function<QCoro::Task<>()> refresh)
{
    auto *pull = new PagePull(page ? page : screen, std::move(refresh));
    auto *action = new QAction(QStringLiteral("Refresh"), screen);
    action->setObjectName(QStringLiteral("pullRefreshAction"));
    action->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
    // Only a shown screen's keys count, so the screens under it stay still.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, pull, [pull] { pull->start(); });
    screen->addAction(action);
    return action;
}

QAction *addPullToRefresh(QWidget *screen, QWidget *page, std::function<void()> refresh)
{
    return addAwaitedPullToRefresh(screen, page, [refresh = std::move(refresh)]() -> QCoro::Task<> {
        callSafely(refresh);
        co_await NextTurn();
    });
}

std::chrono::milliseconds setPullRingShortestShow(std::chrono::milliseconds shortest)
{
    return std::exchange(shortestShow, shortest);
}
