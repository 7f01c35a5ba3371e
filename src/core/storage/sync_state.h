#pragma once

// What one store keeps in memory about its background work: the change
// generations of the rows that a push is waiting on, the pushes queued per
// row, and the state of the outbox sender. Private to the storage layer.

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

class QSqlDatabase;

namespace background {
struct PushJob;
}

// Tells those who wait that a piece of background work has ended (a run of
// the outbox with the number of calls it sent, an awaited push).
class Notifier : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void finished(int count);
};

struct SyncState
{
    SyncState();
    ~SyncState();
    SyncState(const SyncState &) = delete;
    SyncState &operator=(const SyncState &) = delete;

    // --- rows watched by a push ---
    struct Row
    {
        quint64 generation = 0; // changes whenever the row is written
        int watchers = 0;       // pushes that captured a generation of it
        bool sending = false;   // a push of the row is on its way
        int starting = 0;       // pushes of the row committed whose start is queued
        int following = 0;      // pushes of the row waiting among another row's followers
        std::deque<std::shared_ptr<background::PushJob>> waiting; // later pushes, in order
        // Pushes of other rows that go only once the service has this one
        // (background::PushOptions::after): started again when no push of
        // it is on its way any more.
        std::vector<std::shared_ptr<background::PushJob>> followers;
    };
    static QString keyOf(const QString &table, const QString &id) { return table + QChar(0x1f) + id; }

    // Called for every write of a row of a pushed table (by the connection's
    // triggers); only rows that a push watches are followed.
    void rowChanged(const QString &key);

    QHash<QString, Row> rows;
    quint64 counter = 0;
    // Set while a push marks its rows synced: that write is no change.
    bool marking = false;
    // Set while a take lowers a stock batch: no change for the batch's
    // push either, which carries what the batch received (the take goes
    // as a call of its own).
    bool lowering = false;
    // Pushes the service took whose rows are marked synced together at the
    // next turn of the event loop; the list belongs to that queued call.
    std::weak_ptr<std::vector<std::shared_ptr<background::PushJob>>> answered;
    // Pushes registered inside the open outermost transaction, per row, so
    // that a later one of the same row replaces the earlier ones.
    QHash<QString, QList<std::weak_ptr<background::PushJob>>> openPushes;
    // Pushes whose request is on its way (at most
    // background::kMostPushesSending), and those whose row is free waiting
    // for their turn, in the order their turns came.
    int pushesSending = 0;
    std::deque<std::shared_ptr<background::PushJob>> pushesWaiting;
    bool startingPushes = false; // the loop that starts them is running

    // Queued starts belong to this object: the store deletes it when it
    // goes, and the starts that have not run go with it.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    // Whether the store has gone (it dropped `context` as it went). Work
    // that resumes after that (a request that ended as its client closed, a
    // worker's read) ends there without touching the store.
    bool storeGone() const { return !context; }

    // --- the outbox ---
    Notifier runner;
    // The failure lines of the run that ended last (background::OutboxRun),
    // for those who waited on it.
    QStringList lastRunFailures;
    // The calls that run refused (seq -> line).
    QMap<qint64, QString> lastRunRefused;
    bool sending = false;     // a run is going
    bool again = false;       // asked to go round once more
    bool startQueued = false; // a start waits on the event loop
    // New PINs on their way into the key store (accounts), and the digits
    // held in memory until the service has them, for a key store that
    // cannot be written.
    QSet<QString> keepingPin;
    QHash<QString, QString> pinInMemory;
    // Rows (keyOf) whose first push is on its way while a call that
    // touches them waits for it: its end starts the outbox again.
    QSet<QString> callsAwaitPush;
    // Rows (keyOf) of the tables calls name whose push the service took
    // since this store opened, written since or not: a call about one of
    // them need not wait for its push (background::awaitsFirstPush).
    QSet<QString> delivered;

    // --- one-time acts asked of the service first (service_intents) ---
    // Intents whose ask a caller of this store is still awaiting:
    // settleIntents leaves them to that caller.
    QSet<QString> intentsInHand;
    bool settlingIntents = false; // a settleIntents is going
    // Acts a settling completed that the window has not told yet.
    QStringList completedToAnnounce;

    // The lists the last pulls stored whole, by the pull's name of the
    // list: a hash of their objects, the tables their rows went to and the
    // change counter then. The same list again, none of those tables
    // written since, needs no comparing.
    struct PulledList
    {
        QString hash;
        QStringList tables;
        quint64 counter = 0;
    };
    QHash<QString, PulledList> pulledLists;
    // The rows of each list whose removals reach here (by the pull's name
    // of the list) that the last whole read left out. A row goes only when
    // two whole reads in a row leave it out: one read may miss a row that
    // moved onto a page already read when another was removed meanwhile.
    // Kept in memory only: after a restart a row waits for two reads more.
    QHash<QString, QSet<QString>> unlistedOnce;
    // Pulls to go before the one that reads the lists read every few pulls
    // (service_lists::Pull::WholeEveryFew): 0, the next pull reads them.
    int pullsBeforeFewLists = 0;

    // --- change generations per table ---
    // Every write of a row of a table of the file moves `tableCounter` on and
    // gives the table its new value (SQLite's update hook on the
    // connection); a table never written since the store was made has none.
    // Marking rows synced is no change of their content and moves nothing.
    void tableChanged(const char *table, bool deleted = false, qint64 rowid = 0);
    QHash<QByteArray, quint64> tableGenerations;
    // The latest row writes, oldest first, with the generation each gave its
    // table: a list that was current at generation G reads again only the
    // rows written after G (AppDatabase::rowsWrittenSince). Bounded: the
    // oldest go once there are more than `rowLogLimit`, and `rowLogForgotten`
    // is the newest generation that went.
    struct RowWrite
    {
        quint64 generation = 0;
        QByteArray table;
        qint64 rowid = 0;
        bool deleted = false;
    };
    static constexpr std::size_t rowLogLimit = 4096;
    std::deque<RowWrite> rowLog;
    quint64 rowLogForgotten = 0;
    quint64 tableCounter = 0;
    // Rows changed that the hook did not see (AppDatabase::changeCounter):
    // every table counts as changed at this generation.
    quint64 everythingGeneration = 0;
    quint64 hookCalls = 0;         // every call of the hook, any table
    qint64 seenTotalChanges = 0;   // SQLite's count of changed rows when last compared
    quint64 seenHookCalls = 0;     // hookCalls then
    // Compares SQLite's count of changed rows with the hook's calls since
    // the last comparison. Rows changed that the hook did not see: a DELETE
    // without WHERE empties a table without calling it (SQLite's truncate
    // optimisation), a table WITHOUT ROWID never calls it. Nothing tells
    // which table it was, so every table counts as changed.
    void noteTotalChanges(qint64 total);
    // Rows changed on another connection to the file: every table counts
    // as changed.
    void everythingChanged() { everythingGeneration = ++tableCounter; }

    // --- what the service took while a pull ran ---
    // Rows marked synced (keyOf) and the ids named in the path of a call
    // that left the outbox while a pull is going. The lists that pull read
    // may be older than what the service took, so it keeps these rows as
    // they are here; the next pull brings the service's copy. Emptied when
    // a pull starts.
    void settledWhilePulling(const QString &table, const QStringList &ids);
    QSet<QString> settledRows;
    QSet<QString> settledCallIds;

    // --- what an act the service took, or the undo of one it refused, wrote ---
    // A pull going may have read the service before that act (a one-time act
    // asked first, or settled at a start) or that refusal: every row of a
    // pushed table written by such a transaction is kept by that pull as it
    // is here (it joins `settledRows` at the outermost commit); the next pull
    // brings the service's copy. While a pull is going, the connection's row
    // triggers note each row the outermost transaction open writes
    // (`writtenInTransaction`, emptied when one begins and when it ends);
    // AppDatabase::keepFromPullGoing() marks that transaction as one of
    // those (`transactionSettlesAct`).
    QSet<QString> writtenInTransaction;
    bool transactionSettlesAct = false;
    // The outermost transaction begins (`committed` false), commits or rolls
    // back (false).
    void outermostTransactionEdge(bool committed);

    // --- what form saves' pushes wait to send (table pending_form_keys) ---
    // Whether the table may hold a row: until a form's save writes one in
    // this session, or one is found there, a whole push has none to clear.
    // Unknown (-1) until the first push asks.
    int formKeysMayWait = -1;

    // --- the sync runs (sync_runs.h) ---
    bool retrying = false; // a retry run is going
    bool pulling = false;  // a pull is going
    bool paused = false;   // a restore or a reset holds both back

    // A copy of the write-ahead log into the file is going on a worker
    // (copyLogOffThread).
    bool copyingLog = false;
};

// Registers the change function on the connection and creates the
// connection's own (TEMP) triggers on every pushed table present in the
// file; follows every table's writes through the update hook. Nothing of
// the file's schema changes. Throws on failure.
void installChangeTracking(const QSqlDatabase &db, SyncState &state);

// Drops / creates again the connection's row triggers of one pushed table.
// Without them a DELETE without WHERE empties the table at once (SQLite's
// truncate optimisation) instead of row by row; only a wipe with no push
// on its way may go without them. Both take part in the caller's
// transaction, so a rollback brings the triggers back.
void dropRowTracking(const QSqlDatabase &db, const QString &table);
void createRowTracking(const QSqlDatabase &db, const QString &table);

// SQLite's count of rows changed on the connection since it opened.
qint64 totalRowChanges(const QSqlDatabase &db);

// The outbox table, created when missing.
void createOutbox(const QSqlDatabase &db);
