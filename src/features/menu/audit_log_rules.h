#pragma once

// The rules of the audit trail: who may read it, the filter chips, and the
// glyph, sentence and colour of each entry.

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

struct AppUser;
struct AuditLogEntry;

struct AuditFilter
{
    QString key;
    QString caption;
};

struct AuditRowText
{
    QString glyph;
    QString sentence; // follows the actor's name
    QRgb color = 0;

    friend bool operator==(const AuditRowText &, const AuditRowText &) = default;
};

namespace auditlog {

// The chips, in order; the first ("all") is the starting filter.
const QList<AuditFilter> &filters();

// Whether the entry's action passes the filter `key` (an unknown key
// passes nothing).
bool passes(const QString &filterKey, const QString &action);

// The owner, or a user holding "view_audit_log".
bool canView(const std::optional<AppUser> &user);

// The entries of `locationId` (all when none; then entries without a
// location are kept too) that pass the filter, in their order.
QList<AuditLogEntry> visibleEntries(const QList<AuditLogEntry> &entries, const std::optional<QString> &locationId,
                                    const QString &filterKey);

// The glyph, the sentence after the actor's name and its colour.
AuditRowText rowText(const AuditLogEntry &entry);

// The page title: "Audit Trail — <location name>" or "Audit Trail".
QString title(const std::optional<QString> &locationName);

} // namespace auditlog
