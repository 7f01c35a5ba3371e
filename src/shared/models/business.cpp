/*
 * Converts the business settings between JSON and the struct and makes changed copies of them.
 * fromJson goes through fromFields, which leaves the stock-field map to parseStockFieldConfig.
 * toJson writes that map as compact JSON text, a form the same parser accepts, so the value
 * survives being stored and read back.
 */
#include "shared/models/business.h"

#include "shared/models/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>

Business Business::fromFields(const jsonread::FieldSource &src)
{
    Business b;
    b.id = jsonread::requireString(src, {"id"});
    b.name = jsonread::requireString(src, {"name"});
    b.type = jsonread::requireString(src, {"type"});
    b.modules = jsonread::stringList(src, {"modules"});
    b.ownerUserId = jsonread::string(src, {"owner_user_id", "ownerUserId"});
    b.address = jsonread::optString(src, {"address"});
    b.vatEnabled = jsonread::flag(src, {"vat_enabled"}, false);
    // The fallback rate is the struct's own default, 7.5 percent; the two must change together.
    b.vatRate = jsonread::number(src, {"vat_rate"}, 7.5);
    b.stockFieldConfig = parseStockFieldConfig(jsonread::pick(src, {"stock_field_config"}));
    b.allowPriceOverride = jsonread::flag(src, {"allow_price_override"}, false);
    b.createdAt = jsonread::requireDateTime(src, {"created_at", "createdAt"});
    b.updatedAt = jsonread::requireDateTime(src, {"updated_at", "updatedAt"});
    return b;
}

Business Business::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject Business::toJson() const
{
    QJsonObject config;
    for (auto it = stockFieldConfig.cbegin(); it != stockFieldConfig.cend(); ++it)
        config.insert(it.key(), it.value());
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), type},
        {QStringLiteral("modules"), QJsonArray::fromStringList(modules)},
        {QStringLiteral("owner_user_id"), ownerUserId},
        {QStringLiteral("address"), jsonwrite::optString(address)},
        {QStringLiteral("vat_enabled"), jsonwrite::flag(vatEnabled)},
        {QStringLiteral("vat_rate"), vatRate},
        {QStringLiteral("stock_field_config"),
         QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))},
        {QStringLiteral("allow_price_override"), jsonwrite::flag(allowPriceOverride)},
        {QStringLiteral("created_at"), jsonwrite::dateTime(createdAt)},
        {QStringLiteral("updated_at"), jsonwrite::dateTime(updatedAt)},
    };
}

QMap<QString, bool> Business::parseStockFieldConfig(const QJsonValue &raw)
{
    // The reader looks a value up by key, so the bare value is wrapped in an object with one entry
    // and read from there under the same name.
    const QJsonObject holder{{QStringLiteral("stock_field_config"), raw}};
    const QJsonObject entries = jsonread::objectOrJsonText(holder, {"stock_field_config"});
    QMap<QString, bool> config;
    // Text such as "true" or the number 1 counts as off, but its key still enters the map.
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        config.insert(it.key(), it.value().isBool() && it.value().toBool());
    return config;
}

Business Business::copyWith(const Changes &c) const
{
    Business b = *this;
    if (c.address)
        b.address = c.address;
    // Each test asks whether a value was given, not what it is: a given false switches the setting
    // off, and a given empty module list replaces the old one.
    if (c.allowPriceOverride)
        b.allowPriceOverride = *c.allowPriceOverride;
    if (c.modules)
        b.modules = *c.modules;
    if (c.stockFieldConfig)
        b.stockFieldConfig = *c.stockFieldConfig;
    if (c.vatEnabled)
        b.vatEnabled = *c.vatEnabled;
    if (c.vatRate)
        b.vatRate = *c.vatRate;
    // The stamp is set even when no change was given, while createdAt keeps the copied value.
    b.updatedAt = nowLocal();
    return b;
}
