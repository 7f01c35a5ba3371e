#pragma once

// The service's objects written as local rows: one place for the mapping of
// every table that the pull of recent changes and the restore of a whole
// business write, and for the rule that a local row still waiting for its
// push is never overwritten.
//
// Two layers:
// - mapping (`sale`, `inventoryItem`, ...): a service object becomes the
//   values of its row. Pure functions on plain values, safe on any thread;
//   a value of the wrong kind throws remote_rows::ReadError.
// - writing (`write`, `writeSale`, ...): the store's thread, inside the
//   caller's transaction. A row is written as an upsert: a new row takes the
//   column defaults for the columns its map does not name; an existing row
//   keeps its own values in those columns (a column the service left out,
//   such as an item's description or an entry's location, keeps what the
//   computer had). A row whose stored values already equal the map is not
//   written at all.

#include "core/storage/prepared_rows.h"

#include <QAnyStringView>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <stdexcept>
#include <vector>

class QSqlDatabase;
class StoreSql;

namespace remote_rows {

// A service object that cannot become a row (a list that is not a list, a
// kind that is not text, ...). The step that reads it fails.
class ReadError : public std::runtime_error
{
public:
    explicit ReadError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

class NewRowCheck;
class RowChecks;

// What differs between the callers.
struct Context
{
    // Written as biz_id, never the service's own value.
    QString bizId;
    // The staff of a sale or an agent transaction that names none (the
    // restore: the restored user). Without it such a row has no staff and
    // the table refuses it.
    std::optional<QString> fallbackStaffId;
    // The pull keeps one "received" event per batch (the service's) and
    // drops a local "transferred" event that the service's copy of the same
    // transfer replaces; the restore writes events as they come.
    bool dedupBatchEvents = true;
    // Each row written is read back as the store's lists read it, and one
    // they would refuse fails its write (ReadError): the pull and the
    // restore never keep a row that breaks its whole list.
    bool readBack = false;
    // The pull: rows the service took while its lists were on their way
    // (SyncState::keyOf; with the rows whose figures follow them), and the
    // ids named in the path of a call that went meanwhile. Such a row keeps
    // its local values: the list may be older than what the service took.
    QSet<QString> settledRows;
    QSet<QString> settledCallIds;
    // The restore: each table's CREATE TABLE text as the file holds it
    // (newRowTables()). With it mapList() checks, on its own thread, that
    // each mapped row of those tables, stored as a new row, is one the
    // store's lists read; a writer on a connection whose table has the same
    // text and no triggers then inserts such a row without reading it back.
    std::shared_ptr<const QHash<QString, QString>> newRowTables;
    // Where mapList() keeps its checks between the parts of the lists
    // (makeRowChecks()): their in-memory tables made and their statements
    // prepared once. Without it each call makes its own.
    std::shared_ptr<RowChecks> rowChecks;
};

// The checks of Context::newRowTables kept for the next part, each used by
// one thread at a time (any thread). Shared by the copies of a context.
class RowChecks
{
public:
    RowChecks();
    ~RowChecks();
    RowChecks(const RowChecks &) = delete;
    RowChecks &operator=(const RowChecks &) = delete;

    // A kept check of `tables`, or none.
    std::unique_ptr<NewRowCheck> take(const std::shared_ptr<const QHash<QString, QString>> &tables);
    void giveBack(std::unique_ptr<NewRowCheck> check);

private:
    struct Free;
    std::unique_ptr<Free> m_free;
};

// Whether row `id` of `table` is one the service took while the pull's
// lists were on their way (Context::settledRows, settledCallIds).
bool settledMeanwhile(const Context &context, const QString &table, const QString &id);
// `rows` (SyncState::keyOf) with the rows whose figures follow one of them:
// a batch's or a unit's item, a credit's or a payment's customer, a
// payment's invoice.
QSet<QString> withFiguresOf(StoreSql &sql, const QSet<QString> &rows);

// The values of one row, column by column in the order its mapping names
// them: a plain list, which a row of a few dozen columns fills and reads
// for far less than a map sorted by name.
class RowValues
{
public:
    struct Column
    {
        QString name;
        QJsonValue value;
    };

    // The column's value; undefined when the row does not name it.
    QJsonValue value(QAnyStringView column) const;
    bool contains(QAnyStringView column) const { return indexOf(column) >= 0; }
    // Sets the column where it is, or as the last one; an undefined value
    // removes it (as a QJsonObject takes it).
    void insert(const QString &column, const QJsonValue &value);
    void remove(QAnyStringView column);
    void reserve(qsizetype columns) { m_columns.reserve(columns); }

    qsizetype size() const { return m_columns.size(); }
    bool isEmpty() const { return m_columns.isEmpty(); }
    // The column names, in order.
    QStringList keys() const;
    QList<Column>::const_iterator begin() const { return m_columns.cbegin(); }
    QList<Column>::const_iterator end() const { return m_columns.cend(); }
    // As a map by column name (for the writes that take one).
    QJsonObject toObject() const;

private:
    qsizetype indexOf(QAnyStringView column) const;

    QList<Column> m_columns;
};

// One row to write.
struct Row
{
    QString table;
    // Column -> value as the service sent it (JSON kinds; lists and maps are
    // already JSON text). Always holds "id".
    RowValues values;
};

// --- mapping: service object -> row values ---

Row sale(const QJsonObject &object, const Context &context);
// The item, then each of its batches followed by the batch's events, then
// each of its units followed by the unit's events.
QList<Row> inventoryItem(const QJsonObject &object, const Context &context);
Row inventoryCategory(const QJsonObject &object, const Context &context);
Row inventoryUnit(const QJsonObject &object, const Context &context);
Row location(const QJsonObject &object, const Context &context);
Row position(const QJsonObject &object, const Context &context);
Row income(const QJsonObject &object, const Context &context);
Row expense(const QJsonObject &object, const Context &context);
Row posTransaction(const QJsonObject &object, const Context &context);
Row customer(const QJsonObject &object, const Context &context);
Row invoice(const QJsonObject &object, const Context &context);
Row customerPayment(const QJsonObject &object, const Context &context);
Row deviceReturn(const QJsonObject &object, const Context &context);
Row productReturn(const QJsonObject &object, const Context &context);
Row debtor(const QJsonObject &object, const Context &context);
Row student(const QJsonObject &object, const Context &context);
Row service(const QJsonObject &object, const Context &context);
Row dayLine(const QJsonObject &object, const Context &context);
Row employee(const QJsonObject &object, const Context &context);
Row payslip(const QJsonObject &object, const Context &context);
Row auditEntry(const QJsonObject &object, const Context &context);
Row proforma(const QJsonObject &object, const Context &context);
// finished_item_name is filled in when written (writeProductionBatch).
Row productionBatch(const QJsonObject &object, const Context &context);
Row waybill(const QJsonObject &object, const Context &context);
Row combo(const QJsonObject &object, const Context &context);
Row dishRecipe(const QJsonObject &object, const Context &context);
Row supplier(const QJsonObject &object, const Context &context);
// The agent desk settings row of the business (pos_settings, by biz_id).
Row posSettings(const QJsonObject &settings, const Context &context);
// The columns of the `business` row that the settings carry
// (stock_field_config, allow_price_override, and the module list when they
// hold one); "id" is the context's business.
Row businessSettings(const QJsonObject &settings, const Context &context);
// The eight values of a staff account that the service decides (biz_id is
// the service's), plus "id" and "created_at" for a new account.
Row staff(const QJsonObject &object);

// A whole list mapped at once (any thread): each object's rows, or why it
// cannot become rows.
using ListMapper = QList<Row> (*)(const QJsonObject &, const Context &);
template <Row (*map)(const QJsonObject &, const Context &)>
QList<Row> oneRow(const QJsonObject &object, const Context &context)
{
    return {map(object, context)};
}
struct MappedObject
{
    QList<Row> rows;
    QString error; // not empty: the object could not become rows
    // What mapList() made of each row when it checked them (Context::
    // newRowTables), one per row: for a row that, stored as a new row, is one
    // the store's lists read, its columns (the map's keys, in order), its id
    // and its values as they are bound; none for another. Clear it when a
    // row changes after the mapping.
    struct Ready
    {
        QStringList columns;
        QString id;
        std::vector<PreparedRows::Bound> values;
    };
    QList<std::optional<Ready>> readableAsNew;
};
QList<MappedObject> mapList(const QList<QJsonObject> &objects, ListMapper map, const Context &context);

// The CREATE TABLE text of every table whose rows the writer reads back
// (Context::readBack), as `connection`'s file holds it.
std::shared_ptr<const QHash<QString, QString>> newRowTables(const QSqlDatabase &connection);

// --- writing (the store's thread, in the caller's transaction) ---

enum class Outcome {
    Written,   // inserted or changed
    Unchanged, // the stored row already held these values
    KeptLocal, // the local row waits for its push: the service's copy waits
};

// Whether the local row `id` of `table` still waits to be pushed: its
// `synced` is 0, a row the service works its figures out from waits (an
// item's batch or unit, a customer's credit or payment, an invoice's
// credit or payment or a credit taken back on its sale), or a call in the
// outbox changes it (waitsForCall). The settings of the
// business wait while a settings call is in the outbox. A row the file
// does not hold, and the rows of tables without a push state (event
// histories, device returns), never wait.
bool waitsForPush(StoreSql &sql, const QString &table, const QString &id, const QString &bizId = QString());
// Whether the service holds invoice `id` as this file does, or will once
// what changed it here and still waits for its push has gone: it is
// synced, it is still as the credit the service has opened it, or a credit
// or payment of it waits. A credit or payment of it brings it level there
// only then; an invoice that waits for nothing and is not marked may hold
// what the service lacks.
bool invoiceAgreesOnceSent(StoreSql &sql, const QString &id);
// The condition (over `invoices i` joined to `customer_credits c` of the
// same id) that an invoice is still as its credit opened it: what the
// service opened from that credit.
const QString &invoiceAsOpenedCondition();
// What of the invoices of sale `saleId` still waits for its push, (table,
// id): the credits that opened them and their payments. A credit taken
// back on the sale reaches the service after them, so that the service
// has the invoice to lower and lowers it from what was paid, as here.
QList<std::pair<QString, QString>> invoiceRowsBefore(StoreSql &sql, const QString &saleId);
// The business's invoices that are not marked synced although the service
// holds them as they are here: still as the credit of their id, which the
// service took, opened them, with nothing of them waiting (files written
// when a credit's push did not mark its invoice). Once marked, the pull
// brings what other computers did to them.
QStringList invoicesToSettle(StoreSql &sql, const QString &bizId);
// Whether a call in the outbox changes row `id` of `table` on the service:
// its path names the id, or the call lists the row among those it touches.
bool waitsForCall(StoreSql &sql, const QString &table, const QString &id);
// Whether a call in the outbox lists row `id` of `table` among the rows it
// changes besides its path (a deduction's batches and item). Such a row is
// not pushed before the call has gone: the service would take the change
// twice.
bool touchedByWaitingCall(StoreSql &sql, const QString &table, const QString &id);

// Writes one mapped row: kept when it waits for its push, skipped when
// unchanged, else inserted or updated. A batch event written by a context
// with dedupBatchEvents first removes the local events it replaces.
Outcome write(StoreSql &sql, const Row &row, const Context &context);
// Every row in order; the number actually written.
int writeAll(StoreSql &sql, const QList<Row> &rows, const Context &context);

// Whether a row needs writing at all, read through a connection of its own
// (a worker thread's): false when the stored row already holds the map's
// values and, for a batch event, no local event would be replaced by it.
// `statements` are that connection's, kept across the rows of a list.
bool differsFromStored(PreparedRows &statements, const Row &row, const Context &context);

// Readies a connection of its own (not the store's: it would lose its
// temporary triggers) for a ListWriter writing whole lists in large
// transactions: commits not flushed one by one (the file stays whole), the
// write-ahead log not copied into the file at each commit (the caller has
// that done at its end), each object's savepoint kept in memory rather
// than in a temporary file written at every row, and a page cache of 32 MB.
void readyOwnConnection(const QSqlDatabase &connection);

// The rows of a whole list written on one connection, with the outcome
// write() gives row by row: each table's statements prepared once and
// kept, and the rows that wait for their push read once (per table, from
// the rows not synced and the outbox) instead of once per row.
class ListWriter
{
public:
    // On the store's own connection (its thread, in the caller's
    // transaction).
    ListWriter(StoreSql &sql, const Context &context);
    // On any open connection, used on the thread that owns it (a worker's
    // connection of its own, in that connection's transaction). The rows
    // that only the store's own connection writes (the settings, the
    // accounts, events that replace local ones, a pushed row that does not
    // say it is synced) are refused with ReadError.
    ListWriter(const QSqlDatabase &connection, const Context &context);
    ~ListWriter();
    ListWriter(const ListWriter &) = delete;
    ListWriter &operator=(const ListWriter &) = delete;

    // Which rows wait is read again before the next row: call it after the
    // event loop ran, when a row may have been edited here meanwhile.
    void forgetWaiting();

    Outcome write(const Row &row);
    // One object's rows together or not at all: the tables written. A row
    // that the table or the app's reader refuses throws, and nothing of the
    // object stays.
    QSet<QString> writeObject(const QList<Row> &rows);
    // The same for a mapped object: a row that mapList() found readable as
    // a new row is inserted without reading it back when its id is new here
    // (otherwise it goes as above).
    QSet<QString> writeObject(const MappedObject &object);
    // Rows kept so far because they wait for their push here.
    int keptLocal() const;
    // Rows inserted so far without reading them back: their mapping found
    // them readable as new rows (MappedObject::readableAsNew).
    int insertedAsChecked() const;
    // Fills in finished_item_name of a mapped production run, as
    // nameFinishedItem() does, from this writer's connection.
    void nameFinishedItem(Row &row);

private:
    QSet<QString> writeObject(const QList<Row> &rows, const MappedObject *mapped);

    struct State;
    std::unique_ptr<State> d;
};

// One function per table: map, then write.
Outcome writeSale(StoreSql &sql, const QJsonObject &object, const Context &context);
// The item with its batches, units and their events; the number of rows written.
int writeInventoryItem(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeInventoryCategory(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeInventoryUnit(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeLocation(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writePosition(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeIncome(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeExpense(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writePosTransaction(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeCustomer(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeInvoice(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeCustomerPayment(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeDeviceReturn(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeDebtor(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeStudent(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeService(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeDayLine(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeEmployee(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writePayslip(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeAuditEntry(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeProforma(StoreSql &sql, const QJsonObject &object, const Context &context);
// finished_item_name is the name of the stored item "finished_item" names
// (the empty text when there is none).
Outcome writeProductionBatch(StoreSql &sql, const QJsonObject &object, const Context &context);
// Fills in finished_item_name of a mapped production run; a run whose
// output this computer recorded keeps its produced quantity and other cost
// against a copy that carries none.
void nameFinishedItem(StoreSql &sql, Row &row);
// The same through a connection's statements (any thread that owns it).
void nameFinishedItem(PreparedRows &statements, Row &row);
Outcome writeCombo(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeDishRecipe(StoreSql &sql, const QJsonObject &object, const Context &context);
Outcome writeSupplier(StoreSql &sql, const QJsonObject &object, const Context &context);
// The agent desk settings row, then the two business columns (two writes;
// the first stays when the second fails). Both wait while a settings call
// of the business is in the outbox. The number of rows written.
int writeBusinessSettings(StoreSql &sql, const QJsonObject &settings, const Context &context);
// A staff account: an account on the device takes the service's eight
// values and keeps its PIN, created_at and push state; a new one is
// inserted with an empty PIN and synced 1. An account waiting for its push
// is kept, and so is one the service took while the list was on its way
// (`context`, the pull's; the restore passes none).
Outcome writeStaff(StoreSql &sql, const QJsonObject &object, const Context *context = nullptr);

} // namespace remote_rows
