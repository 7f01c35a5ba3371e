/*
 * Turns a branch or warehouse record into a Location and back into JSON. fromJson hands its object
 * to fromFields, so both ways in follow one set of rules. toJson writes only snake_case keys, and
 * fromFields accepts each of them.
 */
#include "shared/models/location.h"

#include "shared/models/json_read.h"

Location Location::fromFields(const jsonread::FieldSource &src)
{
    Location l;
    l.id = jsonread::requireString(src, {"id"});
    l.bizId = jsonread::string(src, {"biz_id", "bizId"});
    l.name = jsonread::requireString(src, {"name"});
    l.address = jsonread::optString(src, {"address"});
    l.phone = jsonread::optString(src, {"phone"});
    // The text is not checked against the two known values, so an unfamiliar type is kept and
    // written back by toJson unchanged. The fallback is used when the record names no type.
    l.type = jsonread::string(src, {"type"}, typeBranch);
    l.isDefault = jsonread::flag(src, {"is_default"}, false);
    l.isActive = jsonread::flag(src, {"is_active"}, true);
    l.createdAt = jsonread::requireDateTime(src, {"created_at", "createdAt"});
    l.updatedAt = jsonread::requireDateTime(src, {"updated_at", "updatedAt"});
    return l;
}

Location Location::fromJson(const QJsonObject &json)
{
    return fromFields(json);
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
