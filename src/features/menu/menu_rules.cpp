/*
 * Works out which headings and tiles the main menu shows, and in what order, from the user, the
 * business's modules and a pinned warehouse. It builds plain data and no widgets: label and tile
 * make single entries, and menuEntries appends them to one list from top to bottom. Order matters,
 * since a tile belongs to whichever heading was appended last before it. Each heading is added
 * only under a condition that guarantees at least one tile below it.
 */
#include "features/menu/menu_rules.h"

#include "core/router/redirect.h"
#include "core/theme/theme.h"
#include "features/menu/menu_style.h"

#include <algorithm>

namespace {

// The name is built from the text, as in "menuLabel_MONEY", so rewording a heading also changes
// its name.
MenuEntry label(const QString &text)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::label;
    e.title = text;
    e.name = QStringLiteral("menuLabel_") + text;
    return e;
}

// The name comes from the route: "/stock-table" gives "menuTile_stock-table". The route is copied
// first because replace changes the string it is called on.
MenuEntry tile(const QString &emoji, const QString &title, const QString &subtitle, const QString &route, QRgb color)
{
    MenuEntry e;
    e.emoji = emoji;
    e.title = title;
    e.subtitle = subtitle;
    e.route = route;
    e.color = color;
    e.name = QStringLiteral("menuTile") + QString(route).replace(QLatin1Char('/'), QLatin1Char('_'));
    return e;
}

} // namespace

QList<MenuEntry> menuEntries(const MenuInputs &in)
{
    // Role and permissions come from the user, modules from the business:
    // without a business only the role-based tiles show.
    const bool signedIn = in.user.has_value();
    const bool owner = signedIn && in.user->role == UserRole::owner;
    const bool cashier = signedIn && in.user->role == UserRole::cashier;
    // Checks for a user first, as the optional must not be read when empty; without a user every
    // permission is absent.
    const auto has = [&](const QString &key) { return signedIn && in.user->has(key); };
    // Without a business no module counts as present, whatever the set holds.
    const auto module = [&](const char *m) { return in.hasBusiness && in.modules.contains(QLatin1String(m)); };
    const bool pinned = signedIn && in.pinnedWarehouse.has_value();
    // A cashier is shown only what the router lets a cashier open: a tile
    // it would turn away would land on the counter instead.
    const QStringList cashierOpens = cashier ? routing::cashierAllowedPrefixes(*in.user) : QStringList();
    // Limits cashiers only; for anyone else it is true. A route passes when it starts with one of
    // the allowed prefixes, so "/reports" would let "/reports" through but not "/accounts". An
    // empty prefix list closes every route checked here.
    const auto opens = [&](const QString &route) {
        return !cashier || std::any_of(cashierOpens.cbegin(), cashierOpens.cend(),
                                       [&route](const QString &prefix) { return route.startsWith(prefix); });
    };

    QList<MenuEntry> out;
    // A label starts a section; every section after the first opens with a gap.
    const auto section = [&](const QString &text) {
        MenuEntry e = label(text);
        // Read before the heading is appended; afterwards the list would never be empty and the
        // first heading would get a gap too.
        e.gapBefore = !out.isEmpty();
        out.append(e);
    };

    // The hub tile carries no route and is marked by its warehouse flag instead. From an empty
    // route tile would make just "menuTile" as the name, so a name is set by hand.
    if (pinned) {
        section(QStringLiteral("WAREHOUSE"));
        MenuEntry hub = tile(QStringLiteral("🏭"), in.pinnedWarehouse->name,
                             QStringLiteral("Receive goods, dispatch to a branch, stock on hand"), QString(),
                             menuStyle::menuTintWarehouse);
        hub.warehouse = true;
        hub.name = QStringLiteral("menuTileWarehouse");
        out.append(hub);
    }
    // The module is enough here, without a permission; a cashier also needs the route among the
    // allowed prefixes.
    if (module("production") && opens(QStringLiteral("/production"))) {
        section(QStringLiteral("PRODUCTION"));
        out.append(tile(QStringLiteral("⚙️"), QStringLiteral("Manufacturing / Production"),
                        QStringLiteral("Suppliers, raw materials, production runs and finished products"),
                        QStringLiteral("/production"), menuStyle::menuTintProduction));
    }
    // Three conditions hold together: the module, the owner role or the permission, and a route
    // that a cashier may open. A cashier with the permission but not the prefix does not see the
    // tile.
    if (module("warehouse") && (owner || has(PermissionKey::manageLocations)) && opens(QStringLiteral("/locations"))) {
        section(QStringLiteral("LOCATIONS"));
        out.append(tile(QStringLiteral("🏭"), QStringLiteral("Branches & Warehouses"),
                        QStringLiteral("Switch stores, manage warehouse stock, cascaded reports"),
                        QStringLiteral("/locations"), menuStyle::menuTintLocations));
    }
    // One of the three permissions is enough for a user who is not the owner.
    const bool accounts = (owner || has(PermissionKey::voidIncome) || has(PermissionKey::voidExpense) ||
                           has(PermissionKey::deleteSupplier))
                          && opens(QStringLiteral("/accounts"));
    const bool reports = (owner || has(PermissionKey::viewReports)) && opens(QStringLiteral("/reports"));
    // Credit and the customer pages below sit under MONEY too: the heading
    // shows whenever one of its entries does.
    if (accounts || reports || !cashier) {
        section(QStringLiteral("MONEY"));
        if (accounts)
            out.append(tile(QStringLiteral("📊"), QStringLiteral("Accounts"),
                            QStringLiteral("Today's sales, profit, POS commission and expenses"),
                            QStringLiteral("/accounts"), menuStyle::menuTintMoney));
        if (reports)
            out.append(tile(QStringLiteral("📄"), QStringLiteral("Financial Reports"),
                            QStringLiteral("Generate and share Sales, P&L and Cash Flow PDFs"),
                            QStringLiteral("/reports"), menuStyle::menuTintMoney));
    }
    // Being a cashier is the only thing that hides this block, so its tiles need no call to opens.
    // It also runs when no user is present, since cashier is false then.
    if (!cashier) {
        // Under the MONEY heading above.
        out.append(tile(QStringLiteral("📋"), QStringLiteral("Credit"),
                        QStringLiteral("Customers who owe you, and payment history"), QStringLiteral("/credit"),
                        menuStyle::menuTintCredit));
        out.append(tile(QStringLiteral("👥"), QStringLiteral("Customers"),
                        QStringLiteral("Your customer directory — contacts, SMS and WhatsApp reminders"),
                        QStringLiteral("/customers"), menuStyle::menuTintCustomers));
        out.append(tile(QStringLiteral("📣"), QStringLiteral("Promotions"),
                        QStringLiteral("Text opted-in customers about new arrivals or offers"),
                        QStringLiteral("/promotions"), menuStyle::menuTintMarketing));
        out.append(tile(QStringLiteral("🚀"), QStringLiteral("Digital Marketing"),
                        QStringLiteral("AI-generated posts, flyers and a weekly posting plan"),
                        QStringLiteral("/marketing"), menuStyle::menuTintMarketing));
        // Comes before the RECORDS heading, so it still counts as part of MONEY.
        if (module("services"))
            out.append(tile(QStringLiteral("🎓"), QStringLiteral("Students"),
                            QStringLiteral("Apprentices learning from you — fees, attendance and progress"),
                            QStringLiteral("/students"), menuStyle::menuTintStudents));

        // Stock and the sales book have no condition of their own, so this heading is never left
        // empty.
        section(QStringLiteral("RECORDS"));
        out.append(tile(QStringLiteral("📦"), QStringLiteral("Stock / Inventory"),
                        QStringLiteral("Every product in one table — quantity, prices, margin"),
                        QStringLiteral("/stock-table"), menuStyle::menuTintRecords));
        // Sits between two fixed tiles; without the permission they simply move together.
        if (has(PermissionKey::processReturns))
            out.append(tile(QStringLiteral("↩️"), QStringLiteral("Returns & Damages"),
                            QStringLiteral("Refund or write off any product — or a sold device by serial"),
                            QStringLiteral("/returns"), menuStyle::menuTintReturns));
        out.append(tile(QStringLiteral("📒"), QStringLiteral("Daily Sales Book"),
                        QStringLiteral("Every sale for a chosen day, in order, with totals"),
                        QStringLiteral("/sales-book"), menuStyle::menuTintRecords));
    }

    // Added for everybody, so the menu is never empty. It has no heading to bring a gap, so the
    // gap is set here: a cashier with no other entry sees this tile alone and without one.
    MenuEntry profile = tile(QStringLiteral("👤"), QStringLiteral("Profile & Settings"),
                             QStringLiteral("Sign out, change your PIN, printer setup and more"),
                             QStringLiteral("/profile"), menuStyle::menuTintProfile);
    profile.gapBefore = !out.isEmpty();
    out.append(profile);
    return out;
}
