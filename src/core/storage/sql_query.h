#pragma once

#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// Small helpers for running statements on a connection. Every value is bound,
// never spliced into the text; every failure throws std::runtime_error with
// SQLite's own message, so a store operation fails with the database error.
namespace sql {

// Positional ("?") values, in order. An invalid or null QVariant binds NULL.
QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantList &args = {});
// Named (":name") values; a key may be written with or without the colon.
QSqlQuery execNamed(const QSqlDatabase &db, const QString &statement, const QVariantMap &args);

// The current row of a query as column name -> value (SQL NULL -> JSON null,
// integers stay whole numbers, text stays text).
QJsonObject currentRow(const QSqlQuery &query);
// Every remaining row of an executed query.
QList<QJsonObject> rows(QSqlQuery &query);

QList<QJsonObject> select(const QSqlDatabase &db, const QString &statement, const QVariantList &args = {});
QList<QJsonObject> selectNamed(const QSqlDatabase &db, const QString &statement, const QVariantMap &args);
// The first row, or nothing when the statement returns none.
std::optional<QJsonObject> selectOne(const QSqlDatabase &db, const QString &statement,
                                     const QVariantList &args = {});
// The first column of the first row; an invalid QVariant when there is no row.
QVariant scalar(const QSqlDatabase &db, const QString &statement, const QVariantList &args = {});

// The value a JSON value is stored as: null -> NULL, whole numbers -> integer,
// other numbers -> real, flags -> 1/0, lists and maps -> compact JSON text.
QVariant toSqlValue(const QJsonValue &value);

// "INSERT OR REPLACE" / "INSERT OR IGNORE" of a row map. The keys are column
// names chosen by our own code (checked to be plain identifiers); the values
// are bound. Columns left out take their defaults, so a replaced row that
// does not name `synced` is pending again.
// A plain "INSERT": a row whose id is taken is the database's error, never a
// silent overwrite of money or history already recorded.
void insert(const QSqlDatabase &db, const QString &table, const QJsonObject &row);
void insertOrReplace(const QSqlDatabase &db, const QString &table, const QJsonObject &row);
void insertOrIgnore(const QSqlDatabase &db, const QString &table, const QJsonObject &row);

// Every row read as a record (Record::fromJson); a row that cannot be read
// fails the whole read with its ReadError.
template <typename Record>
QList<Record> records(const QList<QJsonObject> &rows)
{
    QList<Record> out;
    out.reserve(rows.size());
    for (const QJsonObject &row : rows)
        out << Record::fromJson(row);
    return out;
}

// True for a plain SQL identifier (letters, digits, underscore; no leading digit).
bool isIdentifier(const QString &name);

} // namespace sql
