#pragma once

#include "core/storage/sql_query.h"
#include "core/storage/sync_result.h"
#include "core/storage/transaction.h"
#include "shared/models/app_notification.h"
#include "shared/models/audit_log_entry.h"

#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The local store: every record of the business on this computer lives in
// one SQLite file, reached only through this class. Operations are
// synchronous calls on the caller's thread (the interface thread); each area
// of operations is implemented in its own source file (app_database_<area>.cpp).
class ApiClient;

class AppDatabase
{
public:
    // ---------------------------------------------------------------------
    // File and transactions (app_database.cpp)
    // ---------------------------------------------------------------------

    // The process-wide store: "tovra.db" in the per-user application data
    // directory. Made on first access; its file opens on the first db().
    static AppDatabase &instance();

    // A store on a file of its own (tests, tools). Each instance has its own
    // connection.
    explicit AppDatabase(const QString &filePath);
    ~AppDatabase();
    AppDatabase(const AppDatabase &) = delete;
    AppDatabase &operator=(const AppDatabase &) = delete;

    const QString &filePath() const { return m_filePath; }

    // The open connection. The first call opens the file, creating or
    // upgrading its schema to the current version in one exclusive
    // transaction; a failed open leaves the store closed and throws, and the
    // next call tries again.
    QSqlDatabase db();
    bool isOpen() const { return m_open; }

    // Statements on db() with bound values (see sql_query.h); each throws
    // std::runtime_error with SQLite's message on failure.
    QSqlQuery exec(const QString &statement, const QVariantList &args = {});
    QSqlQuery execNamed(const QString &statement, const QVariantMap &args);
    QList<QJsonObject> select(const QString &statement, const QVariantList &args = {});
    QList<QJsonObject> selectNamed(const QString &statement, const QVariantMap &args);
    std::optional<QJsonObject> selectOne(const QString &statement, const QVariantList &args = {});
    QVariant scalar(const QString &statement, const QVariantList &args = {});
    void insertOrReplace(const QString &table, const QJsonObject &row);
    void insertOrIgnore(const QString &table, const QJsonObject &row);

    // Work that must wait until the data it depends on is committed (server
    // calls): with a Transaction open it runs after the outermost commit and
    // is dropped when the innermost open one rolls back, as
    // Transaction::afterCommit; with none open it runs at once. Like
    // afterCommit callbacks it must not throw (a throw is logged).
    void runAfterCommit(std::function<void()> callback);

    // The service client that background pushes use: the process-wide one
    // unless another was set (tests point it at their fake service).
    ApiClient &api();
    void setApiClient(ApiClient *client) { m_api = client; }

    // ---------------------------------------------------------------------
    // Audit log and notifications (app_database_audit.cpp)
    // ---------------------------------------------------------------------

    // Writes one audit entry (id and time made here) and pushes it in the
    // background; returns after the local insert. Call it inside the
    // transaction of the change it records.
    void addAuditLog(const QString &action, const QString &actorId, const QString &actorName, const QString &bizId,
                     const QString &detail, const QString &entityType,
                     const std::optional<QString> &entityName = std::nullopt,
                     const std::optional<QString> &locationId = std::nullopt);
    // The newest 500 entries of the business, newest first.
    QList<AuditLogEntry> getAuditLog(const QString &bizId);
    // Kept local; a second notification with the same id changes nothing.
    void addNotification(const AppNotification &notification);
    // The newest 50, newest first.
    QList<AppNotification> getNotifications(const QString &bizId);
    void markAllNotifsRead(const QString &bizId);

    // ---------------------------------------------------------------------
    // Sync bookkeeping (app_database_sync.cpp)
    // ---------------------------------------------------------------------

    // The tables whose rows carry a `synced` push state.
    static const QStringList &syncedTables();

    // The success step of every push: sets `synced` = 1 on the row `id` of
    // `table` and records the time in the device setting "last_sync_at"
    // (also when no row matched). `table` must be one of syncedTables();
    // any other name is refused with std::invalid_argument.
    void markSynced(const QString &table, const QString &id);

    // Rows of the business still waiting to be pushed, over the tables the
    // retry queue reads. Batches and device units count through their item,
    // customer payments and credits through their customer.
    int getPendingSyncCount(const QString &bizId);

private:
    friend class Transaction;

    void open();
    void closeConnection() noexcept;

    ApiClient *m_api = nullptr;
    QString m_filePath;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_open = false;

    // Open Transaction objects (0 = none) and the callbacks waiting for the
    // outermost commit, each tagged with the depth it now belongs to.
    int m_txDepth = 0;
    std::vector<std::pair<int, std::function<void()>>> m_afterCommit;
};

// ---------------------------------------------------------------------------
// Failure lines of the retry queue (app_database_sync.cpp)
// ---------------------------------------------------------------------------

// The error text of a failed push: for a server failure with a reply, the
// status and the reply's body ("400 {detail: Invalid}"); without a reply, the
// client's message or else the name of the kind of failure; any other error,
// its own text.
QString describeSyncError(const std::exception &error);

// expense "Fuel": <error>   (an absent name is written as null)
QString syncFailureLine(const QString &label, const std::optional<QString> &name, const QString &errorText);
// batch (item <id>): <error>
QString syncItemFailureLine(const QString &label, const QString &itemId, const QString &errorText);
// payment of 5000.0: <error>
QString syncAmountFailureLine(const QString &label, double amount, const QString &errorText);
// activity log entry: <error>
QString syncAuditFailureLine(const QString &errorText);
