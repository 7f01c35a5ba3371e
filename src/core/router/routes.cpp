/*
 * Keeps the application's paths in one constant table and answers lookups by exact string
 * comparison. findRoute() walks the table that routes() builds on its first call, while branchOf()
 * searches the separate list of shell paths. The branch numbers thus stand in two places, the
 * table's last column and the order of branchPaths(), and the two must agree.
 */
#include "core/router/routes.h"

namespace routing {

const QList<Route> &routes()
{
    // Built once and constant afterwards, so the Route pointers that findRoute() hands out stay
    // valid until static destruction at exit.
    static const QList<Route> table = [] {
        using K = ExtraKind;
        // A row that leaves out the last two arguments takes no extra value and lies outside the
        // shell (branch -1).
        auto r = [](const char *path, const char *title, K extra = K::none, int branch = -1) {
            return Route{QString::fromLatin1(path), QString::fromUtf8(title), extra, branch};
        };
        return QList<Route>{
            r("/splash", "Tovra"),
            r("/mode-choice", "Welcome to Tovra"),
            r("/landing", "Tovra"),
            r("/login", "Sign In"),
            r("/home", "Home", K::none, 0),
            r("/stock", "Stock", K::none, 1),
            r("/sales", "Sales", K::none, 2),
            r("/menu", "Menu", K::none, 3),
            r("/credit", "Credit"),
            r("/customers", "Customers"),
            r("/promotions", "Promotions"),
            r("/students", "Students"),
            r("/accounts", "Accounts"),
            r("/pos", "POS"),
            r("/pos/reports", "POS Daily Reports"),
            r("/pos/settings", "POS Settings"),
            r("/analytics", "Analytics"),
            r("/chat", "Chat"),
            r("/staff", "Staff"),
            r("/positions", "Positions"),
            r("/payroll-history", "Payroll History"),
            r("/marketing", "Marketing"),
            r("/connect", "Connect"),
            r("/connect/chat", "Connect Chat"),
            r("/locations", "Locations"),
            r("/stock-movement", "Stock Movement", K::text),
            r("/stock-count", "Stock Count"),
            r("/waybills", "Waybills", K::text),
            r("/production", "Production"),
            r("/profile", "Profile"),
            r("/voice", "Voice Command"),
            r("/counter", "Counter Sale"),
            r("/reports", "Reports", K::text),
            r("/proforma", "Proforma Invoices"),
            r("/invoices", "Invoices", K::text),
            r("/stock-table", "Stock Table"),
            r("/sales-book", "Daily Sales Book"),
            r("/notifications", "Notifications"),
            r("/expenses", "Expenses"),
            r("/audit-log", "Audit Log", K::location),
            r("/returns", "Returns & Damages", K::text),
        };
    }();
    return table;
}

const Route *findRoute(const QString &path)
{
    // Whole paths are compared, case included: "/pos/reports" finds its own row, not that of
    // "/pos", and "/pos/" finds nothing.
    for (const Route &route : routes()) {
        if (route.path == path)
            return &route;
    }
    return nullptr;
}

const QStringList &branchPaths()
{
    // The position is the branch number: "/sales" at index 2 matches branch 2 of its table row.
    static const QStringList paths{QStringLiteral("/home"), QStringLiteral("/stock"), QStringLiteral("/sales"),
                                   QStringLiteral("/menu")};
    return paths;
}

int branchOf(const QString &path)
{
    // indexOf() answers -1 for a path not in the list, the same value Route::branch holds outside
    // the shell: "/sales-book" gives -1.
    return int(branchPaths().indexOf(path));
}

} // namespace routing
