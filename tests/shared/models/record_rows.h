#pragma once

#include <QJsonObject>
#include <QStringList>

// A record row for reader tables: a base row with some keys replaced or added
// and some taken out.
inline QJsonObject changedRow(QJsonObject row, const QJsonObject &set, const QStringList &removed = {})
{
    for (auto it = set.begin(); it != set.end(); ++it)
        row.insert(it.key(), it.value());
    for (const QString &key : removed)
        row.remove(key);
    return row;
}
