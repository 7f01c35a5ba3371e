/*
 * Decides where a navigation ends up, from the sign-in status, the user's role and permissions,
 * and the warehouse pin. One function gives a single verdict for a path, and a loop feeds each
 * returned path back in until one passes. Nothing is kept between calls, so the same state and
 * path give the same outcome. A target returned by one rule must pass the others in the end, or
 * the loop runs into its limit.
 */
#include "core/router/redirect.h"

#include "core/providers/app_state.h"
#include "shared/models/app_user.h"

#include <QStringList>

namespace routing {
namespace {

bool startsWithAny(const QString &path, const QStringList &prefixes)
{
    for (const QString &prefix : prefixes) {
        if (path.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

QStringList cashierAllowedPrefixes(const AppUser &user)
{
    // "/counter" has to stay in this list: redirect() sends a refused cashier there, and without
    // it that path would redirect to itself until the limit.
    QStringList prefixes{QStringLiteral("/counter"), QStringLiteral("/sales"), QStringLiteral("/menu"),
                         QStringLiteral("/profile"), QStringLiteral("/notifications")};
    if (user.has(PermissionKey::manageStaff))
        prefixes << QStringLiteral("/staff") << QStringLiteral("/positions") << QStringLiteral("/payroll-history");
    if (user.has(PermissionKey::manageLocations))
        prefixes << QStringLiteral("/locations");
    if (user.has(PermissionKey::viewReports))
        prefixes << QStringLiteral("/reports") << QStringLiteral("/analytics");
    if (user.has(PermissionKey::viewAuditLog))
        prefixes << QStringLiteral("/audit-log");
    if (user.hasStockPermission())
        prefixes << QStringLiteral("/stock");
    if (user.has(PermissionKey::manageProductionBatches))
        prefixes << QStringLiteral("/production");
    return prefixes;
}

std::optional<QString> redirect(const AppState &state, bool pinnedToWarehouse, const QString &path)
{
    const QString splash = QStringLiteral("/splash");
    const QString landing = QStringLiteral("/landing");
    const QString login = QStringLiteral("/login");
    const QString home = QStringLiteral("/home");
    const QString counter = QStringLiteral("/counter");
    const QString modeChoice = QStringLiteral("/mode-choice");
    const QString connect = QStringLiteral("/connect");

    switch (state.status) {
    case AuthStatus::loading:
        if (path != splash)
            return splash;
        return std::nullopt;

    case AuthStatus::authenticated: {
        // An authenticated state always carries its user; without one the
        // user-bound rules have nothing to read.
        if (!state.user)
            return std::nullopt;
        const AppUser &user = *state.user;
        const bool cashier = user.role == UserRole::cashier;
        if (startsWithAny(path, {splash, landing, login}))
            return cashier ? counter : home;
        // For a pinned cashier this takes two steps: "/sales" gives "/home", which the cashier
        // check below then turns into "/counter".
        if (pinnedToWarehouse && startsWithAny(path, {QStringLiteral("/sales"), QStringLiteral("/pos")}))
            return home;
        // Comes before the cashier check, so a user with a locationId is turned away even when
        // manageLocations added "/locations" to the allowed prefixes.
        if (user.locationId && path.startsWith(QStringLiteral("/locations")))
            return home;
        if (cashier && !startsWithAny(path, cashierAllowedPrefixes(user)))
            return counter;
        return std::nullopt;
    }

    case AuthStatus::needsBusiness:
        // Until a choice is made, only the exact mode-choice path passes.
        if (!state.appModeChoice) {
            if (path != modeChoice)
                return modeChoice;
            return std::nullopt;
        }
        // "/splash" is not in this list, so a start there moves on to connect or landing.
        if (!startsWithAny(path, {landing, login, connect, modeChoice}))
            return *state.appModeChoice == QStringLiteral("connect") ? connect : landing;
        return std::nullopt;

    case AuthStatus::unauthenticated:
        if (!startsWithAny(path, {splash, landing, login}))
            return landing;
        return std::nullopt;
    }
    return std::nullopt;
}

Resolution resolve(const AppState &state, bool pinnedToWarehouse, const QString &path)
{
    return resolveWith([&](const QString &p) { return redirect(state, pinnedToWarehouse, p); }, path);
}

Resolution resolveWith(const std::function<std::optional<QString>(const QString &)> &step, const QString &path)
{
    Resolution result;
    QString current = path;
    while (const std::optional<QString> next = step(current)) {
        // Counts before following: five redirects may pass, and a sixth ends the loop with
        // redirects at 6 and the path left empty.
        if (++result.redirects > maxRedirects) {
            result.tooMany = true;
            return result;
        }
        current = *next;
    }
    // With no redirect this is the path as given and redirects stays 0, which Router::navigate()
    // reads as leave to keep the extra value.
    result.path = current;
    return result;
}

} // namespace routing
