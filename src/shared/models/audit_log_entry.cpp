/*
 * Turns audit log entries into JSON and back. Both reading entry points end in fromFields, since
 * fromJson passes its object on as a field source, so one set of key names and defaults covers
 * every source. toJson writes only key names that fromFields accepts, so a written entry can be
 * read again.
 */
#include "shared/models/audit_log_entry.h"

#include "shared/models/json_read.h"

using namespace jsonread;

AuditLogEntry AuditLogEntry::fromFields(const jsonread::FieldSource &src)
{
    AuditLogEntry e;
    e.id = requireString(src, {"id"});
    e.bizId = string(src, {"biz_id", "bizId"});
    e.locationId = optString(src, {"location_id", "location", "locationId"});
    e.actorId = string(src, {"actor_id", "actorId"});
    // The fallback repeats the default of the struct's actorName, so an entry built in code and
    // one read without a name both show "Unknown".
    e.actorName = string(src, {"actor_name", "actorName"}, QStringLiteral("Unknown"));
    e.action = requireString(src, {"action"});
    e.entityType = string(src, {"entity_type", "entityType"});
    e.entityName = optString(src, {"entity_name", "entityName"});
    e.detail = optString(src, {"detail"});
    e.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return e;
}

AuditLogEntry AuditLogEntry::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject AuditLogEntry::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"location_id", jsonwrite::optString(locationId)},
        {"actor_id", actorId},
        {"actor_name", actorName},
        {"action", action},
        {"entity_type", entityType},
        {"entity_name", jsonwrite::optString(entityName)},
        {"detail", jsonwrite::optString(detail)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}
