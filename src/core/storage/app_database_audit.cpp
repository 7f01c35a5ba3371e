/*
 * Keeps two lists per business in the local database, the audit trail and the notifications. An
 * audit entry is inserted here and then handed to the background push for the service, while
 * notifications are written with no push from this code. Both lists are read newest first up to a
 * fixed limit, so older rows stay stored but are not returned.
 */
#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/sql_query.h"
#include "shared/models/app_notification.h"
#include "shared/models/audit_log_entry.h"
#include "core/storage/background.h"
#include "shared/utils/helpers.h"

// Prefers the client set on this database and falls back to the shared instance, so calls made
// through it follow whichever client was set.
ApiClient &AppDatabase::api()
{
    return m_api ? *m_api : ApiClient::instance();
}

// An absent location or entity name is stored as NULL, not as empty text.
void AppDatabase::addAuditLog(const QString &action, const QString &actorId, const QString &actorName,
                              const QString &bizId, const QString &detail, const QString &entityType,
                              const std::optional<QString> &entityName, const std::optional<QString> &locationId)
{
    AuditLogEntry entry;
    entry.id = generateId();
    entry.bizId = bizId;
    entry.locationId = locationId;
    entry.actorId = actorId;
    entry.actorName = actorName;
    entry.action = action;
    entry.entityType = entityType;
    entry.entityName = entityName;
    entry.detail = detail;
    entry.createdAt = nowLocal();

    // A plain insert: an id clash is an error, never a silent overwrite.
    exec(QStringLiteral("INSERT INTO audit_log (id, biz_id, location_id, actor_id, actor_name, action, entity_type, "
                        "entity_name, detail, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {entry.id, entry.bizId, locationId ? QVariant(*locationId) : QVariant(), entry.actorId, entry.actorName,
          entry.action, entry.entityType, entityName ? QVariant(*entityName) : QVariant(), detail,
          entry.createdAt.toIso()});

    // The row is inserted before this, since the push refers to it by table and id. The lambda
    // holds its own copy of the entry, so building the payload does not depend on this local.
    background::pushRecord(*this, QStringLiteral("audit_log"), entry.id, [entry] { return auditLogPushPayload(entry); },
                           &ApiClient::pushAuditLog);
}

QList<AuditLogEntry> AppDatabase::getAuditLog(const QString &bizId)
{
    return sql::records<AuditLogEntry>(
        query(QStringLiteral("SELECT * FROM audit_log WHERE biz_id = ? ORDER BY created_at DESC LIMIT 500"), {bizId}));
}

void AppDatabase::addNotification(const AppNotification &notification)
{
    // Ignore on conflict: the expiry check writes the same ids again and must
    // neither duplicate a notification nor mark a read one unread.
    insertOrIgnore(QStringLiteral("notifications"), notification.toJson());
}

QList<AppNotification> AppDatabase::getNotifications(const QString &bizId)
{
    // Read and unread rows share the limit: an unread notification behind 50 newer ones is not
    // returned.
    return sql::records<AppNotification>(
        query(QStringLiteral("SELECT * FROM notifications WHERE biz_id = ? ORDER BY created_at DESC LIMIT 50"), {bizId}));
}

void AppDatabase::markAllNotifsRead(const QString &bizId)
{
    // Covers every row of the business, also those past the 50 that getNotifications returns.
    exec(QStringLiteral("UPDATE notifications SET read = 1 WHERE biz_id = ?"), {bizId});
}
