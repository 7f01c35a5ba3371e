/*
 * Works out which fields differ between two JSON objects and lays them over a third. A patch holds
 * new values only, with null for a cleared field, so a key it lacks leaves the stored object as it
 * was.
 */
#include "shared/models/field_patch.h"

FieldPatch FieldPatch::between(const QJsonObject &opened, const QJsonObject &edited)
{
    QJsonObject changed;
    for (auto it = edited.constBegin(); it != edited.constEnd(); ++it) {
        // A key missing from opened reads as undefined, which differs even from null, so a key new
        // in edited enters the patch whatever its value.
        if (opened.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    for (auto it = opened.constBegin(); it != opened.constEnd(); ++it) {
        if (!edited.contains(it.key()) && !it.value().isNull())
            changed.insert(it.key(), QJsonValue());
    }
    return FieldPatch(std::move(changed));
}

FieldPatch FieldPatch::whole(const QJsonObject &edited)
{
    return FieldPatch(edited);
}

FieldPatch FieldPatch::only(Keys keys) const
{
    QJsonObject kept;
    for (const char *key : keys) {
        const QString name = QLatin1String(key);
        const auto it = m_fields.constFind(name);
        // A key the patch lacks is skipped; adding it as null would clear the stored value.
        if (it != m_fields.constEnd())
            kept.insert(name, it.value());
    }
    return FieldPatch(std::move(kept));
}

FieldPatch FieldPatch::without(Keys keys) const
{
    QJsonObject kept = m_fields;
    for (const char *key : keys)
        kept.remove(QLatin1String(key));
    return FieldPatch(std::move(kept));
}

QJsonObject FieldPatch::over(QJsonObject stored) const
{
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it)
        stored.insert(it.key(), it.value());
    return stored;
}
