/*
 * Gives a piece of work a short-lived SQLite connection under a unique name, and uses the same
 * route to checkpoint the write-ahead log by file path.
 */
#include "core/storage/own_connection.h"

#include "core/storage/sql_query.h"

#include <QAtomicInteger>
#include <QDebug>
#include <QSqlDatabase>

namespace {

// Atomic because workers on several threads may number their connections at once.
QAtomicInteger<quint64> g_ownConnections;

} // namespace

bool onOwnConnection(const QString &filePath, const QString &purpose,
                     const std::function<void(const QSqlDatabase &)> &work, OwnConnection mode)
{
    // Two runs with one purpose still differ: "import" may get import_1, then import_2.
    const QString name = QStringLiteral("tovra_%1_%2").arg(purpose).arg(++g_ownConnections);
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(filePath);
        // Either mode waits up to 5000 ms for a lock before a statement fails as busy.
        db.setConnectOptions(mode == OwnConnection::readOnly
                                 ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                 : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            opened = true;
            work(db);
            db.close();
        }
    }
    // Qt wants no live handle at removal, hence the inner block; work must not keep a copy of db.
    QSqlDatabase::removeDatabase(name);
    return opened;
}

void copyLogIntoFile(const QSqlDatabase &db, const QString &purpose)
{
    try {
        sql::exec(db, QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    } catch (const std::exception &e) {
        qWarning().noquote() << purpose + QStringLiteral(": the write-ahead log was not copied into the file:")
                             << e.what();
    }
}

void copyLogIntoFile(const QString &filePath, const QString &purpose)
{
    onOwnConnection(filePath, purpose, [&purpose](const QSqlDatabase &db) { copyLogIntoFile(db, purpose); });
}
