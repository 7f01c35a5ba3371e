#include "shared/models/location.h"

#include "shared/models/json_read.h"

Location Location::fromJson(const QJsonObject &json)
{
    Location l;
    l.id = jsonread::requireString(json, {"id"});
    l.bizId = jsonread::string(json, {"biz_id", "bizId"});
    l.name = jsonread::requireString(json, {"name"});
    l.address = jsonread::optString(json, {"address"});
    l.phone = jsonread::optString(json, {"phone"});
    l.type = jsonread::string(json, {"type"}, typeBranch);
    l.isDefault = jsonread::flag(json, {"is_default"}, false);
    l.isActive = jsonread::flag(json, {"is_active"}, true);
    l.createdAt = jsonread::requireDateTime(json, {"created_at", "createdAt"});
    l.updatedAt = jsonread::requireDateTime(json, {"updated_at", "updatedAt"});
    return l;
}

QJsonObject Location::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("biz_id"), bizId},
        {QStringLiteral("name"), name},
        {QStringLiteral("address"), jsonwrite::optString(address)},
        {QStringLiteral("phone"), jsonwrite::optString(phone)},
        {QStringLiteral("type"), type},
        {QStringLiteral("is_default"), jsonwrite::flag(isDefault)},
        {QStringLiteral("is_active"), jsonwrite::flag(isActive)},
        {QStringLiteral("created_at"), jsonwrite::dateTime(createdAt)},
        {QStringLiteral("updated_at"), jsonwrite::dateTime(updatedAt)},
    };
}
