#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct AppState;
struct AppUser;


// The access rules of the router, as pure functions of the application
// state, whether the signed-in user is pinned to a warehouse, and a path.

namespace routing {

// Where a navigation to `path` must go instead; none lets it through.
// Prefix tests are plain text prefixes: "/sales" covers "/sales-book",
// "/reports" does not cover "/pos/reports".
std::optional<QString> redirect(const AppState &state, bool pinnedToWarehouse, const QString &path);

// How many redirects in a row the router follows before it gives up.
inline constexpr int maxRedirects = 5;

// The redirect applied again to each path it returns, until one goes
// through. `path` is that final path, or empty with `tooMany` set when more
// than maxRedirects were needed.
struct Resolution
{
    QString path;
    int redirects = 0;
    bool tooMany = false;
};
Resolution resolve(const AppState &state, bool pinnedToWarehouse, const QString &path);
// The same with any redirect step.
Resolution resolveWith(const std::function<std::optional<QString>(const QString &)> &step, const QString &path);

// The prefixes a cashier may open: the fixed ones, then those the user's
// permissions add.
QStringList cashierAllowedPrefixes(const AppUser &user);

} // namespace routing
