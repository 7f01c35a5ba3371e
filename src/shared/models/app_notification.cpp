/*
 * Converts an in-app notification to and from JSON; fromJson passes its object to fromFields,
 * which does the reading for any field source.
 */
#include "shared/models/app_notification.h"

#include "shared/models/json_read.h"

using namespace jsonread;

AppNotification AppNotification::fromFields(const jsonread::FieldSource &src)
{
    AppNotification n;
    n.id = requireString(src, {"id"});
    n.bizId = string(src, {"biz_id", "bizId"});
    n.title = requireString(src, {"title"});
    n.body = requireString(src, {"body"});
    // Only the row's integer 1 marks it read; a boolean is not a stored form.
    n.read = flagIntOnly(src, {"read"});
    n.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return n;
}

AppNotification AppNotification::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

// Writes the snake-case spelling of each name, which fromFields accepts beside the camel-case one,
// so the result can be read back.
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
