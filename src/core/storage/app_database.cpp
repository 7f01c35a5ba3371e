#include "core/storage/app_database.h"

#include "core/storage/schema.h"
#include "core/storage/sql_query.h"
#include "core/storage/sync_state.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("tovra-store-%1").arg(++counter);
}

int userVersion(const QSqlDatabase &db)
{
    return sql::scalar(db, QStringLiteral("PRAGMA user_version")).toInt();
}

// Runs `work` in a transaction begun by `begin`: committed when it returns,
// rolled back as a whole when it throws.
void inWriteTransaction(const QSqlDatabase &db, const QString &begin, const std::function<void()> &work)
{
    sql::exec(db, begin);
    try {
        work();
        sql::exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            sql::exec(db, QStringLiteral("ROLLBACK"));
        } catch (...) {
            // Closing the connection discards the transaction anyway.
        }
        throw;
    }
}

} // namespace

// The open file: its connection, the statements prepared on it and the
// thread that opened it.
struct AppDatabase::Connection
{
    explicit Connection(const QSqlDatabase &connection)
        : db(connection), statements(connection), thread(QThread::currentThread())
    {
    }

    QSqlDatabase db;
    sql::StatementCache statements;
    QThread *thread;
};

AppDatabase &AppDatabase::instance()
{
    // Never destroyed: the connection stays open until the process ends, and
    // nothing runs after the Qt SQL registry has gone away.
    static AppDatabase *store = [] {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        return new AppDatabase(dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("tovra.db")));
    }();
    return *store;
}

AppDatabase::AppDatabase(const QString &filePath)
    : m_filePath(filePath), m_connectionName(nextConnectionName()), m_sync(std::make_shared<SyncState>())
{
}

AppDatabase::~AppDatabase()
{
    // Background work queued for this store but not started is dropped.
    m_sync->context.reset();
    closeConnection();
}

QSqlDatabase AppDatabase::db()
{
    if (!m_open)
        open();
    if (Q_UNLIKELY(m_connection->thread != QThread::currentThread())) {
        Q_ASSERT_X(false, "AppDatabase::db", "the store is used on a thread that did not open it");
        throw std::logic_error("the store is used on a thread that did not open it");
    }
    return m_connection->db;
}

void AppDatabase::catchUpUnseenChanges() const
{
    if (m_open && m_connection)
        m_sync->noteTotalChanges(totalRowChanges(m_connection->db));
}

int AppDatabase::cachedStatements() const
{
    return m_connection ? m_connection->statements.size() : 0;
}

void AppDatabase::closeConnection() noexcept
{
    if (m_connection) {
        // Prepared statements go before their connection does.
        m_connection->statements.clear();
        if (m_connection->db.isValid())
            m_connection->db.close();
        m_connection.reset();
    }
    m_open = false;
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void AppDatabase::open()
{
    if (m_filePath.isEmpty())
        throw std::runtime_error("no application data directory for the database");
    const QDir dir = QFileInfo(m_filePath).absoluteDir();
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath()))
        throw std::runtime_error(("cannot create the directory " + dir.absolutePath()).toStdString());

    try {
        m_connection = std::make_unique<Connection>(
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName));
        QSqlDatabase &db = m_connection->db;
        db.setDatabaseName(m_filePath);
        if (!db.open()) {
            const QSqlError error = db.lastError();
            throw std::runtime_error(
                (error.databaseText().isEmpty() ? error.text() : error.databaseText()).toStdString());
        }

        // Waits for another writer instead of failing at once, set before
        // any statement that may wait: also another program's create or
        // upgrade of this file, which holds the exclusive lock for well under
        // a second. A recorded sale must survive a power cut, hence FULL.
        // The journal mode cannot change inside a transaction, so it is set
        // before the schema work.
        sql::exec(db, QStringLiteral("PRAGMA busy_timeout = 5000"));
        sql::exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
        sql::exec(db, QStringLiteral("PRAGMA synchronous = FULL"));

        // The common case, a current file, takes no write lock. Otherwise the
        // version is read again under the exclusive lock: another program may
        // have created or upgraded the file since the first reading, and
        // then there is nothing left to do.
        if (userVersion(db) != schema::kVersion) {
            inWriteTransaction(db, QStringLiteral("BEGIN EXCLUSIVE"), [&db] {
                const int version = userVersion(db);
                if (version == 0)
                    schema::onCreate(db);
                else if (version > 0 && version < schema::kVersion)
                    schema::onUpgrade(db, version);
                // A newer file is opened as it is and labelled current.
                if (version != schema::kVersion)
                    sql::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(schema::kVersion));
            });
        }
        if (!schema::pendingIndexesComplete(db))
            inWriteTransaction(db, QStringLiteral("BEGIN IMMEDIATE"), [&db] { schema::createPendingIndexes(db); });
        // Connection-local parts, outside the schema and its version: the
        // outbox of service calls and the following of row changes.
        createOutbox(db);
        installChangeTracking(db, *m_sync);
    } catch (...) {
        closeConnection();
        throw;
    }
    m_open = true;
}

void AppDatabase::exec(const QString &statement, const QVariantList &args)
{
    db();
    m_connection->statements.write(statement, args);
}

void AppDatabase::execNamed(const QString &statement, const QVariantMap &args)
{
    db();
    m_connection->statements.execNamed(statement, args);
}

sql::Statement AppDatabase::query(const QString &statement, const QVariantList &args)
{
    db();
    return m_connection->statements.exec(statement, args);
}

sql::RawRows AppDatabase::rows(const QString &statement, const QVariantList &args)
{
    db();
    return m_connection->statements.rows(statement, args);
}

QList<QJsonObject> AppDatabase::select(const QString &statement, const QVariantList &args)
{
    sql::Statement rows = query(statement, args);
    QList<QJsonObject> result;
    while (rows.next())
        result.append(sql::currentRow(rows.query()));
    return result;
}

QList<QJsonObject> AppDatabase::selectNamed(const QString &statement, const QVariantMap &args)
{
    db();
    sql::Statement rows = m_connection->statements.execNamed(statement, args);
    QList<QJsonObject> result;
    while (rows.next())
        result.append(sql::currentRow(rows.query()));
    return result;
}

std::optional<QJsonObject> AppDatabase::selectOne(const QString &statement, const QVariantList &args)
{
    sql::Statement rows = query(statement, args);
    if (!rows.next())
        return std::nullopt;
    return sql::currentRow(rows.query());
}

QVariant AppDatabase::scalar(const QString &statement, const QVariantList &args)
{
    sql::Statement rows = query(statement, args);
    if (!rows.next())
        return QVariant();
    return rows.query().value(0);
}

void AppDatabase::insert(const QString &table, const QJsonObject &row)
{
    exec(sql::insertStatement("INSERT", table, row), sql::insertValues(row));
}

void AppDatabase::insertOrReplace(const QString &table, const QJsonObject &row)
{
    exec(sql::insertStatement("INSERT OR REPLACE", table, row), sql::insertValues(row));
}

void AppDatabase::insertOrIgnore(const QString &table, const QJsonObject &row)
{
    exec(sql::insertStatement("INSERT OR IGNORE", table, row), sql::insertValues(row));
}
