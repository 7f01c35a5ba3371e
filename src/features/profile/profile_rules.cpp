/*
 * Decides what the profile screens show and accept, as functions that work on their arguments and
 * fixed tables and touch neither widgets nor storage. Module texts come from one table, while a
 * separate list says which modules can be switched on; links, labels and questions build on these
 * two. The PIN and sync functions test their cases in a fixed order, and the first match
 * determines the message. Invalid input is answered in different ways: a fallback value, a message
 * to show, or an AppError that the caller has to catch.
 */
#include "features/profile/profile_rules.h"

#include "core/storage/sync_result.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/stock_field_config.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QHash>

#include <cmath>

namespace profile {

namespace {

struct ModuleInfo
{
    QString name;
    QString pictogram;
    QString description;
};

// Built on the first call and then shared, so the references handed out stay valid until the
// program ends. "orders" has a name and pictogram but an empty description.
const QHash<QString, ModuleInfo> &moduleTable()
{
    static const QHash<QString, ModuleInfo> table{
        {QStringLiteral("inventory"),
         {QStringLiteral("Sells Goods"), QStringLiteral("🛒"),
          QStringLiteral("Track stock, prices, and margin on physical products you sell.")}},
        {QStringLiteral("pos"),
         {QStringLiteral("POS / Agent Banking"), QStringLiteral("💳"),
          QStringLiteral("Transfers, withdrawals, bills, and airtime — with float and commission tracking.")}},
        {QStringLiteral("services"),
         {QStringLiteral("Provides Services"), QStringLiteral("✂️"),
          QStringLiteral("Book and sell services like haircuts, repairs, or treatments.")}},
        {QStringLiteral("orders"), {QStringLiteral("Custom Orders"), QStringLiteral("📦"), QString()}},
        {QStringLiteral("warehouse"),
         {QStringLiteral("Multiple Locations / Warehouse"), QStringLiteral("🏭"),
          QStringLiteral("Track stock separately across more than one store or branch, and move stock between "
                         "them.")}},
        {QStringLiteral("production"),
         {QStringLiteral("Manufacturing / Production"), QStringLiteral("⚙️"),
          QStringLiteral("Turn raw materials into finished products you sell.")}},
    };
    return table;
}

} // namespace

// Most rows follow a permission, but stock movement and reset follow the owner role itself, so no
// permission can grant them to others.
ProfileRows profileRows(const AppUser &user, const Business &business)
{
    const bool owner = user.role == UserRole::owner;
    ProfileRows rows;
    rows.addressLink = user.has(PermissionKey::manageBusinessSettings);
    rows.moduleLinks = user.has(PermissionKey::manageModules);
    rows.settingsCards = user.has(PermissionKey::manageBusinessSettings);
    // Needs the settings permission as well as the type; a restaurant's cashier without that
    // permission doesn't get the card.
    rows.restaurantCard = rows.settingsCards && business.type == QStringLiteral("restaurant");
    rows.analytics = user.has(PermissionKey::viewReports);
    rows.staff = user.has(PermissionKey::manageStaff);
    // The permission alone isn't enough: the warehouse module has to be on too.
    rows.locations =
        user.has(PermissionKey::manageLocations) && business.modules.contains(QStringLiteral("warehouse"));
    rows.stockMovement = owner;
    rows.auditTrail = user.has(PermissionKey::viewAuditLog);
    rows.reset = owner;
    return rows;
}

// Each role other than owner is shown as Cashier. An owner of a business named Shop sees "👑 Owner
// · Shop".
QString headerLine(const AppUser &user, const Business &business)
{
    const QString role = user.role == UserRole::owner ? QStringLiteral("👑 Owner") : QStringLiteral("🛒 Cashier");
    return role + QStringLiteral(" · ") + business.name;
}

QString addressValue(const std::optional<QString> &address)
{
    // A missing address and an empty one get the same hint.
    if (!address || address->isEmpty())
        return QStringLiteral("Not set — shows on every receipt/report");
    return *address;
}

// The order here is the order of the list. The phone number is taken from the user, the other
// values from the business.
QList<std::pair<QString, QString>> businessItems(const AppUser &user, const Business &business)
{
    return {
        {QStringLiteral("Name"), business.name},
        {QStringLiteral("Type"), business.type},
        {QStringLiteral("Address"), addressValue(business.address)},
        {QStringLiteral("Phone"), user.phone},
        {QStringLiteral("Modules"), modulesText(business.modules)},
    };
}

// The modules that may be offered for adding. "orders" is in moduleTable but not here, so a
// business that has it sees its name, yet it is never offered.
const QStringList &switchableModules()
{
    static const QStringList keys{QStringLiteral("inventory"), QStringLiteral("pos"), QStringLiteral("services"),
                                  QStringLiteral("warehouse"), QStringLiteral("production")};
    return keys;
}

// An unknown key is returned as it stands, so a module this table doesn't know still has something
// readable to show.
QString moduleName(const QString &key)
{
    const auto it = moduleTable().constFind(key);
    return it == moduleTable().constEnd() ? key : it->name;
}

QString modulePictogram(const QString &key)
{
    // value() yields an empty ModuleInfo for an unknown key, so the result is empty text;
    // operator[] isn't available on the const table.
    return moduleTable().value(key).pictogram;
}

QString moduleLabel(const QString &key)
{
    return modulePictogram(key) + QLatin1Char(' ') + moduleName(key);
}

QString moduleDescription(const QString &key)
{
    return moduleTable().value(key).description;
}

QString modulesText(const QStringList &modules)
{
    QStringList labels;
    for (const QString &key : modules)
        labels.append(moduleLabel(key));
    return labels.join(QStringLiteral(" • "));
}

// Keeps the order of switchableModules, not that of the business. With pos and services enabled,
// the result is inventory, warehouse, production.
QStringList addableModules(const QStringList &modules)
{
    QStringList keys;
    for (const QString &key : switchableModules()) {
        if (!modules.contains(key))
            keys.append(key);
    }
    return keys;
}

// Remove needs two modules because the last one can't be turned off, the same limit that
// withoutModule enforces. With only pos, add is true while remove and dot are false; with all five
// switchable ones, only remove is true.
ModuleLinks moduleLinks(const QStringList &modules)
{
    ModuleLinks links;
    links.add = !addableModules(modules).isEmpty();
    links.remove = modules.size() >= 2;
    links.dot = links.add && links.remove;
    return links;
}

// Appends without looking for the key, so a key already in the list would appear twice. The
// caller's list is left unchanged.
QStringList withModule(const QStringList &modules, const QString &key)
{
    QStringList next = modules;
    next.append(key);
    return next;
}

QStringList withoutModule(const QStringList &modules, const QString &key)
{
    // Judged by the size before removal, so a list of one throws even when the key isn't in it.
    if (modules.size() <= 1)
        throw AppError(QStringLiteral("A business needs at least one module enabled."));
    QStringList next = modules;
    // Removes each occurrence, so a duplicated key is gone after one call; an absent key leaves
    // the list as it was.
    next.removeAll(key);
    return next;
}

QString enableQuestionTitle(const QString &key)
{
    return QStringLiteral("Enable ") + moduleName(key) + QStringLiteral("?");
}

QString enableQuestionText(const QString &key)
{
    return moduleDescription(key)
        + QStringLiteral("\n\nEveryone on your team will see this the next time they sync. Existing data in other "
                         "modules is never affected.");
}

QString disableQuestionTitle(const QString &key)
{
    return QStringLiteral("Turn off ") + moduleName(key) + QStringLiteral("?");
}

QString disableQuestionText(const QString &key)
{
    return moduleName(key)
        + QStringLiteral(" and its screens will be hidden from the menu for everyone on your team. Nothing is "
                         "deleted — turn it back on anytime and everything (products, sales history, etc.) will be "
                         "exactly as you left it.");
}

// Whole rates lose their decimals: 7.0 gives "7", 7.5 gives "7.5". Fifteen significant digits hide
// binary rounding, so 0.1 + 0.2 shows as "0.3".
QString formatVatRate(double rate)
{
    // Infinity equals its own floor, so without isfinite it would reach the integer cast, where it
    // has no valid result.
    if (std::isfinite(rate) && rate == std::floor(rate))
        return QString::number(static_cast<qint64>(rate));
    return QString::number(rate, 'g', 15);
}

QString vatRateRangeMessage()
{
    return QStringLiteral("VAT rate must be between 0 and 100.");
}

// Text that isn't a number keeps the current rate, while a number out of range throws. With 7.5 as
// the current rate, "" and "abc" return 7.5, " 10 " returns 10, and "101" throws; 0 and 100 are
// both accepted.
double vatRateToSave(const QString &text, double current)
{
    bool ok = false;
    const double rate = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(rate))
        return current;
    if (rate < 0 || rate > 100)
        throw AppError(vatRateRangeMessage());
    return rate;
}

// Starts from the stored map so that keys the form doesn't show survive the save. Each form key is
// overwritten, and one missing from `values` becomes false rather than keeping its stored value.
QMap<QString, bool> stockConfigToSave(const QMap<QString, bool> &stored, const QMap<QString, bool> &values)
{
    QMap<QString, bool> next = stored;
    for (const QString &key : stockFormFieldKeys())
        next.insert(key, values.value(key, false));
    return next;
}

const QList<std::pair<QString, QString>> &stockFieldLabels()
{
    static const QList<std::pair<QString, QString>> labels{
        {StockFieldKey::type, QStringLiteral("Type (e.g. Laptop, Phone)")},
        {StockFieldKey::sizeColor, QStringLiteral("Size / Color")},
        {StockFieldKey::wholesale, QStringLiteral("Wholesale price")},
        {StockFieldKey::expiry, QStringLiteral("Expiry date")},
        {StockFieldKey::piecesPerCarton, QStringLiteral("Pieces per carton")},
    };
    return labels;
}

QString willBeSentText()
{
    return QStringLiteral("Saved on this computer — it will be sent to the cloud when the connection is back.");
}

// For changes that are already stored locally: the flag only selects the wording.
QString savedOrWaiting(const QString &saved, bool reachedService)
{
    return reachedService ? saved : willBeSentText();
}

// A stored time that can't be parsed is treated like none at all, so the user sees the "not
// synced" text instead of an error.
QString lastSyncedText(const std::optional<QString> &storedLastSync)
{
    if (storedLastSync) {
        const std::optional<DateTime> when = DateTime::parse(*storedLastSync);
        if (when)
            return QStringLiteral("Last synced: ") + timeAgo(*when);
    }
    return QStringLiteral("Not synced yet on this device");
}

// The first matching case wins: an expired session, a skipped run, pending calls, refused calls,
// then success. With 2 pending and 1 refused, the report is Pending and the refusal isn't
// mentioned.
SyncReport syncReport(const SyncResult &result, int pendingAfter, int refusedAfter)
{
    SyncReport report;
    if (result.sessionExpired) {
        report.kind = SyncReport::Kind::Reconnect;
        // The toast stays empty here; the kind alone tells the caller to handle the reconnect.
        return report;
    }
    if (result.skipped) {
        report.kind = SyncReport::Kind::Skipped;
        report.toast = QStringLiteral("Sync is paused right now. Try again in a moment.");
        return report;
    }
    if (pendingAfter > 0) {
        report.kind = SyncReport::Kind::Pending;
        // The plural follows the pushed count alone: 1 pushed and 3 pending gives "Synced 1 item ·
        // 3 still pending", while 0 pushed gives "0 items".
        report.toast = QStringLiteral("Synced %1 item%2 · %3 still pending")
                           .arg(result.pushed)
                           .arg(result.pushed == 1 ? QString() : QStringLiteral("s"))
                           .arg(pendingAfter);
        // Only this case passes the errors on, as the lines behind the calls that are still
        // waiting.
        report.stuck = result.errors;
        return report;
    }
    if (refusedAfter > 0) {
        report.kind = SyncReport::Kind::Refused;
        report.toast = QStringLiteral("Synced, but ") + refusedCallsText(refusedAfter);
        return report;
    }
    report.kind = SyncReport::Kind::AllCaughtUp;
    report.toast = QStringLiteral("All caught up — everything is synced ✓");
    return report;
}

QString stuckDialogText(const QStringList &lines)
{
    return lines.join(QStringLiteral("\n\n"));
}

// Zero or less gives empty text, so a caller can use emptiness as the sign that there is nothing
// to show.
QString refusedCallsText(int count)
{
    if (count <= 0)
        return QString();
    if (count == 1)
        return QStringLiteral("1 change was refused by the service");
    return QStringLiteral("%1 changes were refused by the service").arg(count);
}

QString completedAtStartText(const QStringList &lines)
{
    if (lines.isEmpty())
        return QString();
    return QStringLiteral("Completed when Tovra opened again:\n\n") + lines.join(QStringLiteral("\n\n"));
}

// Pending outranks refused, as in syncReport. Refused calls share the "pending" tone, so only the
// text tells the two apart.
SyncStatus syncStatus(int pending, int refused)
{
    if (pending > 0)
        return {QString::number(pending) + QStringLiteral(" pending"), "pending"};
    if (refused > 0)
        return {QString::number(refused) + QStringLiteral(" refused"), "pending"};
    return {QStringLiteral("All synced"), "ok"};
}

bool isFourDigits(const QString &pin)
{
    if (pin.size() != 4)
        return false;
    for (const QChar c : pin) {
        // Compared with ASCII 0 to 9 on purpose: QChar::isDigit would also accept digits of other
        // scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Returns the first problem in this order, or nullopt when the change may go ahead. The current
// PIN is judged first, so a wrong one hides complaints about the new one. For example, 1234 as the
// correct current PIN with 5678 and 5679 gives "New PINs don't match".
std::optional<QString> changePinProblem(bool currentMatches, const QString &current, const QString &newPin,
                                        const QString &confirmation)
{
    if (!currentMatches)
        return QStringLiteral("Current PIN is incorrect");
    if (newPin.size() != 4)
        return QStringLiteral("New PIN must be 4 digits");
    if (confirmation != newPin)
        return QStringLiteral("New PINs don't match");
    if (newPin == current)
        return QStringLiteral("New PIN must be different from the current one");
    return std::nullopt;
}

// The word must be in capitals, but spaces around it are ignored: " RESET " passes with a PIN of
// length 4, "reset" doesn't.
bool resetCanSubmit(const QString &confirmation, const QString &pin)
{
    return confirmation.trimmed() == QStringLiteral("RESET") && pin.size() == 4;
}

QString printerStatusText(const std::optional<std::pair<QString, QString>> &nameAndAddress)
{
    if (!nameAndAddress)
        return QStringLiteral("Not set up on this device");
    return nameAndAddress->first + QStringLiteral(" (") + nameAndAddress->second + QStringLiteral(")");
}

QString printerButtonText(bool hasPrinter)
{
    return hasPrinter ? QStringLiteral("Change Printer") : QStringLiteral("Pair Printer");
}

} // namespace profile
