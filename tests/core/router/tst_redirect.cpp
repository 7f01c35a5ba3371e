/*
 * Checks the rules that decide where a navigation may go, without a window. Data rows describe a
 * session as plain strings and flags, stateFor turns each row into an AppState, and the table test
 * asks routing::redirect for the first step and routing::resolve for the place where the chain of
 * steps ends. The other tests cover the order of a cashier's allowed prefixes, the limit on
 * redirects in a row and the route table itself. They share no state, so the order in which they
 * run does not matter.
 */
#include "core/providers/app_state.h"
#include "core/router/redirect.h"
#include "core/router/routes.h"
#include "shared/models/app_user.h"

#include <QTest>

namespace {

// Builds the state a row describes. A status other than the three compared below falls through to
// authenticated, so a misspelt status in a row gives a signed-in user instead of an error.
AppState stateFor(const QString &status, const QString &role, const QStringList &permissions, bool hasLocation,
                  const QString &mode)
{
    AppState s;
    if (status == QLatin1String("loading"))
        s.status = AuthStatus::loading;
    else if (status == QLatin1String("needsBusiness"))
        s.status = AuthStatus::needsBusiness;
    else if (status == QLatin1String("unauthenticated"))
        s.status = AuthStatus::unauthenticated;
    else
        s.status = AuthStatus::authenticated;
    // An empty mode means that no choice was made, so the field keeps its default instead of being
    // assigned.
    if (!mode.isEmpty())
        s.appModeChoice = mode;
    // Only a signed-in state gets a user and a business. For the other statuses the role,
    // permissions and location of a row are dropped here, which is why those rows can pass an
    // empty role.
    if (s.status == AuthStatus::authenticated) {
        AppUser u;
        u.id = QStringLiteral("u-1");
        u.role = UserRoleExt::fromString(role);
        u.permissions = permissions;
        // The rules tested here depend on whether a location is set, not on which one: a manager
        // with loc-1 is sent from /locations to /home, one without it goes through.
        if (hasLocation)
            u.locationId = QStringLiteral("loc-1");
        s.user = u;
        s.business = Business{};
    }
    return s;
}

} // namespace

class TestRedirect : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the test of the same name without _data, and then runs that test
    // once for each row. The values of a row must follow the order and types of the columns,
    // because they are matched to them by position.
    void redirectFollowsTheAccessRules_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("hasLocation");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("step");  // the first redirect; empty: through
        QTest::addColumn<QString>("final"); // where the navigation ends

        const QStringList none;
        // Fills two columns with different meanings: as a role it is a value that the row's status
        // does not use, as a mode it leaves the choice unset.
        const QString any;
        // loading
        QTest::newRow("loading keeps the splash") << "loading" << any << none << false << false << any << "/splash" << "" << "/splash";
        QTest::newRow("loading sends anything to the splash") << "loading" << any << none << false << false << any << "/home" << "/splash" << "/splash";
        // The splash is matched as a whole path. With a prefix match /splash2 would stay where it
        // is while the state loads.
        QTest::newRow("loading: a splash prefix is not the splash") << "loading" << any << none << false << false << any << "/splash2" << "/splash" << "/splash";
        // needsBusiness
        QTest::newRow("no mode: splash to mode choice") << "needsBusiness" << any << none << false << false << any << "/splash" << "/mode-choice" << "/mode-choice";
        // Without a mode even /landing is closed, though it is the fallback as soon as the
        // business mode is chosen.
        QTest::newRow("no mode: even the landing") << "needsBusiness" << any << none << false << false << any << "/landing" << "/mode-choice" << "/mode-choice";
        QTest::newRow("no mode: mode choice stays") << "needsBusiness" << any << none << false << false << any << "/mode-choice" << "" << "/mode-choice";
        QTest::newRow("business mode: splash to landing") << "needsBusiness" << any << none << false << false << "business" << "/splash" << "/landing" << "/landing";
        QTest::newRow("business mode: connect goes through") << "needsBusiness" << any << none << false << false << "business" << "/connect" << "" << "/connect";
        QTest::newRow("business mode: connect chat goes through") << "needsBusiness" << any << none << false << false << "business" << "/connect/chat" << "" << "/connect/chat";
        QTest::newRow("business mode: login goes through") << "needsBusiness" << any << none << false << false << "business" << "/login" << "" << "/login";
        QTest::newRow("business mode: home to landing") << "needsBusiness" << any << none << false << false << "business" << "/home" << "/landing" << "/landing";
        // The fallback follows the mode: the same /home goes to /landing in business mode and to
        // /connect in connect mode.
        QTest::newRow("connect mode: home to connect") << "needsBusiness" << any << none << false << false << "connect" << "/home" << "/connect" << "/connect";
        // A chosen mode does not close the mode choice, so the screen stays reachable after the
        // choice is made.
        QTest::newRow("connect mode: mode choice stays") << "needsBusiness" << any << none << false << false << "connect" << "/mode-choice" << "" << "/mode-choice";
        // unauthenticated
        QTest::newRow("signed out: splash stays") << "unauthenticated" << any << none << false << false << any << "/splash" << "" << "/splash";
        QTest::newRow("signed out: login stays") << "unauthenticated" << any << none << false << false << any << "/login" << "" << "/login";
        QTest::newRow("signed out: home to landing") << "unauthenticated" << any << none << false << false << any << "/home" << "/landing" << "/landing";
        // Once the status is unauthenticated the mode no longer opens its own screens: both this
        // row and the next end on /landing, in business and in connect mode.
        QTest::newRow("signed out: mode choice to landing") << "unauthenticated" << any << none << false << false << "business" << "/mode-choice" << "/landing" << "/landing";
        QTest::newRow("signed out: connect to landing") << "unauthenticated" << any << none << false << false << "connect" << "/connect" << "/landing" << "/landing";
        // authenticated: the start screens
        QTest::newRow("owner on login to home") << "authenticated" << "owner" << none << false << false << any << "/login" << "/home" << "/home";
        // The start screen depends on the role: from /login the owner goes to /home and the
        // cashier to /counter.
        QTest::newRow("cashier on login to counter") << "authenticated" << "cashier" << none << false << false << any << "/login" << "/counter" << "/counter";
        QTest::newRow("manager on splash to home") << "authenticated" << "manager" << none << false << false << any << "/splash" << "/home" << "/home";
        QTest::newRow("cashier on landing to counter") << "authenticated" << "cashier" << none << false << false << any << "/landing" << "/counter" << "/counter";
        // authenticated: the warehouse pin
        QTest::newRow("pinned manager: sales to home") << "authenticated" << "manager" << none << true << true << any << "/sales" << "/home" << "/home";
        // The pin closes /sales-book together with /sales, and /pos/reports in the next row, while
        // plain /reports stays open.
        QTest::newRow("pinned manager: sales book to home") << "authenticated" << "manager" << none << true << true << any << "/sales-book" << "/home" << "/home";
        QTest::newRow("pinned manager: pos reports to home") << "authenticated" << "manager" << none << true << true << any << "/pos/reports" << "/home" << "/home";
        QTest::newRow("pinned manager: reports go through") << "authenticated" << "manager" << none << true << true << any << "/reports" << "" << "/reports";
        // The one pinned row with two steps. The pin answers /home for /sales, then the cashier's
        // own rule sends /home on to /counter, so the first step and the end differ.
        QTest::newRow("pinned cashier: sales to home to counter") << "authenticated" << "cashier" << none << true << true << any << "/sales" << "/home" << "/counter";
        // authenticated: the location binding
        QTest::newRow("branch manager: sales go through") << "authenticated" << "manager" << none << true << false << any << "/sales" << "" << "/sales";
        QTest::newRow("branch manager: pos goes through") << "authenticated" << "manager" << none << true << false << any << "/pos" << "" << "/pos";
        QTest::newRow("branch manager: locations to home") << "authenticated" << "manager" << none << true << false << any << "/locations" << "/home" << "/home";
        QTest::newRow("unbound manager: locations go through") << "authenticated" << "manager" << none << false << false << any << "/locations" << "" << "/locations";
        // The binding looks at the user's location and not at the role, so even an owner with a
        // location is kept from /locations.
        QTest::newRow("bound owner: locations to home") << "authenticated" << "owner" << none << true << false << any << "/locations" << "/home" << "/home";
        // authenticated: the cashier's prefixes
        QTest::newRow("cashier: home to counter") << "authenticated" << "cashier" << none << false << false << any << "/home" << "/counter" << "/counter";
        // Prefixes are compared as plain text and not by path segment: /sales-book starts with
        // /sales, so it passes with no entry of its own.
        QTest::newRow("cashier: sales book by the sales prefix") << "authenticated" << "cashier" << none << false << false << any << "/sales-book" << "" << "/sales-book";
        QTest::newRow("cashier: menu, profile, notifications") << "authenticated" << "cashier" << none << false << false << any << "/notifications" << "" << "/notifications";
        QTest::newRow("cashier: pos to counter") << "authenticated" << "cashier" << none << false << false << any << "/pos" << "/counter" << "/counter";
        QTest::newRow("cashier: credit to counter") << "authenticated" << "cashier" << none << false << false << any << "/credit" << "/counter" << "/counter";
        QTest::newRow("cashier: proforma to counter") << "authenticated" << "cashier" << none << false << false << any << "/proforma" << "/counter" << "/counter";
        // The base case for the next three rows: without a permission /stock is closed, and each
        // of the three stock permissions alone opens the paths that start with it.
        QTest::newRow("cashier: stock without a stock permission") << "authenticated" << "cashier" << none << false << false << any << "/stock" << "/counter" << "/counter";
        QTest::newRow("cashier with adjust_stock: stock count") << "authenticated" << "cashier" << QStringList{"adjust_stock"} << false << false << any << "/stock-count" << "" << "/stock-count";
        QTest::newRow("cashier with edit item: stock table") << "authenticated" << "cashier" << QStringList{"edit_inventory_item"} << false << false << any << "/stock-table" << "" << "/stock-table";
        QTest::newRow("cashier with delete item: stock movement") << "authenticated" << "cashier" << QStringList{"delete_inventory_item"} << false << false << any << "/stock-movement" << "" << "/stock-movement";
        QTest::newRow("cashier with view_reports: reports") << "authenticated" << "cashier" << QStringList{"view_reports"} << false << false << any << "/reports" << "" << "/reports";
        QTest::newRow("cashier with view_reports: analytics") << "authenticated" << "cashier" << QStringList{"view_reports"} << false << false << any << "/analytics" << "" << "/analytics";
        // The path starts with /pos and not with /reports, so view_reports does not open it even
        // though the word appears later in the path.
        QTest::newRow("cashier with view_reports: not pos reports") << "authenticated" << "cashier" << QStringList{"view_reports"} << false << false << any << "/pos/reports" << "/counter" << "/counter";
        QTest::newRow("cashier with manage_staff: payroll history") << "authenticated" << "cashier" << QStringList{"manage_staff"} << false << false << any << "/payroll-history" << "" << "/payroll-history";
        QTest::newRow("cashier with manage_staff: not expenses") << "authenticated" << "cashier" << QStringList{"manage_staff"} << false << false << any << "/expenses" << "/counter" << "/counter";
        QTest::newRow("cashier with manage_locations: locations") << "authenticated" << "cashier" << QStringList{"manage_locations"} << false << false << any << "/locations" << "" << "/locations";
        // The permission does not lift the location binding. The path goes from /locations to
        // /home by the binding and from /home to /counter by the cashier's rule, which makes two
        // redirects.
        QTest::newRow("bound cashier with manage_locations: home then counter") << "authenticated" << "cashier" << QStringList{"manage_locations"} << true << false << any << "/locations" << "/home" << "/counter";
        QTest::newRow("cashier with view_audit_log: audit log") << "authenticated" << "cashier" << QStringList{"view_audit_log"} << false << false << any << "/audit-log" << "" << "/audit-log";
        QTest::newRow("cashier: production to counter") << "authenticated" << "cashier" << none << false << false << any << "/production" << "/counter" << "/counter";
        QTest::newRow("cashier with manage_production_batches: production") << "authenticated" << "cashier" << QStringList{"manage_production_batches"} << false << false << any << "/production" << "" << "/production";
        // The list of prefixes holds for the cashier role alone: a stock controller with no
        // permissions still reaches /expenses.
        QTest::newRow("stock controller is no cashier") << "authenticated" << "stockController" << none << false << false << any << "/expenses" << "" << "/expenses";
        QTest::newRow("owner: anything goes") << "authenticated" << "owner" << none << false << false << any << "/proforma" << "" << "/proforma";
    }

    void redirectFollowsTheAccessRules()
    {
        // QFETCH finds a column by the variable's name and checks its type, so a renamed variable
        // needs its column renamed as well.
        QFETCH(QString, status);
        QFETCH(QString, role);
        QFETCH(QStringList, permissions);
        QFETCH(bool, hasLocation);
        QFETCH(bool, pinned);
        QFETCH(QString, mode);
        QFETCH(QString, path);
        QFETCH(QString, step);
        QFETCH(QString, final);

        const AppState state = stateFor(status, role, permissions, hasLocation, mode);
        // When the path goes through, redirect returns an empty optional. value_or turns that into
        // a null QString, which compares equal to the empty step in the row.
        QCOMPARE(routing::redirect(state, pinned, path).value_or(QString()), step);
        // resolve starts again from the same path and follows the steps to the end, so the first
        // step and the final path are checked independently. For the pinned cashier on /sales they
        // are /home and /counter.
        const routing::Resolution outcome = routing::resolve(state, pinned, path);
        QVERIFY(!outcome.tooMany);
        QCOMPARE(outcome.path, final);
        // The rules never need more than two steps.
        QVERIFY(outcome.redirects <= 2);
    }

    // Checks the exact list, order included, because comparing two QStringLists is sensitive to
    // order.
    void cashierPrefixesFollowThePermissionsInOrder()
    {
        AppUser u;
        u.role = UserRole::cashier;
        // Given on purpose in another order than the result: adjustStock comes first here, but
        // /stock comes last below. The order is that of the function and not of the user's
        // permissions.
        u.permissions = {PermissionKey::adjustStock, PermissionKey::viewAuditLog, PermissionKey::manageStaff};
        // The first five prefixes need no permission. manageStaff then adds three at once, while
        // viewAuditLog and adjustStock add one each.
        const QStringList expected{"/counter", "/sales", "/menu", "/profile", "/notifications", "/staff",
                                   "/positions", "/payroll-history", "/audit-log", "/stock"};
        QCOMPARE(routing::cashierAllowedPrefixes(u), expected);
    }

    void resolveStopsAfterFiveRedirectsInARow_data()
    {
        QTest::addColumn<int>("chain"); // redirects before a path goes through
        QTest::addColumn<bool>("tooMany");
        QTest::newRow("none") << 0 << false;
        // Five and six form the boundary: a chain of exactly five redirects is still followed to
        // its end, the sixth is refused.
        QTest::newRow("five") << 5 << false;
        QTest::newRow("six") << 6 << true;
        // The paths of this chain are all different, so it is stopped by the count of redirects
        // and not by meeting the same path twice.
        QTest::newRow("a loop") << 1000 << true;
    }

    void resolveStopsAfterFiveRedirectsInARow()
    {
        QFETCH(int, chain);
        QFETCH(bool, tooMany);
        // "/0" -> "/1" -> ... -> "/chain", which goes through.
        const auto step = [chain](const QString &path) -> std::optional<QString> {
            // Cuts off the slash and reads the number. With a chain of 5, /0 to /4 each answer the
            // next path and /5 goes through, which makes five redirects. With 0, /0 goes through
            // at once.
            const int n = path.mid(1).toInt();
            if (n >= chain)
                return std::nullopt;
            return QStringLiteral("/%1").arg(n + 1);
        };
        // resolveWith takes the rule as a function, so the limit can be tested with a made-up
        // rule, apart from the access rules and any state.
        const routing::Resolution outcome = routing::resolveWith(step, QStringLiteral("/0"));
        QCOMPARE(outcome.tooMany, tooMany);
        // Path and count are checked only for a chain that ends. What a stopped chain leaves in
        // them is not fixed by this test.
        if (!tooMany) {
            QCOMPARE(outcome.path, QStringLiteral("/%1").arg(chain));
            QCOMPARE(outcome.redirects, chain);
        }
    }

    void everyRouteIsDeclaredOnceWithItsBranch()
    {
        QSet<QString> seen;
        // Walks the whole table. The check for duplicates prints the path when it fails, since the
        // loop alone would not tell which route it was.
        for (const routing::Route &route : routing::routes()) {
            QVERIFY2(!seen.contains(route.path), qPrintable(route.path));
            seen.insert(route.path);
            // The branch is held in the table and also derived from the path by branchOf. The two
            // must agree, so a moved route needs both changed.
            QCOMPARE(route.branch, routing::branchOf(route.path));
        }
        // A fixed count, so adding or removing a route has to be confirmed here too.
        QCOMPARE(routing::routes().size(), 41);
        // The result is dereferenced without a check, so these two paths must stay in the table.
        QCOMPARE(routing::findRoute(QStringLiteral("/audit-log"))->extra, routing::ExtraKind::location);
        QCOMPARE(routing::findRoute(QStringLiteral("/reports"))->extra, routing::ExtraKind::text);
        QVERIFY(!routing::findRoute(QStringLiteral("/nowhere")));
    }
};

// Runs with a core application and no GUI, which is enough because nothing here creates a widget.
// The class has Q_OBJECT in a source file, so its moc output is included after it.
QTEST_GUILESS_MAIN(TestRedirect)
#include "tst_redirect.moc"
