#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The route table: every path of the application, in the order the router
// declares them. Paths are plain; the navigation's extra value is the only
// argument a route passes.

namespace routing {

// The kind of extra value a route hands its screen; any other value is
// dropped and the screen shows its default scope.
enum class ExtraKind { none, text, location };

struct Route
{
    QString path;
    // The screen's title, shown by the placeholder until the screen exists.
    QString title;
    ExtraKind extra = ExtraKind::none;
    // The tab shell's branch index, or -1 for a route outside the shell.
    int branch = -1;
};

// The key under which the restaurant's menu screen is registered: the
// "/stock" branch shows it instead of the stock screen for a restaurant.
inline const QString restaurantMenuKey = QStringLiteral("#restaurant-menu");

// All routes, the shell's four branches included.
const QList<Route> &routes();
// The route of exactly `path`, or nullptr.
const Route *findRoute(const QString &path);
// The shell's branch paths by index: "/home", "/stock", "/sales", "/menu".
const QStringList &branchPaths();
// The branch index of `path`, or -1.
int branchOf(const QString &path);

} // namespace routing
