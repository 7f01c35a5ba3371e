#pragma once

#include "core/storage/app_database.h"
#include "core/storage/sql_query.h"

#include <QJsonObject>
#include <QVariant>

#include <functional>

// The store's statements for storage code that is not a member of
// AppDatabase (background work, helpers local to an area file). Only code of
// core/storage includes this header; screens go through AppDatabase's
// operations.
class StoreSql
{
public:
    explicit StoreSql(AppDatabase &database) : m_database(database) {}

    AppDatabase &database() const { return m_database; }

    void exec(const QString &statement, const QVariantList &args = {}) { m_database.exec(statement, args); }
    void execNamed(const QString &statement, const QVariantMap &args) { m_database.execNamed(statement, args); }
    QList<QJsonObject> select(const QString &statement, const QVariantList &args = {})
    {
        return m_database.select(statement, args);
    }
    QList<QJsonObject> selectNamed(const QString &statement, const QVariantMap &args)
    {
        return m_database.selectNamed(statement, args);
    }
    std::optional<QJsonObject> selectOne(const QString &statement, const QVariantList &args = {})
    {
        return m_database.selectOne(statement, args);
    }
    QVariant scalar(const QString &statement, const QVariantList &args = {})
    {
        return m_database.scalar(statement, args);
    }
    void insert(const QString &table, const QJsonObject &row) { m_database.insert(table, row); }
    void insertOrReplace(const QString &table, const QJsonObject &row) { m_database.insertOrReplace(table, row); }
    void insertOrIgnore(const QString &table, const QJsonObject &row) { m_database.insertOrIgnore(table, row); }
    sql::Statement query(const QString &statement, const QVariantList &args = {})
    {
        return m_database.query(statement, args);
    }
    sql::RawRows rows(const QString &statement, const QVariantList &args = {})
    {
        return m_database.rows(statement, args);
    }
    // The store's own connection (opened on first use).
    QSqlDatabase connection() { return m_database.db(); }

protected:
    AppDatabase &m_database;
};

// Runs `write`, outside any transaction, with the connection's commits not
// waiting for the disk (synchronous=NORMAL: the file stays whole, a power
// cut may take only the last commits), then sets the level back: for writes
// that are cheap to lose, such as the time of a pull or the marks of rows
// the service took (lost, they only have the row sent again). Nor does such
// a commit copy the write-ahead log into the file once the log has grown
// (SQLite's checkpoint, which waits for the disk twice): the copy goes to a
// worker. Inside a transaction nothing of this can change: `write` then
// runs as it is.
void withRelaxedFlush(AppDatabase &database, const std::function<void()> &write);
