/*
 * Lists the notifications as cards and marks them read once the screen has been painted. The
 * constructor wires the provider's change signal to showList(), which copies the list into the
 * model and picks between rows, a loading state and a failure text. The title bar's first paint
 * reaches eventFilter(), which has queueMarkRead() put markAllRead() off until the event loop runs
 * again. That call writes to the store and invalidates the provider, whose change leads back to
 * showList().
 */
#include "features/menu/notifications_screen.h"

#include "core/providers/shared_data.h"
#include "core/router/router.h"
#include "core/storage/app_database.h"
#include "core/theme/theme.h"
#include "features/menu/menu_style.h"
#include "shared/models/app_notification.h"
#include "shared/models/business.h"
#include "shared/utils/helpers.h"
#include "core/widgets/card_list.h"
#include "core/widgets/desktop_max_width.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/list_state_view.h"
#include "core/widgets/screen_page.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

namespace {
Q_LOGGING_CATEGORY(lcNotifications, "tovra.notifications")
}

QList<AppNotification> NotificationsState::list() const
{
    return m_data.notificationsProvider().value();
}

bool NotificationsState::markAllRead() noexcept
{
    // The two handlers together must catch everything: an exception leaving a noexcept function
    // ends the program.
    try {
        const auto &business = m_data.businessProvider();
        if (!business)
            return false;
        // The write comes before the invalidation so that the reload reads the new flags. If it
        // throws, the provider is left as it was and the result is false.
        m_data.store().markAllNotifsRead(business->id);
        m_data.notificationsProvider().invalidate();
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcNotifications) << "marking notifications read failed:" << error.what();
    } catch (...) {
        qCWarning(lcNotifications) << "marking notifications read failed";
    }
    return false;
}

QString NotificationsState::timeText(const AppNotification &notification)
{
    return formatDate(notification.createdAt) + QStringLiteral(" · ") + formatTime(notification.createdAt);
}

NotificationsScreen::NotificationsScreen(const ScreenArgs &args, QWidget *parent)
    : QWidget(parent), m_data(*args.data), m_state(*args.data)
{
    setObjectName(QStringLiteral("notificationsScreen"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    // The first function gives a row its key, the notification's id; the second answers the roles,
    // with the title for display, the read flag for UserRole and an invalid value for others.
    m_model = new KeyedListModel<AppNotification>(
        [](const AppNotification &n) { return n.id; },
        [](const AppNotification &n, int role) -> QVariant {
            if (role == Qt::DisplayRole)
                return n.title;
            if (role == Qt::UserRole)
                return n.read;
            return {};
        },
        {}, this);

    auto *page = new ScreenPage(QStringLiteral("Notifications"), this);
    page->setBackVisible(true);
    connect(page, &ScreenPage::backRequested, this, [this] { ScreenPage::popRoute(this); });
    page->showFooter(*args.data, args.router);

    auto *empty = new EmptyState(QStringLiteral("🔔"), QStringLiteral("No notifications yet"),
                                 QStringLiteral("Stock alerts, expiry warnings and business updates will show up here."));
    m_list = new CardList(QStringLiteral("notificationList"), m_model,
        [this](const QModelIndex &index) {
            // Looks the row up when the card is asked for, so a card reflects the list last
            // applied; the dot stands for an unread notification.
            const AppNotification &n = m_model->at(index.row());
            CardContent content;
            content.dot = !n.read;
            content.lines.append({n.title, 15, theme::text, 100, true});
            content.lines.append({n.body, 13, theme::slate, 140, false});
            content.lines.append({NotificationsState::timeText(n), 12, theme::hint, 100, false});
            return content;
        });
    m_content = new ListStateView(m_list, empty);
    // Retry just drops the provider's value; the outcome comes back through its change signal.
    connect(m_content, &ListStateView::retryRequested, this,
            [this] { m_data.notificationsProvider().invalidate(); });

    auto *inner = new QWidget;
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(16, 16, 16, 0);
    innerLayout->addWidget(m_content);
    page->setBody(new DesktopMaxWidth(inner, menuStyle::listMaxWidth));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    // The bar is found by its object name. Without a widget of that name no filter is installed
    // and opening the screen marks nothing read.
    if (auto *bar = page->findChild<QWidget *>(QStringLiteral("titleBar")))
        bar->installEventFilter(this);

    auto &notifications = args.data->notificationsProvider();
    // Connected before the first showList(), so a change raised during that first read is not
    // missed.
    connect(&notifications, &SharedValue::changed, this, &NotificationsScreen::showList);
    showList();
}

NotificationsScreen::~NotificationsScreen() = default;

void NotificationsScreen::showList()
{
    // A failed read keeps the last list read; without one it shows its
    // reason, never an empty list.
    auto &notifications = m_data.notificationsProvider();
    // Applied first, because the row counts tested below must be those of the new list. With 3
    // rows and a failed status the rows stay; with 0 rows the status chooses the reason or the
    // loading state, and otherwise showRows(0) is called.
    m_model->apply(m_state.list());
    if (!m_model->rowCount() && notifications.status() == LoadStatus::failed)
        m_content->showFailed(QStringLiteral("The notifications could not be read: ") + notifications.error());
    else if (!m_model->rowCount() && notifications.status() == LoadStatus::loading)
        m_content->showLoading();
    else
        m_content->showRows(m_model->rowCount());
}

bool NotificationsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Once, after the first frame (the title bar is always drawn): the
    // dots were seen before they go.
    if (event->type() == QEvent::Paint && !m_markQueued)
        queueMarkRead();
    // The event is watched, not consumed, so the title bar still paints itself.
    return QWidget::eventFilter(watched, event);
}

void NotificationsScreen::queueMarkRead()
{
    // Set before the timer fires, since the bar can be painted again in between and would queue a
    // second run. It is not reset, so one screen marks once.
    m_markQueued = true;
    // A zero timer fires after the paint event has returned to the event loop. With this as its
    // context it is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_state.markAllRead();
        // Set whatever markAllRead() returned: it tells that the step ran, not that the write
        // succeeded.
        m_marked = true;
    });
}
