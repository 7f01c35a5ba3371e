#include "core/storage/app_database.h"

#include "core/storage/schema.h"
#include "core/storage/sync_state.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QStandardPaths>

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
    return m_db;
}

void AppDatabase::closeConnection() noexcept
{
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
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
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setDatabaseName(m_filePath);
        if (!m_db.open()) {
            const QSqlError error = m_db.lastError();
            throw std::runtime_error(
                (error.databaseText().isEmpty() ? error.text() : error.databaseText()).toStdString());
        }

        // Waits for another writer instead of failing at once, set before
        // any statement that may wait: also another program's create or
        // upgrade of this file, which holds the exclusive lock for well under
        // a second. A recorded sale must survive a power cut, hence FULL.
        // The journal mode cannot change inside a transaction, so it is set
        // before the schema work.
        sql::exec(m_db, QStringLiteral("PRAGMA busy_timeout = 5000"));
        sql::exec(m_db, QStringLiteral("PRAGMA journal_mode = WAL"));
        sql::exec(m_db, QStringLiteral("PRAGMA synchronous = FULL"));

        // The common case, a current file, takes no write lock. Otherwise the
        // version is read again under the exclusive lock: another program may
        // have created or upgraded the file since the first reading, and
        // then there is nothing left to do.
        if (userVersion(m_db) != schema::kVersion) {
            inWriteTransaction(m_db, QStringLiteral("BEGIN EXCLUSIVE"), [this] {
                const int version = userVersion(m_db);
                if (version == 0)
                    schema::onCreate(m_db);
                else if (version > 0 && version < schema::kVersion)
                    schema::onUpgrade(m_db, version);
                // A newer file is opened as it is and labelled current.
                if (version != schema::kVersion)
                    sql::exec(m_db, QStringLiteral("PRAGMA user_version = %1").arg(schema::kVersion));
            });
        }
        if (!schema::pendingIndexesComplete(m_db))
            inWriteTransaction(m_db, QStringLiteral("BEGIN IMMEDIATE"), [this] { schema::createPendingIndexes(m_db); });
        // Connection-local parts, outside the schema and its version: the
        // outbox of service calls and the following of row changes.
        createOutbox(m_db);
        installChangeTracking(m_db, *m_sync);
    } catch (...) {
        closeConnection();
        throw;
    }
    m_open = true;
}

QSqlQuery AppDatabase::exec(const QString &statement, const QVariantList &args)
{
    return sql::exec(db(), statement, args);
}

QSqlQuery AppDatabase::execNamed(const QString &statement, const QVariantMap &args)
{
    return sql::execNamed(db(), statement, args);
}

QList<QJsonObject> AppDatabase::select(const QString &statement, const QVariantList &args)
{
    return sql::select(db(), statement, args);
}

QList<QJsonObject> AppDatabase::selectNamed(const QString &statement, const QVariantMap &args)
{
    return sql::selectNamed(db(), statement, args);
}

std::optional<QJsonObject> AppDatabase::selectOne(const QString &statement, const QVariantList &args)
{
    return sql::selectOne(db(), statement, args);
}

QVariant AppDatabase::scalar(const QString &statement, const QVariantList &args)
{
    return sql::scalar(db(), statement, args);
}

void AppDatabase::insert(const QString &table, const QJsonObject &row)
{
    sql::insert(db(), table, row);
}

void AppDatabase::insertOrReplace(const QString &table, const QJsonObject &row)
{
    sql::insertOrReplace(db(), table, row);
}

void AppDatabase::insertOrIgnore(const QString &table, const QJsonObject &row)
{
    sql::insertOrIgnore(db(), table, row);
}
