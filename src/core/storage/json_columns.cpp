/*
 * Turns one column of a row from JSON text into its list or map, in place, with emptyValue
 * choosing the kind.
 */
#include "core/storage/json_columns.h"

#include <QJsonArray>
#include <QJsonDocument>

void decodeJsonColumn(QJsonObject &row, const QString &column, const QJsonValue &emptyValue)
{
    const QJsonValue stored = row.value(column);
    if (stored.isNull() || stored.isUndefined() || (stored.isString() && stored.toString().isEmpty())) {
        // Only the kind of emptyValue counts, not its contents; a missing column is added.
        row.insert(column, emptyValue.isArray() ? QJsonValue(QJsonArray()) : QJsonValue(QJsonObject()));
        return;
    }
    // A column already decoded passes through unchanged.
    if (!stored.isString())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
    if (emptyValue.isArray() && doc.isArray())
        row.insert(column, doc.array());
    else if (emptyValue.isObject() && doc.isObject())
        row.insert(column, doc.object());
}
