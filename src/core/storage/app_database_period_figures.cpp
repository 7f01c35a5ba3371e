// A period's figures read from the columns the reports add up: the same rows
// in the same order as the record lists (getSales, getIncome, ...), each row's
// time tested against the period as the record's would be, but without
// making every record whole.

#include "core/storage/app_database.h"
#include "core/storage/period_figures.h"
#include "core/storage/sql_query.h"
#include "core/storage/sqlite_direct.h"
#include "shared/utils/period_bounds.h"

#include "core/storage/own_connection.h"
#include "core/storage/schema.h"
#include "shared/models/finance.h"

#include <QByteArrayView>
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

std::optional<QString> figureLocation(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite_direct::columnText(statement, column);
}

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

// The sales' lines of a period (one row per line, a sale without lines one
// row with no line), in getSales' order: the sales' index, each sale's
// lines in turn. `lastIncluded`: the period's end is in it (the last
// slice's), else the slice ends before it.
QString saleFiguresStatement(bool lastIncluded)
{
    return QStringLiteral("SELECT s.rowid, s.created_at, s.location_id, s.total, j.type, "
                          "j.value ->> 'qty', "
                          "COALESCE(j.value ->> 'cost_price', j.value ->> 'costPrice') "
                          "FROM sales s LEFT JOIN json_each(s.items) j "
                          "WHERE s.biz_id = ? AND s.voided = 0 "
                          "AND s.created_at >= ? AND s.created_at %1 ? "
                          "ORDER BY s.created_at DESC")
        .arg(lastIncluded ? QStringLiteral("<=") : QStringLiteral("<"));
}

// Hands on each sale of `lines` (saleFiguresStatement's rows) whose time the
// period holds, with its lines.
void eachSaleOfLines(sql::RawRows &lines, const PeriodTimeTest &period,
                     const std::function<void(const SaleFigures &)> &each)
{
    sqlite3_stmt *statement = lines.statement();
    SaleFigures sale;
    qint64 saleRow = 0;
    bool open = false; // `sale` holds a sale of the period not yet handed on
    bool skipping = false;
    while (lines.next()) {
        const qint64 row = sqlite3_column_int64(statement, 0);
        if (!(open || skipping) || row != saleRow) {
            if (open)
                each(sale);
            saleRow = row;
            open = period.holds(statement, 1);
            skipping = !open;
            if (open) {
                sale.locationId = figureLocation(statement, 2);
                sale.total = sqlite3_column_double(statement, 3);
                sale.lines.clear();
            }
        }
        if (!open || sqlite3_column_type(statement, 4) == SQLITE_NULL)
            continue;
        const double cost = sqlite3_column_type(statement, 6) == SQLITE_NULL ? 0 : sqlite3_column_double(statement, 6);
        sale.lines.append({lineQuantity(statement, 5), cost});
    }
    if (open)
        each(sale);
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
        eachSaleOfLines(lines, period, each);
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
                        eachSaleOfLines(lines, period,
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
        eachSaleOfLines(lines, period, each);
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
    while (records.next()) {
        if (!period.holds(raw, 0))
            continue;
        figure.locationId = figureLocation(raw, 1);
        figure.category = sqlite_direct::columnText(raw, 2);
        figure.amount = sqlite3_column_double(raw, 3);
        figure.voided = sqlite3_column_int64(raw, 4) != 0;
        each(figure);
    }
}
