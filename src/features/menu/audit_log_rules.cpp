/*
 * Decides which audit entries a reader sees and how each one reads. The path runs from canView,
 * which gates the page, through visibleEntries, which narrows the trail by location and by passes,
 * to rowText for each entry left. The functions keep no state besides constant lists built on
 * first use. Actions and filter keys are matched as exact strings, so a new filter needs its key
 * both in filters and in actionsOf, and a new action needs a branch in rowText and a place in a
 * filter's list.
 */
#include "features/menu/audit_log_rules.h"

#include "core/theme/theme.h"
#include "features/menu/menu_style.h"
#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"

#include <QStringList>

namespace auditlog {

namespace {

// The actions each filter lets through; "all" lets everything through.
const QStringList &actionsOf(const QString &filterKey)
{
    // The lists are static because the function returns a reference, which must outlive the call.
    static const QStringList voided{QStringLiteral("sale_void"), QStringLiteral("expense_void"),
                                    QStringLiteral("income_void")};
    static const QStringList stock{QStringLiteral("batch_edit"), QStringLiteral("batch_delete"),
                                   QStringLiteral("inventory_edit")};
    static const QStringList removed{QStringLiteral("inventory_archive")};
    static const QStringList returns{QStringLiteral("product_return"), QStringLiteral("device_return"),
                                     QStringLiteral("product_exchange"), QStringLiteral("device_exchange")};
    static const QStringList staff{QStringLiteral("staff_role_change"), QStringLiteral("staff_status_change"),
                                   QStringLiteral("staff_pin_reset"), QStringLiteral("staff_pin_change"),
                                   QStringLiteral("position_save"), QStringLiteral("position_delete")};
    // Returned for a key without a list, which makes passes answer false for every action.
    static const QStringList none;
    if (filterKey == QLatin1String("voided"))
        return voided;
    if (filterKey == QLatin1String("stock"))
        return stock;
    if (filterKey == QLatin1String("removed"))
        return removed;
    if (filterKey == QLatin1String("returns"))
        return returns;
    if (filterKey == QLatin1String("staff"))
        return staff;
    return none;
}

} // namespace

// The keys are identifiers that other code compares and builds widget names from; the captions are
// only shown and can change freely.
const QList<AuditFilter> &filters()
{
    static const QList<AuditFilter> list{
        {QStringLiteral("all"), QStringLiteral("All")},
        {QStringLiteral("voided"), QStringLiteral("⚠️ Voided")},
        {QStringLiteral("stock"), QStringLiteral("📦 Stock Changes")},
        {QStringLiteral("removed"), QStringLiteral("🗑 Removed Items")},
        {QStringLiteral("returns"), QStringLiteral("↩️ Returns")},
        {QStringLiteral("staff"), QStringLiteral("👤 Staff")},
    };
    return list;
}

// "all" is answered before any list is consulted. An action found in no list, such as
// "expense_edit", therefore shows under "all" and nowhere else.
bool passes(const QString &filterKey, const QString &action)
{
    if (filterKey == QLatin1String("all"))
        return true;
    return actionsOf(filterKey).contains(action);
}

bool canView(const std::optional<AppUser> &user)
{
    // The test for a user comes first: reading through an empty optional would be undefined.
    return user && user->has(PermissionKey::viewAuditLog);
}

QList<AuditLogEntry> visibleEntries(const QList<AuditLogEntry> &entries, const std::optional<QString> &locationId,
                                    const QString &filterKey)
{
    QList<AuditLogEntry> out;
    for (const AuditLogEntry &entry : entries) {
        // With a location given, an entry that has none differs from it and is dropped.
        if (locationId && entry.locationId != locationId)
            continue;
        if (passes(filterKey, entry.action))
            out.append(entry);
    }
    return out;
}

// Each branch tests a whole action name and returns, so their order does not matter. The sentence
// is plain text and may carry any character a name holds, so a caller that puts it into rich text
// has to escape it.
AuditRowText rowText(const AuditLogEntry &entry)
{
    const QString &a = entry.action;
    // An entry without an entity name (a name the writer did not know)
    // reads "a staff member" or "item" in its place.
    const bool aboutStaff = a.startsWith(QLatin1String("staff_"));
    // An empty name counts as missing. "staff_pin_reset" without a name reads "reset a staff
    // member's PIN", while "position_save" lacks the "staff_" prefix and reads: saved position
    // "item".
    const QString name = entry.entityName && !entry.entityName->isEmpty()
                             ? *entry.entityName
                             : (aboutStaff ? QStringLiteral("a staff member") : QStringLiteral("item"));
    // Used for things with a name of their own. The sale and staff sentences take the bare name
    // instead, so a voided sale named 1042 reads "voided sale 1042".
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');

    if (a == QLatin1String("inventory_edit"))
        return {QStringLiteral("✎"), QStringLiteral("edited product ") + quoted, menuStyle::auditSlate};
    if (a == QLatin1String("inventory_archive"))
        return {QStringLiteral("🗑"), QStringLiteral("removed product ") + quoted, theme::accent};
    if (a == QLatin1String("batch_edit"))
        return {QStringLiteral("📦"), QStringLiteral("adjusted stock for ") + quoted, theme::accent};
    if (a == QLatin1String("batch_delete"))
        return {QStringLiteral("📦"), QStringLiteral("deleted a stock batch for ") + quoted, theme::accent};
    if (a == QLatin1String("sale_void"))
        return {QStringLiteral("⚠️"), QStringLiteral("voided sale ") + name, theme::error};
    if (a == QLatin1String("expense_void"))
        return {QStringLiteral("⚠️"), QStringLiteral("voided expense ") + quoted, theme::error};
    if (a == QLatin1String("income_void"))
        return {QStringLiteral("⚠️"), QStringLiteral("voided income ") + quoted, theme::error};
    if (a == QLatin1String("expense_edit"))
        return {QStringLiteral("✎"), QStringLiteral("edited booked expense ") + quoted, theme::accent};
    if (a == QLatin1String("staff_role_change"))
        return {QStringLiteral("👤"), QStringLiteral("changed ") + name + QStringLiteral("'s role"), menuStyle::auditSlate};
    if (a == QLatin1String("staff_status_change"))
        return {QStringLiteral("👤"), QStringLiteral("updated ") + name + QStringLiteral("'s status"),
                menuStyle::auditSlate};
    if (a == QLatin1String("staff_pin_reset"))
        return {QStringLiteral("🔑"), QStringLiteral("reset ") + name + QStringLiteral("'s PIN"), theme::accent};
    if (a == QLatin1String("staff_pin_change"))
        return {QStringLiteral("🔑"), name + QStringLiteral(" changed their own PIN"), menuStyle::auditSlate};
    if (a == QLatin1String("position_save"))
        return {QStringLiteral("🎖️"), QStringLiteral("saved position ") + quoted, menuStyle::auditSlate};
    if (a == QLatin1String("position_delete"))
        return {QStringLiteral("🎖️"), QStringLiteral("deleted position ") + quoted, theme::accent};
    if (a == QLatin1String("product_return") || a == QLatin1String("device_return"))
        return {QStringLiteral("↩️"), QStringLiteral("processed a return for ") + quoted, theme::accent};
    if (a == QLatin1String("product_exchange") || a == QLatin1String("device_exchange"))
        return {QStringLiteral("🔄"), QStringLiteral("processed an exchange for ") + quoted, menuStyle::auditDarkAmber};
    // An action without a branch still gets a row, with its raw name as the sentence, so no entry
    // disappears from the trail.
    return {QStringLiteral("•"), a, menuStyle::auditSlate};
}

QString title(const std::optional<QString> &locationName)
{
    // Only a missing name gives the short title; a name that is present but empty still leaves the
    // dash.
    return locationName ? QStringLiteral("Audit Trail — ") + *locationName : QStringLiteral("Audit Trail");
}

} // namespace auditlog
