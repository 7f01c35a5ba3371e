/*
 * Runs SQL on a connection in two ways: through Qt's QSqlQuery, and through SQLite's own
 * statements where the driver's work per call is to be saved. The free functions prepare anew at
 * each call, while StatementCache keeps one prepared statement per text and lends it out in
 * Statement or RawRows objects, whose destructors give it back. RowFields then reads the current
 * row by column name for record readers. Lent objects point into the cache, so they have to be
 * gone before it is cleared or destroyed, and the cache before its connection closes.
 */
#include "core/storage/sql_query.h"

#include "core/storage/sqlite_direct.h"

#include <QAtomicInteger>
#include <QJsonArray>
#include <QJsonDocument>
#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

#include <stdexcept>
#include <utility>

namespace sql {

namespace {

// Prefers the database's own message, then Qt's wording, then a fixed text, so the exception never
// carries an empty message.
[[noreturn]] void fail(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    if (text.isEmpty())
        text = QStringLiteral("database error");
    throw std::runtime_error(text.toStdString());
}

QSqlQuery prepare(const QSqlDatabase &db, const QString &statement)
{
    if (!db.isOpen())
        throw std::runtime_error("database is not open");
    QSqlQuery query(db);
    // Set before the query runs: Qt then need not keep rows already passed, but callers can step
    // through the result only once and only forwards.
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        fail(query.lastError());
    return query;
}

void run(QSqlQuery &query)
{
    if (!query.exec())
        fail(query.lastError());
}

void insertRow(const QSqlDatabase &db, const char *verb, const QString &table, const QJsonObject &row)
{
    // Both helpers walk the same QJsonObject, whose keys iterate in sorted order, so the nth value
    // belongs to the nth column named in the text. A bad name or an empty row throws before the
    // database is touched.
    exec(db, insertStatement(verb, table, row), insertValues(row));
}

} // namespace

QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantList &args)
{
    QSqlQuery query = prepare(db, statement);
    for (const QVariant &value : args)
        query.addBindValue(value);
    run(query);
    return query;
}

QSqlQuery execNamed(const QSqlDatabase &db, const QString &statement, const QVariantMap &args)
{
    QSqlQuery query = prepare(db, statement);
    for (auto it = args.begin(); it != args.end(); ++it) {
        // The keys id and :id both bind the placeholder :id. Should a map hold both, the colon
        // sorts first, so the value under the bare key is bound last and stays.
        const QString name = it.key().startsWith(u':') ? it.key() : QLatin1Char(':') + it.key();
        query.bindValue(name, it.value());
    }
    run(query);
    return query;
}

// The query has to stand on a row already. Two columns of the same name end as one key holding the
// later column's value, so joins need aliases.
QJsonObject currentRow(const QSqlQuery &query)
{
    const QSqlRecord record = query.record();
    QJsonObject row;
    for (int i = 0; i < record.count(); ++i) {
        // A NULL stays in the map as null (a missing value would drop the key).
        const jsonread::Value value = jsonread::Value::fromVariant(query.value(i));
        row.insert(record.fieldName(i), value.isMissing() ? QJsonValue(QJsonValue::Null) : value.toJson());
    }
    return row;
}

// Starts after the query's current position: a row the caller has already stepped onto is not in
// the result.
QList<QJsonObject> rows(QSqlQuery &query)
{
    QList<QJsonObject> result;
    while (query.next())
        result.append(currentRow(query));
    return result;
}

QList<QJsonObject> select(const QSqlDatabase &db, const QString &statement, const QVariantList &args)
{
    QSqlQuery query = exec(db, statement, args);
    return rows(query);
}

QList<QJsonObject> selectNamed(const QSqlDatabase &db, const QString &statement, const QVariantMap &args)
{
    QSqlQuery query = execNamed(db, statement, args);
    return rows(query);
}

std::optional<QJsonObject> selectOne(const QSqlDatabase &db, const QString &statement, const QVariantList &args)
{
    QSqlQuery query = exec(db, statement, args);
    if (!query.next())
        return std::nullopt;
    return currentRow(query);
}

// SQL NULL in the first row also comes back as a null variant, so isNull() alone does not tell it
// from having no row.
QVariant scalar(const QSqlDatabase &db, const QString &statement, const QVariantList &args)
{
    QSqlQuery query = exec(db, statement, args);
    if (!query.next())
        return QVariant();
    return query.value(0);
}

QVariant toSqlValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QVariant();
    case QJsonValue::Bool:
        return QVariant(qint64(value.toBool() ? 1 : 0));
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers go in as integers so that a quantity stays an
        // INTEGER and a text column does not receive "5.0".
        if (sqlite_direct::storesAsInteger(d))
            return QVariant(value.toInteger());
        return QVariant(d);
    }
    case QJsonValue::String:
        return QVariant(value.toString());
    case QJsonValue::Array:
        // A list such as ["a","b"] is stored as exactly that text, which RowFields can decode
        // again when the column is named in its jsonText.
        return QVariant(QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)));
    case QJsonValue::Object:
        return QVariant(QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)));
    }
    return QVariant();
}

void insert(const QSqlDatabase &db, const QString &table, const QJsonObject &row)
{
    insertRow(db, "INSERT", table, row);
}

void insertOrReplace(const QSqlDatabase &db, const QString &table, const QJsonObject &row)
{
    insertRow(db, "INSERT OR REPLACE", table, row);
}

void insertOrIgnore(const QSqlDatabase &db, const QString &table, const QJsonObject &row)
{
    insertRow(db, "INSERT OR IGNORE", table, row);
}

// Builds the text with one placeholder per key: table sales with the keys id and qty gives INSERT
// INTO sales (id, qty) VALUES (?, ?). The verb is copied in unchecked, so it has to be a constant
// of the program.
QString insertStatement(const char *verb, const QString &table, const QJsonObject &row)
{
    // SQL cannot bind a table or column name, so names go into the text itself and have to pass
    // isIdentifier first.
    if (!isIdentifier(table))
        throw std::invalid_argument("not a table name: " + table.toStdString());
    if (row.isEmpty())
        throw std::invalid_argument("no columns to insert into " + table.toStdString());
    // Written in one pass: every store insert makes this text.
    QString text;
    text.reserve(64 + row.size() * 24);
    text += QLatin1String(verb);
    text += QLatin1String(" INTO ");
    text += table;
    text += QLatin1String(" (");
    bool first = true;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QString key = it.key();
        if (!isIdentifier(key))
            throw std::invalid_argument("not a column name: " + key.toStdString());
        if (!first)
            text += QLatin1String(", ");
        text += key;
        first = false;
    }
    text += QLatin1String(") VALUES (");
    for (qsizetype i = 0; i < row.size(); ++i)
        text += i == 0 ? QLatin1String("?") : QLatin1String(", ?");
    text += QLatin1Char(')');
    return text;
}

QVariantList insertValues(const QJsonObject &row)
{
    QVariantList values;
    values.reserve(row.size());
    for (auto it = row.begin(); it != row.end(); ++it)
        values << toSqlValue(it.value());
    return values;
}

// Goes by ASCII characters only: _2nd passes, while 2nd, an accented letter, a space, a quote or a
// dotted name is refused.
bool isIdentifier(const QString &name)
{
    if (name.isEmpty() || name.front().isDigit())
        return false;
    for (const QChar c : name) {
        if (!(c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

} // namespace sql

// ---------------------------------------------------------------------------
// Statement cache
// ---------------------------------------------------------------------------

namespace sql {

// One kept driver statement. The cache holds it by unique_ptr, so its address stays the same while
// the map grows and a Statement can point at it.
struct Statement::Entry
{
    QSqlQuery query;
    // The values' shape it was last run with: their count, or the sorted
    // names. Another shape runs on a fresh statement, so a value of an
    // earlier run can never stay bound.
    QString signature;
    // Set by take and cleared by giveBack; while it is set, another run of the same text gets a
    // statement of its own.
    bool busy = false;
};

Statement::Statement(StatementCache *cache, Entry *entry, std::unique_ptr<QSqlQuery> fresh)
    : m_cache(cache), m_entry(entry), m_fresh(std::move(fresh))
{
    // The query lives on the heap in both cases, so this pointer stays right when the Statement is
    // moved.
    m_query = m_entry ? &m_entry->query : m_fresh.get();
}

// Empties the source, so its destructor neither gives the entry back a second time nor finishes a
// query it no longer owns.
Statement::Statement(Statement &&other) noexcept
    : m_cache(std::exchange(other.m_cache, nullptr)),
      m_entry(std::exchange(other.m_entry, nullptr)),
      m_fresh(std::move(other.m_fresh)),
      m_query(std::exchange(other.m_query, nullptr))
{
}

// Reaches back into the cache, so a Statement must not outlive it. This also runs while an
// exception unwinds, which frees the entry after a failed run.
Statement::~Statement()
{
    if (m_entry)
        m_cache->giveBack(m_entry);
    else if (m_fresh)
        m_fresh->finish();
}

// QSqlQuery::next() answers false both at the end and on an error; only lastError tells them
// apart, so it is looked at after each false.
bool nextRow(QSqlQuery &query)
{
    if (query.next())
        return true;
    // Stepping can fail half-way (a busy or corrupt file): that is an error,
    // not the end of the rows.
    if (query.lastError().type() != QSqlError::NoError)
        fail(query.lastError());
    return false;
}

bool Statement::next()
{
    return nextRow(*m_query);
}

int Statement::numRowsAffected() const
{
    return m_query->numRowsAffected();
}

// SQLite's statements of a connection, one per text, for statements whose
// rows are not read.
struct RawEntry
{
    sqlite3_stmt *statement = nullptr;
    bool busy = false; // its rows are being read
    qsizetype lastRows = 0; // rows its last records read gave
};

struct RawStatements
{
    sqlite3 *db = nullptr;
    std::unordered_map<QString, RawEntry> kept;

    // The statements have to go before the connection closes, because sqlite3_close refuses a
    // connection that still has unfinalized ones.
    ~RawStatements()
    {
        for (auto &entry : kept)
            sqlite3_finalize(entry.second.statement);
    }
};

namespace {

using sqlite_direct::failOn;

// A new statement of SQLite's own; null for a text of only comments.
sqlite3_stmt *prepareRaw(sqlite3 *db, const QString &statement, unsigned flags)
{
    sqlite3_stmt *prepared = nullptr;
    // The length is given in bytes: a text of 10 QChars passes 20. The null last argument drops
    // the tail, so only the first statement of a text is compiled and a second one after a
    // semicolon is not run.
    if (sqlite3_prepare16_v3(db, statement.utf16(), int(statement.size() * sizeof(QChar)), flags, &prepared,
                             nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(prepared);
        failOn(db);
    }
    return prepared;
}

void bindAllLikeQt(sqlite3 *db, sqlite3_stmt *statement, const QVariantList &args)
{
    // Too few values would leave placeholders at NULL without any error, so a different count is
    // refused before the first bind.
    if (sqlite3_bind_parameter_count(statement) != args.size())
        throw std::runtime_error("Parameter count mismatch");
    for (qsizetype i = 0; i < args.size(); ++i) {
        // SQLite numbers its parameters from 1, the list from 0.
        if (sqlite_direct::bindVariant(statement, int(i) + 1, args.at(i)) != SQLITE_OK)
            failOn(db);
    }
}

} // namespace

RawRows::RawRows(sqlite3_stmt *statement, RawEntry *kept)
    : m_statement(statement), m_kept(kept)
{
}

RawRows::RawRows(RawRows &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)), m_kept(std::exchange(other.m_kept, nullptr))
{
}

// Ends the loan: a kept statement is made ready for its next run, one of this object's own is
// finalized, and a moved-from object or a text of only comments has nothing to do. The kept entry
// sits in the cache's map, so this must run before the cache is cleared.
RawRows::~RawRows()
{
    if (!m_statement)
        return;
    if (m_kept) {
        // Reset, so it holds no read snapshot, and without values.
        sqlite3_reset(m_statement);
        // A reset alone keeps the bound values, so they are cleared in a step of their own.
        sqlite3_clear_bindings(m_statement);
        m_kept->busy = false;
    } else {
        sqlite3_finalize(m_statement);
    }
}

// Callers stop at the first false: stepping a finished statement again would start it from the
// beginning. After a throw the destructor still resets or finalizes the statement.
bool RawRows::next()
{
    if (!m_statement)
        return false;
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        failOn(sqlite3_db_handle(m_statement));
    return false;
}

qsizetype RawRows::rowsLastTime() const
{
    return m_kept ? m_kept->lastRows : 0;
}

void RawRows::noteRows(qsizetype count)
{
    if (m_kept)
        m_kept->lastRows = count;
}

RawRows readRows(const QSqlDatabase &db, const QString &statement, const QVariantList &args)
{
    sqlite3 *handle = sqlite_direct::handleOf(db);
    // The statement gets its owner before the values are bound, so a failed bind finalizes it on
    // the way out.
    RawRows rows(prepareRaw(handle, statement, 0), nullptr);
    if (rows.m_statement)
        bindAllLikeQt(handle, rows.m_statement, args);
    return rows;
}

// Finds or prepares the kept statement for this text and lends it out with its values bound but
// not yet stepped; errors of execution therefore show only at the caller's first next().
RawRows StatementCache::rows(const QString &statement, const QVariantList &args)
{
    if (!m_raw) {
        m_raw = std::make_unique<RawStatements>();
        // The handle is fetched at the first use and kept until clear(), so the connection must
        // not be closed and opened again in between.
        m_raw->db = sqlite_direct::handleOf(m_db);
    }
    sqlite3 *db = m_raw->db;
    auto it = m_raw->kept.find(statement);
    if (it == m_raw->kept.end()) {
        sqlite3_stmt *prepared = prepareRaw(db, statement, SQLITE_PREPARE_PERSISTENT);
        // A text of only comments has no statement; it is not kept, and the empty RawRows ends at
        // its first next().
        if (!prepared)
            return RawRows(nullptr, nullptr);
        it = m_raw->kept.emplace(statement, RawEntry{prepared, false, 0}).first;
    }
    RawEntry &entry = it->second;
    // Still being read by an outer caller: a statement of its own leaves
    // the outer rows alone.
    RawRows out = entry.busy ? RawRows(prepareRaw(db, statement, 0), nullptr) : RawRows(entry.statement, &entry);
    // Marked before binding: if a bind throws, the destructor of out resets the statement and
    // clears the mark, so the entry does not stay busy for good.
    if (out.m_kept)
        entry.busy = true;
    if (out.m_statement)
        bindAllLikeQt(db, out.m_statement, args);
    return out;
}

StatementCache::StatementCache(const QSqlDatabase &db)
    : m_db(db)
{
}

StatementCache::~StatementCache()
{
    clear();
}

// Statement and RawRows objects still alive would point at freed entries, so none may be left. The
// cache itself can be used again afterwards; each text is then prepared anew.
void StatementCache::clear()
{
    m_entries.clear();
    m_raw.reset();
}

// A text run through both exec and write counts twice, since the driver's statements and SQLite's
// own are kept in separate maps.
int StatementCache::size() const
{
    return int(m_entries.size() + (m_raw ? m_raw->kept.size() : 0));
}

void StatementCache::write(const QString &statement, const QVariantList &args)
{
    // Stepped once to its end (or its first row, which nobody reads) and
    // reset when `rows` goes, whichever way this ends.
    RawRows rows = this->rows(statement, args);
    rows.next();
}

// Lends the kept statement only when it is idle and has the same signature; otherwise the caller
// gets one prepared for this use alone. An entry keeps the signature of its first run, so a text
// first run with 2 values is prepared afresh each time it is run with 3.
Statement StatementCache::take(const QString &statement, const QString &signature)
{
    const auto it = m_entries.find(statement);
    if (it == m_entries.end()) {
        auto entry = std::make_unique<Statement::Entry>();
        // Prepared before the map is touched, so a text that does not compile throws and leaves no
        // entry behind.
        entry->query = prepare(m_db, statement);
        entry->signature = signature;
        entry->busy = true;
        Statement::Entry *kept = entry.get();
        m_entries.emplace(statement, std::move(entry));
        return Statement(this, kept, nullptr);
    }
    Statement::Entry *entry = it->second.get();
    if (!entry->busy && entry->signature == signature) {
        entry->busy = true;
        return Statement(this, entry, nullptr);
    }
    // Still being read by an outer caller (or run with other values): a
    // statement of its own leaves the outer rows alone.
    return Statement(this, nullptr, std::make_unique<QSqlQuery>(prepare(m_db, statement)));
}

void StatementCache::giveBack(Statement::Entry *entry) noexcept
{
    // finish() ends the read and its lock but keeps the statement prepared, which is what makes
    // the next run of the text cheap.
    entry->query.finish();
    entry->busy = false;
}

Statement StatementCache::exec(const QString &statement, const QVariantList &args)
{
    Statement st = take(statement, QString::number(args.size()));
    QSqlQuery &query = st.query();
    // Bound by index, so each value replaces the one left at that place by the earlier run; the
    // equal count in the signature ensures that none is left over.
    for (qsizetype i = 0; i < args.size(); ++i)
        query.bindValue(int(i), args.at(i));
    run(query);
    return st;
}

Statement StatementCache::execNamed(const QString &statement, const QVariantMap &args)
{
    // QVariantMap keeps its keys sorted: the key list is the signature.
    Statement st = take(statement, args.keys().join(u','));
    QSqlQuery &query = st.query();
    for (auto it = args.begin(); it != args.end(); ++it) {
        const QString name = it.key().startsWith(u':') ? it.key() : QLatin1Char(':') + it.key();
        query.bindValue(name, it.value());
    }
    run(query);
    return st;
}

// ---------------------------------------------------------------------------
// Row fields
// ---------------------------------------------------------------------------

RowFields::RowFields(sqlite3_stmt *statement, std::initializer_list<const char *> jsonText)
    : m_statement(statement), m_jsonText(jsonText)
{
    // Only room is reserved here; the names wait for the first lookup. The jsonText pointers are
    // kept without copying their texts, so they have to outlive the reader, as string literals do.
    m_slots.reserve(statement ? std::size_t(sqlite3_column_count(statement)) : 0);
}

RowFields::RowFields(const QSqlQuery &query, std::initializer_list<const char *> jsonText)
    : m_query(&query), m_jsonText(jsonText)
{
    // The driver's column names are copied at once, but the query itself is only pointed at and
    // has to outlive this object.
    const QSqlRecord record = query.record();
    m_columns.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        m_columns << record.fieldName(i);
}

// Searches the known keys as a ring from m_next. With id, name and qty known and m_next at 1, it
// looks at name, qty, then id; a hit on name moves m_next to 2, where a reader with a fixed order
// asks next.
RowFields::Slot RowFields::slot(const char *key) const
{
    const std::size_t count = m_slots.size();
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t i = m_next + k;
        if (i >= count)
            i -= count;
        // Compares addresses, not texts. Equal literals at different addresses merely get a slot
        // each, but a buffer refilled with another key would hit the wrong slot, so keys have to
        // be lasting constants.
        if (m_slots[i].key == key) {
            m_next = i + 1 < count ? i + 1 : 0;
            return m_slots[i];
        }
    }
    // A key without a column is remembered too, with column -1, so the search by name is not
    // repeated for each row.
    Slot found{key, -1, false};
    if (m_statement) {
        if (!m_namesTaken) {
            const int columns = sqlite3_column_count(m_statement);
            m_names.reserve(std::size_t(columns));
            for (int c = 0; c < columns; ++c)
                m_names.push_back(sqlite3_column_name(m_statement, c));
            m_namesTaken = true;
        }
        for (std::size_t c = 0; c < m_names.size(); ++c) {
            if (m_names[c] && qstrcmp(m_names[c], key) == 0) {
                found.column = int(c);
                break;
            }
        }
    } else {
        const QLatin1StringView name(key);
        for (qsizetype c = 0; c < m_columns.size(); ++c) {
            if (m_columns.at(c) == name) {
                found.column = int(c);
                break;
            }
        }
    }
    for (const char *column : m_jsonText) {
        if (qstrcmp(column, key) == 0)
            found.jsonText = true;
    }
    m_slots.push_back(found);
    // Back to the first slot: once the first row has made all its slots, the second row begins
    // with the key that was asked first.
    m_next = 0;
    return found;
}

namespace {

// A text column of the current row as the driver gives it (SQLite's UTF-16
// taken as it is): valid UTF-8, which is what the store writes, decodes to
// the same text straight from SQLite's own bytes, without SQLite converting
// it first. A leading byte order mark, which QString::fromUtf8 (and
// fromUtf16) would drop, stays, as it does in the driver's rows.
QString rowText(sqlite3_stmt *statement, int column)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    // Asked after sqlite3_column_text, so that the size is that of the UTF-8 form.
    const int size = sqlite3_column_bytes(statement, column);
    const QByteArrayView utf8(bytes, size);
    if (utf8.isValidUtf8() && !utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    // This call may convert the value in place, after which the UTF-8 pointer above is no longer
    // valid. The size comes in bytes, so 10 bytes make 5 QChars.
    const auto *text = static_cast<const QChar *>(sqlite3_column_text16(statement, column));
    return text ? QString(text, sqlite3_column_bytes16(statement, column) / 2) : QString();
}

// A column of the current row as jsonread::Value::fromVariant reads what the
// driver gives (QSQLiteResult: an integer as qint64, a real as double, text
// as a QString, bytes as QByteArray, NULL as a null value), without the
// QVariant between them.
jsonread::Value rowValue(sqlite3_stmt *statement, int column, int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return jsonread::Value::integer(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return jsonread::Value::number(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        // The empty value means missing, which find hands on for a NULL in a JSON text column.
        return {};
    case SQLITE_BLOB:
        return jsonread::Value::fromString(
            QString::fromUtf8(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                              sqlite3_column_bytes(statement, column)));
    default:
        return jsonread::Value::fromString(rowText(statement, column));
    }
}

} // namespace

// Takes the first key whose column exists and is not NULL, so later keys serve as fallbacks. A
// JSON text column ends the search even when it is NULL: with the keys items and lines, a NULL in
// items gives a missing value and lines is not asked.
jsonread::Value RowFields::find(jsonread::Keys keys) const
{
    for (const char *key : keys) {
        const Slot s = slot(key);
        if (s.column < 0)
            continue;
        if (m_statement) {
            // Read before any text is fetched, because SQLite leaves the answer undefined once a
            // value has been converted.
            const int type = sqlite3_column_type(m_statement, s.column);
            if (s.jsonText && type == SQLITE_TEXT) {
                // As the store decodes such a column before reading a row
                // map: the column is taken even when it holds nothing.
                const QString text = rowText(m_statement, s.column);
                if (text.isEmpty())
                    return jsonread::Value::fromJson(QJsonArray());
                return jsonread::Value::fromJsonText(text, s.key);
            }
            if (m_shareTexts && type == SQLITE_TEXT)
                return jsonread::Value::fromString(shared(s.column, rowText(m_statement, s.column)));
            if (s.jsonText || type != SQLITE_NULL)
                return rowValue(m_statement, s.column, type);
            continue;
        }
        // The same rules as above for rows that come through Qt's driver; a change to one branch
        // belongs in the other as well, or a record would read differently by its source.
        const QVariant value = m_query->value(s.column);
        if (s.jsonText) {
            if (!value.isNull() && value.typeId() == QMetaType::QString) {
                const QString text = value.toString();
                if (text.isEmpty())
                    return jsonread::Value::fromJson(QJsonArray());
                return jsonread::Value::fromJsonText(text, s.key);
            }
            return jsonread::Value::fromVariant(value);
        }
        if (!value.isNull()) {
            if (m_shareTexts && value.typeId() == QMetaType::QString)
                return jsonread::Value::fromString(shared(s.column, value.toString()));
            return jsonread::Value::fromVariant(value);
        }
    }
    return {};
}

// Hands back an earlier equal text where one is kept, so that records share its buffer through
// QString's implicit sharing and the new copy is dropped. Empty texts and those over 64 characters
// pass through uncounted.
QString RowFields::shared(int column, QString text) const
{
    // Long texts (a description, a note) seldom repeat; at most this many
    // texts of a column are kept, from its 17th text on.
    constexpr qsizetype longest = 64;
    constexpr int keptPerColumn = 64;
    constexpr int readAsTheyAre = 16;
    if (text.isEmpty() || text.size() > longest)
        return text;
    if (std::size_t(column) >= m_texts.size())
        m_texts.resize(std::size_t(column) + 1);
    ColumnTexts &texts = m_texts[std::size_t(column)];
    // The first 16 texts of a column only raise the count; the 17th is the first to be looked up.
    if (texts.off || ++texts.asked <= readAsTheyAre)
        return text;
    if (const auto known = texts.kept.constFind(text); known != texts.kept.cend()) {
        ++texts.found;
        return *known;
    }
    if (texts.kept.size() < keptPerColumn) {
        // Reached when the set is full and the text is new. If the first 80 counted texts bring 64
        // different ones to keep, the 81st finds 0 * 2 < 65 and turns the column off. With 50 hits
        // in 100 lookups, 100 < 100 is false and it stays on.
        texts.kept.insert(text);
    } else if (texts.found * 2 < texts.asked - readAsTheyAre) {
        // Mostly new texts (ids, names): not worth a look per row.
        texts.off = true;
        texts.kept.clear();
    }
    return text;
}

// Follows the choice of find, so both read the same column: absent columns are passed over and the
// first present one decides. The view points into SQLite's memory and holds only until the next
// step, reset or conversion, so it has to be used at once.
std::optional<QByteArrayView> RowFields::listText(jsonread::Keys keys) const
{
    if (!m_statement)
        return std::nullopt;
    for (const char *key : keys) {
        const Slot s = slot(key);
        if (s.column < 0)
            continue;
        if (!s.jsonText || sqlite3_column_type(m_statement, s.column) != SQLITE_TEXT)
            return std::nullopt;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, s.column));
        return QByteArrayView(text, sqlite3_column_bytes(m_statement, s.column));
    }
    return std::nullopt;
}

void RowFields::eachObject(jsonread::Keys keys,
                           const std::function<void(const jsonread::FieldSource &)> &each) const
{
    if (const auto text = listText(keys)) {
        if (text->isEmpty())
            return; // the empty text is the empty list
        if (jsonread::eachObjectInText(*text, each))
            return;
    }
    // Taken for driver rows, for a column that is no JSON text, and when the direct reading
    // answers false.
    FieldSource::eachObject(keys, each);
}

QStringList RowFields::strings(jsonread::Keys keys) const
{
    if (const auto text = listText(keys)) {
        QStringList out;
        // The list is local to this attempt, so whatever a failed reading put into it is dropped
        // before the base class starts over.
        if (text->isEmpty() || jsonread::stringsInText(*text, out))
            return out; // the empty text is the empty list
    }
    return FieldSource::strings(keys);
}

} // namespace sql

// Opens, reads, closes and removes within one call, because a Qt connection may be used only on
// the thread that made it. Failures come back as text instead of exceptions, and `read` must let
// go of its queries before it returns.
std::optional<QString> sql::readOnOwnConnection(const QString &filePath, const QString &what,
                                                const std::function<void(const QSqlDatabase &)> &read)
{
    static QAtomicInteger<quint64> readers;
    // The atomic count gives each call its own connection name, so readers on several threads do
    // not replace one another's connection.
    const QString name = QStringLiteral("tovra_reader_%1").arg(++readers);
    std::optional<QString> error;
    {
        // Lives in an inner block so that the handle is gone before removeDatabase, which would
        // otherwise find the connection still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(filePath);
        // Read-only also means that a missing file is an error and is not created. A lock held by
        // a writer is waited for up to 5000 milliseconds before the read fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            try {
                read(db);
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            } catch (...) {
                error = QStringLiteral("%1 could not be read").arg(what);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}
