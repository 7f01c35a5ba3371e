#include "core/widgets/pull_refresh.h"

#include "core/widgets/action.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Watches a list's wheel for a pull at the top.
class PullWatcher : public QObject
{
public:
    PullWatcher(QAbstractScrollArea *list, std::function<void()> onPull)
        : QObject(list), m_list(list), m_onPull(std::move(onPull))
    {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return QObject::eventFilter(watched, event);
        const int up = static_cast<QWheelEvent *>(event)->angleDelta().y();
        const QScrollBar *bar = m_list->verticalScrollBar();
        if (up > 0 && bar->value() == bar->minimum()) {
            m_pulled += up;
            if (m_pulled >= pullDistance) {
                m_pulled = 0;
                callSafely(m_onPull);
            }
        } else {
            m_pulled = 0;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Three notches of an ordinary wheel, in eighths of a degree.
    static constexpr int pullDistance = 360;
    QAbstractScrollArea *m_list;
    std::function<void()> m_onPull;
    int m_pulled = 0;
};

} // namespace

QAction *addPullToRefresh(QWidget *screen, QAbstractScrollArea *list, std::function<void()> refresh)
{
    if (list)
        new PullWatcher(list, refresh);
    auto *action = new QAction(QStringLiteral("Refresh"), screen);
    action->setObjectName(QStringLiteral("pullRefreshAction"));
    action->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)});
    // Only a shown screen's keys count, so the screens under it stay still.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, screen, [refresh = std::move(refresh)] { callSafely(refresh); });
    screen->addAction(action);
    return action;
}
