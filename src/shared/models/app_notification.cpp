#include "shared/models/app_notification.h"

#include "shared/models/json_read.h"

using namespace jsonread;

AppNotification AppNotification::fromJson(const QJsonObject &json)
{
    AppNotification n;
    n.id = requireString(json, {"id"});
    n.bizId = string(json, {"biz_id", "bizId"});
    n.title = requireString(json, {"title"});
    n.body = requireString(json, {"body"});
    // Only the row's integer 1 marks it read; a boolean is not a stored form.
    n.read = flagIntOnly(json, {"read"});
    n.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    return n;
}

QJsonObject AppNotification::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"title", title},
        {"body", body},
        {"read", jsonwrite::flag(read)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}
