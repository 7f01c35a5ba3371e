/*
 * Keeps one compiled SQLite statement for each distinct statement text and runs it again with new
 * values. A call looks up or prepares the entry, binds the values from position 1, steps the
 * statement and gives it back through done(), also when stepping or a row callback throws. During
 * a select, Row is a thin view of the entry's current row, valid until the callback returns.
 * Row::read() offers that row to record readers, either through a sql::RowFields kept in the entry
 * or through StatementFields, which looks columns up by name. Bound text is not copied by SQLite
 * in the usual case, so its bytes must stay in place until done().
 */
#include "core/storage/prepared_rows.h"

#include "core/storage/sql_query.h"
#include "core/storage/sqlite_direct.h"

#include "shared/models/json_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>

#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

// One prepared statement with what is kept beside it between runs. It has no destructor of its
// own: Statements finalizes the handle, so an entry can be moved into the map without freeing it.
struct PreparedEntry
{
    sqlite3_stmt *statement = nullptr;
    std::vector<QByteArray> columns; // names, by position
    // The UTF-8 of the texts bound to it, kept until its values are cleared.
    std::vector<QByteArray> texts;
    // The store's row reader over its rows, kept for the next read with the
    // same list columns (a writer reads one row back after each write): it
    // remembers where it found each key. Made again when SQLite prepared the
    // statement again, which may have moved its columns and their names.
    std::optional<sql::RowFields> fields;
    QStringList fieldsLists;
    QByteArray fieldsFirst, fieldsSecond; // the list columns' names it points to
    int fieldsPrepared = -1;
};

using sqlite_direct::columnText;
using sqlite_direct::failOn;

// The value under SQLite's own type for this row, not the column's declared type; text and blobs
// both come out as text.
QJsonValue columnJson(sqlite3_stmt *s, int column)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL:
        return QJsonValue(QJsonValue::Null);
    case SQLITE_INTEGER:
        return QJsonValue(qint64(sqlite3_column_int64(s, column)));
    case SQLITE_FLOAT:
        return QJsonValue(sqlite3_column_double(s, column));
    default:
        return QJsonValue(columnText(s, column));
    }
}

// The current row of a statement as a reader's fields, each value as a row
// map holds it after the store decoded its JSON columns.
class StatementFields final : public jsonread::FieldSource
{
public:
    // Holds references to all three arguments, so it must not outlive the row callback it is made
    // in.
    StatementFields(const PreparedEntry &entry, const QStringList &lists, const QStringList &maps)
        : m_entry(entry), m_lists(lists), m_maps(maps)
    {
    }

    jsonread::Value find(jsonread::Keys keys) const override
    {
        // Keys are alternatives in order of preference: a column that is absent or NULL passes the
        // search to the next key. A list or map column holding NULL does not, as decoded() makes
        // it an empty list or map, which counts as found.
        for (const char *key : keys) {
            const int column = columnOf(key);
            if (column < 0)
                continue;
            const QJsonValue value = decoded(column, QLatin1String(key));
            if (!value.isNull() && !value.isUndefined())
                return jsonread::Value::fromJson(value);
        }
        return {};
    }

private:
    int columnOf(const char *key) const
    {
        for (std::size_t c = 0; c < m_entry.columns.size(); ++c) {
            // Names match exactly, case included.
            if (m_entry.columns[c] == key)
                return int(c);
        }
        return -1;
    }

    QJsonValue decoded(int column, QLatin1String name) const
    {
        sqlite3_stmt *s = m_entry.statement;
        // A column named both as list and as map is read as a list.
        const bool list = m_lists.contains(name);
        if (!list && !m_maps.contains(name))
            return columnJson(s, column);
        // As decodeJsonColumn: NULL or empty text is the empty list (map);
        // text that is not JSON of that kind stays text, for the reader to
        // refuse by name.
        const QJsonValue stored = columnJson(s, column);
        if (stored.isNull() || (stored.isString() && stored.toString().isEmpty()))
            return list ? QJsonValue(QJsonArray()) : QJsonValue(QJsonObject());
        if (!stored.isString())
            return stored;
        const QJsonDocument doc = QJsonDocument::fromJson(stored.toString().toUtf8());
        if (list && doc.isArray())
            return doc.array();
        if (!list && doc.isObject())
            return doc.object();
        return stored;
    }

    const PreparedEntry &m_entry;
    const QStringList &m_lists;
    const QStringList &m_maps;
};

} // namespace

struct PreparedRows::Statements
{
    sqlite3 *db = nullptr;
    // Growing this map does not move its entries, so the entry a Row points to stays valid when
    // the row's callback prepares another statement.
    std::unordered_map<QString, PreparedEntry> entries;

    ~Statements()
    {
        for (auto &[text, entry] : entries)
            sqlite3_finalize(entry.statement);
    }

    PreparedEntry &prepared(const QString &text)
    {
        auto it = entries.find(text);
        if (it != entries.end())
            return it->second;
        PreparedEntry entry;
        const QByteArray utf8 = text.toUtf8();
        // The persistent flag tells SQLite that the statement will be kept for long. No tail is
        // asked for, so just the first statement of a text is compiled. When preparing fails,
        // SQLite leaves the handle null and nothing has to be finalized.
        if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &entry.statement,
                               nullptr)
            != SQLITE_OK)
            failOn(db);
        const int count = sqlite3_column_count(entry.statement);
        for (int c = 0; c < count; ++c)
            entry.columns.emplace_back(sqlite3_column_name(entry.statement, c));
        return entries.emplace(text, std::move(entry)).first->second;
    }

    sqlite3_stmt *bound(const QString &text, const QJsonValue *values, int count)
    {
        return bound(prepared(text), values, count);
    }

    sqlite3_stmt *bound(PreparedEntry &entry, const QJsonValue *values, int count)
    {
        sqlite3_stmt *s = entry.statement;
        // The same entry may have been run through the other overload before, so texts kept from
        // an earlier run are dropped in both.
        entry.texts.clear();
        for (int i = 0; i < count; ++i) {
            int rc = SQLITE_OK;
            if (values[i].isString()) {
                Bound value = PreparedRows::bound(values[i]);
                if (value.kind == Bound::Kind::Utf8) {
                    // Adding a text may move the QByteArray objects inside the vector, but their
                    // character data stays where it is on the heap, so the pointers bound for
                    // earlier parameters remain good.
                    const QByteArray &utf8 = entry.texts.emplace_back(std::move(value.text));
                    rc = sqlite3_bind_text(s, i + 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
                } else {
                    rc = sqlite_direct::bindJson(s, i + 1, values[i]);
                }
            } else {
                rc = sqlite_direct::bindJson(s, i + 1, values[i]);
            }
            if (rc != SQLITE_OK)
                failOn(db);
        }
        return s;
    }

    // Values made beforehand: nothing is copied, they outlive the step.
    sqlite3_stmt *bound(PreparedEntry &entry, const Bound *values, int count)
    {
        sqlite3_stmt *s = entry.statement;
        entry.texts.clear();
        for (int i = 0; i < count; ++i) {
            const Bound &value = values[i];
            int rc = SQLITE_OK;
            switch (value.kind) {
            case Bound::Kind::Null:
                rc = sqlite3_bind_null(s, i + 1);
                break;
            case Bound::Kind::Integer:
                rc = sqlite3_bind_int64(s, i + 1, value.integer);
                break;
            case Bound::Kind::Real:
                rc = sqlite3_bind_double(s, i + 1, value.real);
                break;
            case Bound::Kind::Utf8:
                rc = sqlite3_bind_text(s, i + 1, value.text.constData(), int(value.text.size()), SQLITE_STATIC);
                break;
            case Bound::Kind::Utf16:
                // SQLite takes the length in bytes here as well, which is why bound() stores the
                // UTF-16 text as raw bytes: three code units are six bytes.
                rc = sqlite3_bind_text16(s, i + 1, value.text.constData(), int(value.text.size()), SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK)
                failOn(db);
        }
        return s;
    }

    // Gives the statement back: reset (no read transaction held) and its
    // values cleared.
    static void done(sqlite3_stmt *s)
    {
        // The code reset returns repeats the failure of the last step, which the callers have
        // already dealt with, so it is ignored. Clearing the values afterwards leaves no pointer
        // to text that its owner may free next.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

PreparedRows::Bound PreparedRows::bound(const QJsonValue &value)
{
    Bound out;
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    case QJsonValue::Bool:
        out.kind = Bound::Kind::Integer;
        out.integer = value.toBool() ? 1 : 0;
        break;
    case QJsonValue::Double:
        // So 5.0 is bound as the integer 5, and 2.5 as a real.
        if (sqlite_direct::storesAsInteger(value.toDouble())) {
            out.kind = Bound::Kind::Integer;
            out.integer = value.toInteger();
        } else {
            out.kind = Bound::Kind::Real;
            out.real = value.toDouble();
        }
        break;
    case QJsonValue::String: {
        // As UTF-8, the file's own encoding, so SQLite neither copies nor
        // converts it. Text with a lone surrogate, or that begins with what
        // SQLite takes for a byte order mark, goes as UTF-16, which SQLite
        // converts its own way (the BOM dropped), as the store's own
        // statements bind it.
        const QString text = value.toString();
        // The blank stands in for the first character of an empty text, which has none to look at,
        // and sends it the UTF-8 way.
        const char16_t first = text.isEmpty() ? u' ' : text.front().unicode();
        if (first != 0xFEFF && first != 0xFFFE && text.isValidUtf16()) {
            out.kind = Bound::Kind::Utf8;
            out.text = text.toUtf8();
        } else {
            out.kind = Bound::Kind::Utf16;
            out.text = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
        }
        break;
    }
    case QJsonValue::Array:
        out.kind = Bound::Kind::Utf8;
        out.text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        break;
    case QJsonValue::Object:
        out.kind = Bound::Kind::Utf8;
        out.text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        break;
    }
    return out;
}

PreparedRows::PreparedRows(const QSqlDatabase &db) : m_statements(std::make_unique<Statements>())
{
    m_statements->db = sqlite_direct::handleOf(db);
}

PreparedRows::PreparedRows(sqlite3 *db) : m_statements(std::make_unique<Statements>())
{
    m_statements->db = db;
}

// Defined here because the header only declares Statements, and the unique_ptr needs the complete
// type to delete it.
PreparedRows::~PreparedRows() = default;

// Steps to the end even when rows come back, since the statement's work is finished only at
// SQLITE_DONE. The count is SQLite's for the latest INSERT, UPDATE or DELETE, so after a statement
// of another kind, such as BEGIN, it says nothing about that statement.
int PreparedRows::exec(const QString &statement, const QJsonValue *values, int count)
{
    sqlite3_stmt *s = m_statements->bound(statement, values, count);
    int rc = sqlite3_step(s);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) {
        // The statement's own error text, before the reset clears it.
        const std::string message = sqlite3_errmsg(m_statements->db);
        Statements::done(s);
        throw std::runtime_error(message);
    }
    Statements::done(s);
    return sqlite3_changes(m_statements->db);
}

bool PreparedRows::execUnlessRefused(const QString &statement, const Bound *values, int count)
{
    return stepUnlessRefused(m_statements->bound(m_statements->prepared(statement), values, count));
}

bool PreparedRows::stepUnlessRefused(void *statement)
{
    auto *s = static_cast<sqlite3_stmt *>(statement);
    int rc = sqlite3_step(s);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) {
        Statements::done(s);
        return true;
    }
    const std::string message = sqlite3_errmsg(m_statements->db);
    Statements::done(s);
    // The low byte is the primary code, whether or not extended codes are on: a UNIQUE failure is
    // 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        return false;
    throw std::runtime_error(message);
}

int PreparedRows::select(const QString &statement, const QJsonValue *values, int count,
                         const std::function<void(const Row &)> &row)
{
    PreparedEntry &entry = m_statements->prepared(statement);
    return stepRows(&entry, m_statements->bound(entry, values, count), row);
}

int PreparedRows::select(const QString &statement, const Bound *values, int count,
                         const std::function<void(const Row &)> &row)
{
    PreparedEntry &entry = m_statements->prepared(statement);
    return stepRows(&entry, m_statements->bound(entry, values, count), row);
}

// Shared by both select() overloads. The callback must not run the same statement text on this
// object: both runs would share one SQLite statement, and the inner one would disturb the row
// being read.
int PreparedRows::stepRows(void *preparedEntry, void *statement, const std::function<void(const Row &)> &row)
{
    auto *s = static_cast<sqlite3_stmt *>(statement);
    int rows = 0;
    try {
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ++rows;
            row(Row(preparedEntry));
        }
        // Thrown inside the try, so SQLite's message is taken before the reset in the handler.
        if (rc != SQLITE_DONE)
            failOn(m_statements->db);
    } catch (...) {
        // Reached for a failed step and for an exception from the callback, such as a reader
        // refusing the row. Without the reset, the statement would stay open in the middle of its
        // rows and hold its read transaction.
        Statements::done(s);
        throw;
    }
    Statements::done(s);
    return rows;
}

qint64 PreparedRows::totalChanges() const
{
    return sqlite3_total_changes64(m_statements->db);
}

QJsonValue PreparedRows::Row::value(int column) const
{
    return columnJson(static_cast<PreparedEntry *>(m_statement)->statement, column);
}

bool PreparedRows::Row::holds(int column, const QJsonValue &mapped) const
{
    sqlite3_stmt *s = static_cast<PreparedEntry *>(m_statement)->statement;
    // Asked before a value is fetched, because SQLite leaves the type undefined once a column has
    // been converted.
    const int type = sqlite3_column_type(s, column);
    switch (mapped.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return type == SQLITE_NULL;
    case QJsonValue::Bool:
        // Both number types are accepted because a REAL column gives back a stored 1 as 1.0.
        return (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            && sqlite3_column_double(s, column) == (mapped.toBool() ? 1.0 : 0.0);
    case QJsonValue::Double: {
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
            return false;
        // As the value is bound: whole numbers as integers.
        const double d = mapped.toDouble();
        const double bound = sqlite_direct::storesAsInteger(d) ? double(mapped.toInteger()) : d;
        return sqlite3_column_double(s, column) == bound;
    }
    case QJsonValue::String:
        // The stored type counts as well as the content: "12" written to an INTEGER column is kept
        // as a number, so it does not match the text "12" here.
        return (type == SQLITE_TEXT || type == SQLITE_BLOB) && columnText(s, column) == mapped.toString();
    case QJsonValue::Array:
        // Compared as text against the same compact form that bound() writes, so an equal list
        // stored with other spacing counts as different.
        return (type == SQLITE_TEXT || type == SQLITE_BLOB)
            && columnText(s, column)
            == QString::fromUtf8(QJsonDocument(mapped.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return (type == SQLITE_TEXT || type == SQLITE_BLOB)
            && columnText(s, column)
            == QString::fromUtf8(QJsonDocument(mapped.toObject()).toJson(QJsonDocument::Compact));
    }
    return false;
}

int PreparedRows::Row::columnCount() const
{
    return int(static_cast<PreparedEntry *>(m_statement)->columns.size());
}

void PreparedRows::Row::read(const std::function<void(const jsonread::FieldSource &)> &reader,
                             const QStringList &jsonLists, const QStringList &jsonMaps) const
{
    // Two is the limit because the entry has room for two list names, and the reader is built
    // below for none, one or two of them.
    if (jsonMaps.isEmpty() && jsonLists.size() <= 2) {
        // The store's own row reader, as its lists read these rows: lists
        // straight from their JSON text, texts from SQLite's own UTF-8.
        PreparedEntry &entry = *static_cast<PreparedEntry *>(m_statement);
        sqlite3_stmt *s = entry.statement;
        // The last argument 0 leaves SQLite's counter running, so a changed number means the
        // statement was prepared again since the reader was made.
        const int prepared = sqlite3_stmt_status(s, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (!entry.fields || entry.fieldsPrepared != prepared || entry.fieldsLists != jsonLists) {
            // The old reader goes first: it points into the name buffers that the next two lines
            // replace.
            entry.fields.reset();
            // A missing position gives an empty name, which the branches below do not pass on.
            entry.fieldsFirst = jsonLists.value(0).toLatin1();
            entry.fieldsSecond = jsonLists.value(1).toLatin1();
            if (jsonLists.isEmpty())
                entry.fields.emplace(s);
            else if (jsonLists.size() == 1)
                entry.fields.emplace(s, std::initializer_list<const char *>{entry.fieldsFirst.constData()});
            else
                entry.fields.emplace(s, std::initializer_list<const char *>{entry.fieldsFirst.constData(),
                                                                            entry.fieldsSecond.constData()});
            entry.fieldsLists = jsonLists;
            entry.fieldsPrepared = prepared;
        }
        reader(*entry.fields);
        return;
    }
    // Made anew for each row, as it keeps nothing between rows; it reads maps and any number of
    // list columns.
    const StatementFields fields(*static_cast<PreparedEntry *>(m_statement), jsonLists, jsonMaps);
    reader(fields);
}
