// A period's figures read from the columns the reports add up: the same rows
// in the same order as the record lists (getSales, getIncome, ...), each row's
// time tested against the period as the record's would be, but without
// making every record whole.

#include "core/storage/app_database.h"
#include "core/storage/period_figures.h"
#include "core/storage/sql_query.h"
#include "core/storage/sqlite_direct.h"
#include "shared/utils/json_scan.h"
#include "shared/utils/period_bounds.h"

#include "core/storage/own_connection.h"
#include "core/storage/schema.h"
#include "shared/models/finance.h"

#include <QByteArrayView>
#include <QHash>
#include <QSqlDatabase>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Whether a stored time lies in the period. A time written by this system
// ("2025-03-05T09:07:00.000") whose day lies more than a day inside the
// period's first and last days is in it whatever the time-zone rules; any
// other time (near an edge, or with a zone) is read as its record reads it.
class PeriodTimeTest
{
public:
    explicit PeriodTimeTest(const PeriodBounds &in) : m_in(in)
    {
        if (in.from().isValid() && in.until().isValid()) {
            m_after = in.from().date().addDays(1).toString(Qt::ISODate).toLatin1();
            m_before = in.until().date().addDays(-1).toString(Qt::ISODate).toLatin1();
        }
    }

    bool holds(sqlite3_stmt *statement, int column) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        if (!text)
            return false;
        if (!m_after.isEmpty() && (size == 23 || size == 26) && text[10] == 'T') {
            const QByteArrayView day(text, 10);
            if (day > QByteArrayView(m_after) && day < QByteArrayView(m_before))
                return true;
        }
        const auto time = DateTime::parse(QString::fromUtf8(text, size));
        return time && m_in.holds(*time);
    }

private:
    const PeriodBounds &m_in;
    QByteArray m_after;  // the first day wholly inside, less one
    QByteArray m_before; // the last day wholly inside, plus one
};

// A text column of a run of rows: a row holding the same text as the row
// before gets the string made for that row instead of a new one (a
// period's rows name a few locations and categories, over and over).
class RepeatedText
{
public:
    QString text(sqlite3_stmt *statement, int column)
    {
        if (sqlite3_column_type(statement, column) != SQLITE_TEXT)
            return sqlite_direct::columnText(statement, column);
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        const QByteArrayView now(bytes, sqlite3_column_bytes(statement, column));
        if (!m_known || now != QByteArrayView(m_bytes)) {
            m_bytes = now.toByteArray();
            m_text = sqlite_direct::columnText(statement, column);
            m_known = true;
        }
        return m_text;
    }
    std::optional<QString> optionalText(sqlite3_stmt *statement, int column)
    {
        if (sqlite3_column_type(statement, column) == SQLITE_NULL)
            return std::nullopt;
        return text(statement, column);
    }

private:
    QByteArray m_bytes;
    QString m_text;
    bool m_known = false;
};

// A JSON quantity as SaleItem reads it: missing 1, whole as it is, a real
// truncated toward zero.
qint64 lineQuantity(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return 1;
    case SQLITE_FLOAT:
        return qint64(std::trunc(sqlite3_column_double(statement, column)));
    default:
        return sqlite3_column_int64(statement, column);
    }
}

// A JSON number as a line's quantity and as its cost read it.
struct LineNumber
{
    qint64 qty = 1;
    double cost = 0;
};

// The JSON text of a sale's lines, read for the keys the figures take.
// Strict: anything outside JSON's own grammar, and anything this reading
// leaves to SQLite, fails.
class LinesText
{
public:
    LinesText(const char *text, int size) : m_in(QByteArrayView(text, size)) {}

    bool take(char c)
    {
        m_in.skipSpace();
        return m_in.take(c);
    }
    bool atEnd()
    {
        m_in.skipSpace();
        return m_in.atEnd();
    }

    // A key, after its opening quote: false for one with an escape in it
    // (SQLite matches keys as written).
    bool key(QByteArrayView *name)
    {
        const char *start = m_in.at;
        bool escaped = false;
        if (!stringBody(&escaped) || escaped)
            return false;
        *name = QByteArrayView(start, m_in.at - 1 - start);
        return true;
    }

    // A number's text; `whole` when it has neither a fraction nor an exponent.
    bool number(QByteArrayView *text, bool *whole)
    {
        m_in.skipSpace();
        const char *start = m_in.at;
        if (!m_in.number(whole))
            return false;
        *text = QByteArrayView(start, m_in.at - start);
        return true;
    }

    bool literal(QByteArrayView word)
    {
        m_in.skipSpace();
        return m_in.takeWord(word);
    }

    // Any value, passed over.
    bool skipValue(int depth = 0)
    {
        constexpr int kDeepest = 64;
        m_in.skipSpace();
        if (m_in.atEnd() || depth > kDeepest)
            return false;
        switch (*m_in.at) {
        case '"': {
            ++m_in.at;
            bool escaped = false;
            return stringBody(&escaped);
        }
        case '{':
            ++m_in.at;
            if (take('}'))
                return true;
            do {
                bool escaped = false;
                if (!take('"') || !stringBody(&escaped) || !take(':') || !skipValue(depth + 1))
                    return false;
            } while (take(','));
            return take('}');
        case '[':
            ++m_in.at;
            if (take(']'))
                return true;
            do {
                if (!skipValue(depth + 1))
                    return false;
            } while (take(','));
            return take(']');
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default: {
            QByteArrayView text;
            bool whole = false;
            return number(&text, &whole);
        }
        }
    }

private:
    // A string after its opening quote, up to and past its closing one.
    bool stringBody(bool *escaped)
    {
        for (;;) {
            m_in.skipPlain();
            if (m_in.take('"'))
                return true;
            if (!m_in.take('\\'))
                return false; // the end, or a control character
            *escaped = true;
            char16_t unit = 0;
            if (!m_in.escape(&unit))
                return false;
        }
    }

    jsonscan::Cursor m_in;
};

// A sale's lines' quantities and costs as SQLite's json_each gives them
// with `value ->> 'qty'` and COALESCE(`->> 'cost_price'`, `->> 'costPrice'`).
// The text this system writes (an array of objects, those keys once each,
// holding numbers or null, no escapes in keys) is read here, whole numbers
// directly; every other number is converted by SQLite (once per text), and
// any other items text is read by SQLite whole, on the same connection,
// so the figures are SQLite's reading of the text whichever way it went.
class LineCostReader
{
public:
    explicit LineCostReader(sqlite3 *db) : m_db(db) {}
    ~LineCostReader()
    {
        sqlite3_finalize(m_lines);
        sqlite3_finalize(m_number);
    }
    LineCostReader(const LineCostReader &) = delete;
    LineCostReader &operator=(const LineCostReader &) = delete;

    // The lines of the row's items column.
    void read(sqlite3_stmt *row, int column, QList<SaleLineCost> &lines)
    {
        lines.clear();
        if (sqlite3_column_type(row, column) == SQLITE_TEXT) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, column));
            if (text && readPlain(LinesText(text, sqlite3_column_bytes(row, column)), lines))
                return;
            lines.clear();
        }
        readBySqlite(sqlite3_column_value(row, column), lines);
    }

private:
    bool readPlain(LinesText text, QList<SaleLineCost> &lines)
    {
        if (!text.take('['))
            return false;
        if (text.take(']'))
            return text.atEnd();
        do {
            if (!text.take('{'))
                return false;
            std::optional<LineNumber> qty, costPrice, costPriceCamel;
            bool seenQty = false, seenCost = false, seenCostCamel = false;
            if (!text.take('}')) {
                do {
                    QByteArrayView name;
                    if (!text.take('"') || !text.key(&name) || !text.take(':'))
                        return false;
                    std::optional<LineNumber> *target = nullptr;
                    bool *seen = nullptr;
                    if (name == "qty") {
                        target = &qty;
                        seen = &seenQty;
                    } else if (name == "cost_price") {
                        target = &costPrice;
                        seen = &seenCost;
                    } else if (name == "costPrice") {
                        target = &costPriceCamel;
                        seen = &seenCostCamel;
                    }
                    if (!target) {
                        if (!text.skipValue())
                            return false;
                        continue;
                    }
                    // A key twice: which one counts is SQLite's to say.
                    if (*seen)
                        return false;
                    *seen = true;
                    if (text.literal("null"))
                        continue;
                    QByteArrayView digits;
                    bool whole = false;
                    if (!text.number(&digits, &whole))
                        return false; // a text, a flag, a list or an object
                    *target = numberOf(digits, whole);
                } while (text.take(','));
                if (!text.take('}'))
                    return false;
            }
            SaleLineCost line;
            line.qty = qty ? qty->qty : 1;
            line.costPrice = costPrice ? costPrice->cost : costPriceCamel ? costPriceCamel->cost : 0;
            lines.append(line);
        } while (text.take(','));
        return text.take(']') && text.atEnd();
    }

    LineNumber numberOf(QByteArrayView digits, bool whole)
    {
        // Up to 18 digits always fit in 64 bits; SQLite reads them as that integer.
        constexpr qsizetype kSafeDigits = 18;
        const bool negative = digits.startsWith('-');
        if (whole && digits.size() - (negative ? 1 : 0) <= kSafeDigits) {
            qint64 value = 0;
            for (const char c : digits.sliced(negative ? 1 : 0))
                value = value * 10 + (c - '0');
            if (negative)
                value = -value;
            return {value, double(value)};
        }
        const auto known = m_numbers.constFind(QByteArray::fromRawData(digits.data(), digits.size()));
        if (known != m_numbers.cend())
            return *known;
        if (!m_number)
            m_number = prepare("SELECT ?1 ->> '$'");
        sqlite3_reset(m_number);
        if (sqlite3_bind_text(m_number, 1, digits.data(), int(digits.size()), SQLITE_STATIC) != SQLITE_OK)
            sqlite_direct::failOn(m_db);
        if (sqlite3_step(m_number) != SQLITE_ROW)
            sqlite_direct::failOn(m_db);
        const LineNumber number{lineQuantity(m_number, 0),
                                sqlite3_column_type(m_number, 0) == SQLITE_NULL ? 0
                                                                               : sqlite3_column_double(m_number, 0)};
        sqlite3_reset(m_number);
        m_numbers.insert(digits.toByteArray(), number);
        return number;
    }

    void readBySqlite(sqlite3_value *items, QList<SaleLineCost> &lines)
    {
        if (!m_lines)
            m_lines = prepare("SELECT j.value ->> 'qty', "
                              "COALESCE(j.value ->> 'cost_price', j.value ->> 'costPrice') FROM json_each(?1) j");
        sqlite3_reset(m_lines);
        if (sqlite3_bind_value(m_lines, 1, items) != SQLITE_OK)
            sqlite_direct::failOn(m_db);
        int rc;
        while ((rc = sqlite3_step(m_lines)) == SQLITE_ROW) {
            const double cost = sqlite3_column_type(m_lines, 1) == SQLITE_NULL ? 0 : sqlite3_column_double(m_lines, 1);
            lines.append({lineQuantity(m_lines, 0), cost});
        }
        if (rc != SQLITE_DONE) {
            const std::runtime_error failure(sqlite3_errmsg(m_db));
            sqlite3_reset(m_lines);
            throw failure;
        }
        sqlite3_reset(m_lines);
    }

    sqlite3_stmt *prepare(const char *statement)
    {
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v2(m_db, statement, -1, &prepared, nullptr) != SQLITE_OK) {
            sqlite3_finalize(prepared);
            sqlite_direct::failOn(m_db);
        }
        return prepared;
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_lines = nullptr;  // a whole items text read by SQLite
    sqlite3_stmt *m_number = nullptr; // one number read by SQLite
    QHash<QByteArray, LineNumber> m_numbers;
};

// The sales of a period with their lines' text, in getSales' order (the
// sales' index). `lastIncluded`: the period's end is in it (the last
// slice's), else the slice ends before it.
QString saleFiguresStatement(bool lastIncluded)
{
    return QStringLiteral("SELECT created_at, location_id, total, items FROM sales "
                          "WHERE biz_id = ? AND voided = 0 "
                          "AND created_at >= ? AND created_at %1 ? "
                          "ORDER BY created_at DESC")
        .arg(lastIncluded ? QStringLiteral("<=") : QStringLiteral("<"));
}

// Hands on each sale of `sales` (saleFiguresStatement's rows) whose time
// the period holds, with its lines.
void eachSaleOfRows(sql::RawRows &sales, const PeriodTimeTest &period,
                    const std::function<void(const SaleFigures &)> &each)
{
    sqlite3_stmt *statement = sales.statement();
    LineCostReader lines(sqlite3_db_handle(statement));
    RepeatedText location;
    SaleFigures sale;
    while (sales.next()) {
        if (!period.holds(statement, 0))
            continue;
        sale.locationId = location.optionalText(statement, 1);
        sale.total = sqlite3_column_double(statement, 2);
        lines.read(statement, 3, sale.lines);
        each(sale);
    }
}

// A period longer than a few weeks is read in slices of its time, each a
// range of the stored times' text: the edges from `from` to `to`, each
// above the one before, so every stored time falls in exactly one slice
// ([edge, next edge), the last one's end included). Two edges: one slice.
QStringList sliceEdges(const DateTime &from, const DateTime &to)
{
    constexpr qint64 kSliceDays = 45;
    constexpr int kMostSlices = 4;
    if (!from.isValid() || !to.isValid())
        return {from.toIso(), to.toIso()};
    QStringList edges{from.toIso()};
    const qint64 seconds = (to.toUsecsSinceEpoch() - from.toUsecsSinceEpoch()) / 1000000;
    const int slices = int(std::clamp<qint64>(seconds / (kSliceDays * 86400), 1, kMostSlices));
    for (int i = 1; i < slices; ++i) {
        const QString edge = from.addSecs(seconds / slices * i).toIso();
        if (edge > edges.last())
            edges << edge;
    }
    const QString end = to.toIso();
    if (end <= edges.last())
        return {edges.first(), end};
    edges << end;
    return edges;
}

// What a slice read on another thread hands back.
struct SliceFigures
{
    std::vector<SaleFigures> sales;
    QString error;
};

} // namespace

void AppDatabase::eachSaleFigures(const QString &bizId, const DateTime &from, const DateTime &to,
                                  const PeriodBounds &in, const std::function<void(const SaleFigures &)> &each)
{
    const PeriodTimeTest period(in);
    const QString fromText = from.toIso();
    const QString toText = to.toIso();
    const QStringList edges = sliceEdges(from, to);
    // One slice (a short period, or a read inside this connection's open
    // transaction, whose rows another connection would not see).
    if (edges.size() <= 2 || sqlite3_get_autocommit(sqlite_direct::handleOf(db())) == 0) {
        sql::RawRows lines = rows(saleFiguresStatement(true), {bizId, fromText, toText});
        eachSaleOfRows(lines, period, each);
        return;
    }
    // Each older slice read on a thread and a read-only connection of its
    // own while this one reads the newest; handed on newest first, so the
    // figures come in the one read's order.
    const int slices = int(edges.size()) - 1;
    std::vector<SliceFigures> older(std::size_t(slices - 1));
    std::vector<std::thread> readers;
    readers.reserve(older.size());
    const QString path = filePath();
    for (int i = 0; i + 1 < slices; ++i) {
        // Slice i, newest first after the newest: [edges[k], edges[k + 1]).
        const int k = slices - 2 - i;
        readers.emplace_back([&, k, target = &older[std::size_t(i)]] {
            try {
                const bool opened = onOwnConnection(
                    path, QStringLiteral("period_figures"),
                    [&](const QSqlDatabase &connection) {
                        sql::RawRows lines = sql::readRows(connection, saleFiguresStatement(false),
                                                           {bizId, edges[k], edges[k + 1]});
                        eachSaleOfRows(lines, period,
                                        [target](const SaleFigures &sale) { target->sales.push_back(sale); });
                    },
                    OwnConnection::readOnly);
                if (!opened)
                    target->error = QStringLiteral("the sales could not be read");
            } catch (const std::exception &e) {
                target->error = QString::fromUtf8(e.what());
            } catch (...) {
                target->error = QStringLiteral("the sales could not be read");
            }
        });
    }
    std::exception_ptr failure;
    try {
        sql::RawRows lines = rows(saleFiguresStatement(true), {bizId, edges[slices - 1], edges[slices]});
        eachSaleOfRows(lines, period, each);
    } catch (...) {
        failure = std::current_exception();
    }
    for (std::thread &reader : readers)
        reader.join();
    if (failure)
        std::rethrow_exception(failure);
    for (const SliceFigures &slice : older) {
        if (!slice.error.isEmpty())
            throw std::runtime_error(slice.error.toStdString());
    }
    for (const SliceFigures &slice : older) {
        for (const SaleFigures &sale : slice.sales)
            each(sale);
    }
}

void AppDatabase::eachMoneyFigure(MoneyTable table, const QString &bizId, const DateTime &from, const DateTime &to,
                                  const PeriodBounds &in, const std::function<void(const MoneyFigure &)> &each)
{
    QString statement;
    switch (table) {
    case MoneyTable::income:
        statement = QStringLiteral("SELECT date, location_id, category, amount, voided FROM income "
                                   "WHERE biz_id = ? AND voided = 0 AND date >= ? AND date <= ? ORDER BY date DESC");
        break;
    case MoneyTable::countedIncome:
        // The term of the counted income's index written out, so the read
        // goes through that index, which the mirroring rows never enter.
        statement = QStringLiteral("SELECT date, location_id, category, amount, voided FROM income "
                                   "WHERE biz_id = ? AND voided = 0 AND date >= ? AND date <= ? AND %1 "
                                   "AND category <> ? ORDER BY date DESC")
                        .arg(schema::countedIncomeTerm());
        break;
    case MoneyTable::expenses:
        statement = QStringLiteral("SELECT date, location_id, category, amount, voided FROM expenses "
                                   "WHERE biz_id = ? AND voided = 0 AND date >= ? AND date <= ? ORDER BY date DESC");
        break;
    case MoneyTable::agentTransactions:
        statement = QStringLiteral("SELECT created_at, location_id, type, commission, voided FROM pos_transactions "
                                   "WHERE biz_id = ? AND created_at >= ? AND created_at <= ? "
                                   "ORDER BY created_at DESC");
        break;
    }
    QVariantList args{bizId, from.toIso(), to.toIso()};
    if (table == MoneyTable::countedIncome)
        args << IncomeRecord::categoryCreditReceived;
    sql::RawRows records = rows(statement, args);
    const PeriodTimeTest period(in);
    sqlite3_stmt *raw = records.statement();
    MoneyFigure figure;
    RepeatedText location;
    RepeatedText category;
    while (records.next()) {
        if (!period.holds(raw, 0))
            continue;
        figure.locationId = location.optionalText(raw, 1);
        figure.category = category.text(raw, 2);
        figure.amount = sqlite3_column_double(raw, 3);
        figure.voided = sqlite3_column_int64(raw, 4) != 0;
        each(figure);
    }
}
