#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSqlDatabase;
struct sqlite3;

namespace jsonread {
class FieldSource;
}

// Statements on an open SQLite connection below QtSql's per-value binding,
// for the bulk writes and comparisons of the pull and the restore: each text
// is prepared once and kept for the life of the object, values are bound
// straight from JSON values and rows are read by position. Failures throw
// std::runtime_error with SQLite's message, as the store's statements do.
//
// Used on the thread that owns the connection, while the connection stays
// open; the statements are finalized when the object goes.
class PreparedRows
{
public:
    // A value as it is bound (see exec()), made beforehand on any thread so
    // that the thread that binds it only hands SQLite its bytes.
    struct Bound
    {
        enum class Kind : quint8 { Null, Integer, Real, Utf8, Utf16 };
        Kind kind = Kind::Null;
        union {
            qint64 integer = 0;
            double real;
        };
        // Utf8: the text's bytes; Utf16: its UTF-16 code units, for text
        // that SQLite converts its own way (see exec()).
        QByteArray text;
    };
    static Bound bound(const QJsonValue &value);

    explicit PreparedRows(const QSqlDatabase &db);
    // On a connection opened through the SQLite C API (kept open by the
    // caller while this object lives); used by one thread at a time.
    explicit PreparedRows(sqlite3 *db);
    ~PreparedRows();
    PreparedRows(const PreparedRows &) = delete;
    PreparedRows &operator=(const PreparedRows &) = delete;

    // Runs `statement` with `values` bound in order (as the store binds a
    // JSON value: null -> NULL, whole numbers -> integer, flags -> 1/0,
    // lists and maps -> compact JSON text); the rows it changed.
    int exec(const QString &statement, const QJsonValue *values, int count);
    int exec(const QString &statement, std::initializer_list<QJsonValue> values)
    {
        return exec(statement, values.begin(), int(values.size()));
    }
    // Runs `statement` with values made beforehand; a statement that a
    // constraint of the table refuses (a row of that key already there, a
    // NOT NULL or CHECK) answers false instead of throwing, having changed
    // nothing; other failures throw.
    bool execUnlessRefused(const QString &statement, const Bound *values, int count);

    // One row of a statement, read by the caller while it is current.
    class Row
    {
    public:
        // The column's value as a row map holds it (NULL -> null, integers
        // whole, text as text).
        QJsonValue value(int column) const;
        // Whether the column holds what `mapped` is stored as (the same
        // number, the same text, or both NULL).
        bool holds(int column, const QJsonValue &mapped) const;
        int columnCount() const;
        // The row as a record reader's fields; the columns named in
        // `jsonLists` hold a list (or, in `jsonMaps`, a map) as JSON text and
        // read as the store's lists read them (without maps, through the
        // store's own row reader, sql::RowFields).
        void read(const std::function<void(const jsonread::FieldSource &)> &reader, const QStringList &jsonLists,
                  const QStringList &jsonMaps) const;

    private:
        friend class PreparedRows;
        explicit Row(void *statement) : m_statement(statement) {}
        void *m_statement;
    };

    // Runs `statement` with `values` and hands each row to `row`; the
    // number of rows.
    int select(const QString &statement, const QJsonValue *values, int count,
               const std::function<void(const Row &)> &row);
    int select(const QString &statement, const Bound *values, int count, const std::function<void(const Row &)> &row);
    int select(const QString &statement, std::initializer_list<QJsonValue> values,
               const std::function<void(const Row &)> &row)
    {
        return select(statement, values.begin(), int(values.size()), row);
    }

    // Rows changed by the connection since it opened (inserts, updates and
    // deletes, triggers' included).
    qint64 totalChanges() const;

private:
    bool stepUnlessRefused(void *statement);
    int stepRows(void *preparedEntry, void *statement, const std::function<void(const Row &)> &row);

    struct Statements;
    std::unique_ptr<Statements> m_statements;
};
