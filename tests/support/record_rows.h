#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QString>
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

// A time written in the system's ISO form; the text is the test's own, so it
// always parses.
inline DateTime at(const char *text)
{
    return *DateTime::parse(QString::fromLatin1(text));
}

// Fixes nowLocal() at `now` until setClockForTesting(nullptr).
inline void fixClock(const DateTime &now)
{
    setClockForTesting([now] { return now; });
}
