#pragma once

#include <QJsonObject>
#include <QString>

// Lists and maps are kept in a row as JSON text. Before a record's reader
// sees the row, the store turns such a column back into its list (or map):
// NULL or empty text reads as `emptyValue`; text that is not JSON of that
// kind is left as it is, so the reader fails with the column's name.
void decodeJsonColumn(QJsonObject &row, const QString &column, const QJsonValue &emptyValue);
inline QJsonObject withJsonList(QJsonObject row, const QString &column)
{
    decodeJsonColumn(row, column, QJsonValue(QJsonValue::Array));
    return row;
}
inline QJsonObject withJsonMap(QJsonObject row, const QString &column)
{
    decodeJsonColumn(row, column, QJsonValue(QJsonValue::Object));
    return row;
}
