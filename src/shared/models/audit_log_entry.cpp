#include "shared/models/audit_log_entry.h"

#include "shared/models/json_read.h"

using namespace jsonread;

AuditLogEntry AuditLogEntry::fromJson(const QJsonObject &json)
{
    AuditLogEntry e;
    e.id = requireString(json, {"id"});
    e.bizId = string(json, {"biz_id", "bizId"});
    e.locationId = optString(json, {"location_id", "location", "locationId"});
    e.actorId = string(json, {"actor_id", "actorId"});
    e.actorName = string(json, {"actor_name", "actorName"}, QStringLiteral("Unknown"));
    e.action = requireString(json, {"action"});
    e.entityType = string(json, {"entity_type", "entityType"});
    e.entityName = optString(json, {"entity_name", "entityName"});
    e.detail = optString(json, {"detail"});
    e.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    return e;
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
