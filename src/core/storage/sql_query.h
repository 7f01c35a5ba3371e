#pragma once

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "shared/models/json_read.h"

#include <functional>
#include <memory>
#include <optional>

struct sqlite3_stmt;
#include <unordered_map>
#include <vector>

// Small helpers for running statements on a connection. Every value is bound,
// never spliced into the text; every failure throws std::runtime_error with
// SQLite's own message, so a store operation fails with the database error.
namespace sql {

// Positional ("?") values, in order. An invalid or null QVariant binds NULL.
QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantList &args = {});
// Named (":name") values; a key may be written with or without the colon.
QSqlQuery execNamed(const QSqlDatabase &db, const QString &statement, const QVariantMap &args);

// Runs `read` on a read-only connection of its own to the file at
// `filePath`, opened on the calling (worker) thread and removed afterwards.
// Answers why the read failed (the connection could not open, or `read`
// threw; `what` names it then), or nothing.
std::optional<QString> readOnOwnConnection(const QString &filePath, const QString &what,
                                           const std::function<void(const QSqlDatabase &)> &read);

// The current row of a query as column name -> value (SQL NULL -> JSON null,
// integers stay whole numbers, text stays text: jsonread::Value::fromVariant).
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
// The statement text of such an insert ("INSERT", "INSERT OR REPLACE", ...)
// and its values, in the same column order.
QString insertStatement(const char *verb, const QString &table, const QJsonObject &row);
QVariantList insertValues(const QJsonObject &row);

// True for a plain SQL identifier (letters, digits, underscore; no leading digit).
bool isIdentifier(const QString &name);

// ---------------------------------------------------------------------------
// Prepared statements kept for the life of a connection
// ---------------------------------------------------------------------------

class StatementCache;
struct RawStatements;
struct RawEntry;

// An executed statement of SQLite's own (not the driver's), stepped row by
// row: sql::records reads each row's columns straight from it, as the
// driver would have given them. A kept statement is reset and given back
// when the object goes; one of its own is finalized.
class RawRows
{
public:
    RawRows(RawRows &&other) noexcept;
    RawRows &operator=(RawRows &&) = delete;
    RawRows(const RawRows &) = delete;
    ~RawRows();

    sqlite3_stmt *statement() const { return m_statement; }
    // The next row; false at the end; a failure half-way throws.
    bool next();
    // The rows the kept statement's last read gave (0 for a statement of
    // its own), so a list read again can be sized once; `noteRows` records
    // this read's.
    qsizetype rowsLastTime() const;
    void noteRows(qsizetype count);

private:
    friend class StatementCache;
    friend RawRows readRows(const QSqlDatabase &db, const QString &statement, const QVariantList &args);
    RawRows(sqlite3_stmt *statement, RawEntry *kept);

    sqlite3_stmt *m_statement = nullptr;
    RawEntry *m_kept = nullptr; // null: the statement is this object's own
};

// Runs a statement on its own SQLite statement on `db` (a connection
// without a statement cache, e.g. a worker's), values bound as the driver
// binds them.
RawRows readRows(const QSqlDatabase &db, const QString &statement, const QVariantList &args);

// A statement taken from the cache, executed, and given back (finished, so it
// holds no read transaction or lock) when the object goes. A text that is
// still in use by an outer Statement (a statement run again while the rows of
// its first run are being read) gets a fresh statement of its own instead.
class Statement
{
public:
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&) = delete;
    Statement(const Statement &) = delete;
    ~Statement();

    QSqlQuery &query() { return *m_query; }
    bool next();
    // Rows changed by an INSERT, UPDATE or DELETE.
    int numRowsAffected() const;

private:
    friend class StatementCache;
    struct Entry;
    Statement(StatementCache *cache, Entry *entry, std::unique_ptr<QSqlQuery> fresh);

    StatementCache *m_cache = nullptr;
    Entry *m_entry = nullptr;              // a cached statement, or
    std::unique_ptr<QSqlQuery> m_fresh;    // one of this use only
    QSqlQuery *m_query = nullptr;
};

// The prepared statements of one connection, one per statement text.
class StatementCache
{
public:
    explicit StatementCache(const QSqlDatabase &db);
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // Runs `statement` with positional ("?") or named (":name") values;
    // failures throw std::runtime_error with SQLite's message.
    Statement exec(const QString &statement, const QVariantList &args);
    Statement execNamed(const QString &statement, const QVariantMap &args);
    // Runs a statement whose rows nobody reads (a write, a savepoint) with
    // positional values, on SQLite's own statement kept for the connection:
    // each value is bound as Qt's driver binds it, so what is stored is the
    // same, without the driver's work per call.
    void write(const QString &statement, const QVariantList &args);
    // Runs a statement whose rows are read as records, on SQLite's own kept
    // statement (a fresh one while the kept one is still being read).
    RawRows rows(const QString &statement, const QVariantList &args);

    // Statements kept (prepared once, not counting fresh ones).
    int size() const;
    // Drops every statement; the connection must not be in use.
    void clear();

private:
    friend class Statement;
    Statement take(const QString &statement, const QString &signature);
    void giveBack(Statement::Entry *entry) noexcept;

    QSqlDatabase m_db;
    std::unordered_map<QString, std::unique_ptr<Statement::Entry>> m_entries;
    std::unique_ptr<RawStatements> m_raw;
};

// ---------------------------------------------------------------------------
// Records straight from a query's rows
// ---------------------------------------------------------------------------

// The current row of a query as a record reader's field source. Column
// positions are looked up once per query; each value converts as a row map
// (currentRow) holds it, so a record reads the same from either. Columns
// named in `jsonText` hold JSON text and read as the list or map it encodes
// (the empty text as an empty list).
class RowFields final : public jsonread::FieldSource
{
public:
    explicit RowFields(const QSqlQuery &query, std::initializer_list<const char *> jsonText = {});
    explicit RowFields(sqlite3_stmt *statement, std::initializer_list<const char *> jsonText = {});

    jsonread::Value find(jsonread::Keys keys) const override;
    // A list kept as JSON text is read straight from the column's UTF-8.
    void eachObject(jsonread::Keys keys,
                    const std::function<void(const jsonread::FieldSource &)> &each) const override;
    // So is a list of texts.
    QStringList strings(jsonread::Keys keys) const override;

    // For a list's read: a short text that repeats in a column (the
    // business, a location, a category, a unit) is kept once and shared by
    // every record holding it, instead of a copy for each row. The first
    // rows are read as they are (a read of a few rows pays nothing), and a
    // column whose texts mostly differ (ids, names) soon stops being looked
    // at.
    void shareRepeatedTexts() { m_shareTexts = true; }

private:
    struct Slot
    {
        const char *key;
        int column; // -1: no such column
        bool jsonText;
    };
    Slot slot(const char *key) const;
    // The UTF-8 of the list at `keys` when the first of them that is a
    // column holds it as JSON text; nothing otherwise.
    std::optional<QByteArrayView> listText(jsonread::Keys keys) const;

    const QSqlQuery *m_query = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QStringList m_columns; // the query's column names
    // The statement's column names (SQLite's own UTF-8), taken at the first
    // lookup, after the first step: a step may prepare the statement again.
    mutable std::vector<const char *> m_names;
    mutable bool m_namesTaken = false;
    std::vector<const char *> m_jsonText;
    // Keys seen so far, in the order the reader asks for them; the next
    // lookup starts after the last hit, so a reader that asks in the same
    // order every row finds each key at once.
    mutable std::vector<Slot> m_slots;
    mutable std::size_t m_next = 0;

    // The texts kept of each column while shareRepeatedTexts is on.
    struct ColumnTexts
    {
        QSet<QString> kept;
        int asked = 0;
        int found = 0;
        bool off = false;
    };
    QString shared(int column, QString text) const;
    bool m_shareTexts = false;
    mutable std::vector<ColumnTexts> m_texts;
};

// Steps an executed query to its next row; false at the end, and a failure
// half-way (a busy or corrupt file) throws instead of ending the rows.
bool nextRow(QSqlQuery &query);

// Every remaining row of an executed query read as a record
// (Record::fromFields); a row that cannot be read fails the whole read with
// its ReadError.
template <typename Record>
QList<Record> records(QSqlQuery &query, std::initializer_list<const char *> jsonText = {})
{
    QList<Record> out;
    RowFields fields(query, jsonText);
    fields.shareRepeatedTexts();
    while (nextRow(query))
        out << Record::fromFields(fields);
    return out;
}

template <typename Record>
QList<Record> records(Statement statement, std::initializer_list<const char *> jsonText = {})
{
    return records<Record>(statement.query(), jsonText);
}

template <typename Record>
QList<Record> records(RawRows rows, std::initializer_list<const char *> jsonText = {})
{
    QList<Record> out;
    const qsizetype expected = rows.rowsLastTime();
    out.reserve(expected);
    RowFields fields(rows.statement(), jsonText);
    fields.shareRepeatedTexts();
    while (rows.next())
        out.emplaceBack(Record::fromFields(fields));
    rows.noteRows(out.size());
    // Far fewer rows than last time: the list does not keep the room.
    if (out.size() < expected / 2)
        out.squeeze();
    return out;
}

template <typename Record>
std::optional<Record> firstRecord(RawRows rows, std::initializer_list<const char *> jsonText = {})
{
    const RowFields fields(rows.statement(), jsonText);
    if (!rows.next())
        return std::nullopt;
    return Record::fromFields(fields);
}

// The first row as a record, or nothing when there is none.
template <typename Record>
std::optional<Record> firstRecord(Statement statement, std::initializer_list<const char *> jsonText = {})
{
    const RowFields fields(statement.query(), jsonText);
    if (!statement.next())
        return std::nullopt;
    return Record::fromFields(fields);
}

} // namespace sql
