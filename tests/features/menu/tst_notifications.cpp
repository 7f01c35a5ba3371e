/*
 * Checks the notifications screen and NotificationsState, which supplies its rows and its marking,
 * against a real test database. Rows made by notification() go straight into the database, and the
 * tests then follow them through the list model, the unread count provider and plain SQL. Marking
 * as read is tied to the screen being shown, so whatever is said about unread rows has to be
 * checked before show(). The remaining cases cover the limit on listed rows, a user without a
 * business, and a table that cannot be read.
 */
#include "core/router/router.h"
#include "core/theme/theme.h"
#include "features/menu/notifications_screen.h"
#include "menu_setup.h"
#include "shared/models/app_notification.h"
#include "core/widgets/app_footer_nav.h"
#include "core/widgets/list_state_view.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

namespace {

// The number `n` decides everything that varies: the id, the wording (odd is "expiring soon", even
// is "expired") and the time, which is 9:05 plus `n` minutes. A larger `n` is therefore newer: 3
// is created at 9:08 and 55 at 10:00.
AppNotification notification(const QString &bizId, int n, bool read = false)
{
    AppNotification a;
    a.id = QStringLiteral("batch_b%1_expiring").arg(n);
    a.bizId = bizId;
    a.title = n % 2 ? QStringLiteral("Stock expiring soon") : QStringLiteral("Stock expired");
    a.body = QStringLiteral("Paracetamol 500mg (batch %1) expires on 12 Apr 2025. Sell it first or return it to "
                            "the supplier.")
                 .arg(n);
    a.read = read;
    a.createdAt = DateTime::fromLocal(2025, 3, 5, 9, 5).addSecs(60 * n);
    return a;
}

// Qt::UserRole carries the row's read flag, so a row counts as unread when the flag is false. The
// count comes from the model and shows what the list draws, not what the database holds.
int unreadRows(QAbstractItemModel *model)
{
    int unread = 0;
    for (int i = 0; i < model->rowCount(); ++i)
        unread += model->index(i, 0).data(Qt::UserRole).toBool() ? 0 : 1;
    return unread;
}

} // namespace

class TestNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }

    void timeIsDateAndTime()
    {
        AppNotification a;
        a.createdAt = DateTime::fromLocal(2025, 3, 5, 9, 5);
        QCOMPARE(NotificationsState::timeText(a), QStringLiteral("5 Mar 2025 · 9:05 AM"));
    }

    // The unread state is followed in three places: the rows of the list, the screen's own
    // markedRead() and the shared count provider. The first two are checked again before show(),
    // because showing the screen starts the marking.
    void openingShowsTheDotsThenMarksEverythingRead()
    {
        menutest::Setup s({QStringLiteral("inventory")}, menutest::user(QString(), UserRole::cashier));
        for (int n = 1; n <= 3; ++n)
            s.f.db->addNotification(notification(s.f.bizId, n));
        QCOMPARE(s.data->unreadNotifCountProvider().value(), 3);

        ScreenArgs args = s.args();
        NotificationsScreen screen(args);
        auto *list = screen.findChild<QListView *>(QStringLiteral("notificationList"));
        QVERIFY(list);
        // Before the first frame: newest first, all three with their dot.
        QCOMPARE(list->model()->rowCount(), 3);
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("Stock expiring soon"));
        QCOMPARE(unreadRows(list->model()), 3);
        QVERIFY(!screen.markedRead());

        screen.resize(1280, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Marking finishes some time after the window is exposed, so these checks poll. The row
        // count stays at 3: reading a notification clears its dot and does not take it off the
        // list.
        QTRY_VERIFY(screen.markedRead());
        QTRY_COMPARE(unreadRows(list->model()), 0);
        QCOMPARE(list->model()->rowCount(), 3);
        QTRY_COMPARE(s.data->unreadNotifCountProvider().value(), 0);
        // Pushed outside the shell: the footer bar shows the cashier's tabs.
        auto *footer = screen.findChild<AppFooterNav *>();
        QVERIFY(footer && footer->isVisible());
        QCOMPARE(footer->tabs().size(), 2);
    }

    // With 55 rows and a limit of 50, rows 6 to 55 are listed and the five oldest are not. Marking
    // must reach those five as well, so the result is counted in SQL and not from the list.
    void moreThanFiftyListsTheNewestAndMarksAll()
    {
        menutest::Setup s({QStringLiteral("inventory")}, menutest::user(QString(), UserRole::owner));
        for (int n = 1; n <= 55; ++n)
            s.f.db->addNotification(notification(s.f.bizId, n));
        // Another business's notification is left alone.
        s.f.db->addNotification(notification(QStringLiteral("biz-other"), 99));

        NotificationsState state(*s.data);
        const QList<AppNotification> shown = state.list();
        QCOMPARE(shown.size(), 50);
        QCOMPARE(shown.first().id, QStringLiteral("batch_b55_expiring"));
        QVERIFY(state.markAllRead());
        auto sql = s.f.sql();
        QCOMPARE(sql.scalar(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE read = 0 AND biz_id = ?"),
                            {s.f.bizId})
                     .toInt(),
                 0);
        // The one row still unread in the whole table is the one of "biz-other".
        QCOMPARE(sql.scalar(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE read = 0")).toInt(), 1);
        QTRY_COMPARE(s.data->unreadNotifCountProvider().value(), 0);
    }

    // The fixture is started without a business being saved. The row for "biz-1" is there to show
    // that having no business means no rows, and not the rows of every business.
    void withoutABusinessNothingIsMarked()
    {
        ScreenFixture s;
        StoreFixture &f = s.f;
        f.db->addNotification(notification(QStringLiteral("biz-1"), 1));
        s.start();

        NotificationsState rules(*s.data);
        QVERIFY(!rules.markAllRead());
        QVERIFY(rules.list().isEmpty());
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE read = 0")).toInt(), 1);

        // The screen shows its empty state.
        ScreenArgs args = s.args();
        NotificationsScreen screen(args);
        auto *stack = screen.findChild<QStackedWidget *>();
        QVERIFY(stack);
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("emptyStateColumn"));
        menutest::shoot(screen, QStringLiteral("notifications_empty"));
    }

    // A list that cannot be read says why, with "Try again", instead of
    // "No notifications yet"; the retry reads it again.
    void aFailedReadShowsTheFailedState()
    {
        menutest::Setup s({QStringLiteral("inventory")}, menutest::user(QString(), UserRole::owner));
        s.f.db->addNotification(notification(s.f.bizId, 1));
        // Renaming the table makes the read fail and keeps its row, so once the name is put back
        // the retry has one notification to find.
        s.f.sql().exec(QStringLiteral("ALTER TABLE notifications RENAME TO notifications_away"));
        ScreenArgs args = s.args();
        NotificationsScreen screen(args);
        auto *state = screen.findChild<ListStateView *>();
        QVERIFY(state);
        QCOMPARE(state->state(), ListStateView::State::failed);
        QVERIFY2(state->failure().contains(QStringLiteral("no such table")), qPrintable(state->failure()));
        menutest::shoot(screen, QStringLiteral("notifications_failed"));

        s.f.sql().exec(QStringLiteral("ALTER TABLE notifications_away RENAME TO notifications"));
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("listRetry")), Qt::LeftButton);
        QTRY_COMPARE(state->state(), ListStateView::State::list);
        QCOMPARE(screen.findChild<QListView *>(QStringLiteral("notificationList"))->model()->rowCount(), 1);
    }

    void pictures()
    {
        menutest::Setup s({QStringLiteral("inventory")}, menutest::user(QString(), UserRole::owner));
        // Rows 1 and 2 are stored as read and 3 to 6 as unread, so the picture holds both kinds.
        for (int n = 1; n <= 6; ++n)
            s.f.db->addNotification(notification(s.f.bizId, n, n < 3));
        ScreenArgs args = s.args();
        NotificationsScreen screen(args);
        QCOMPARE(s.data->notificationsProvider().value().size(), 6);
        // The first frame, with the dots still on.
        screen.resize(1024, 700);
        // Saved before the screen is shown, since showing it would mark the rows and remove the
        // dots.
        shots::save(screen, QStringLiteral("notifications_unread_1024x700"));
        menutest::shoot(screen, QStringLiteral("notifications"));
    }
};

QTEST_MAIN(TestNotifications)
#include "tst_notifications.moc"
