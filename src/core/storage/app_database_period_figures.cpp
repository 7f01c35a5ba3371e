// A period's figures read from the columns the reports add up: the same rows
// in the same order as the record lists (getSales, getIncome, ...), each row's
// time tested against the period as the record's would be, but without
// making every record whole.

#include "core/storage/app_database.h"
#include "core/storage/period_figures.h"
#include "core/storage/sql_query.h"
#include "core/storage/sqlite_direct.h"
#include "shared/utils/period_bounds.h"

#include <QByteArrayView>

#include <cmath>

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

} // namespace

void AppDatabase::eachSaleFigures(const QString &bizId, const DateTime &from, const DateTime &to,
                                  const PeriodBounds &in, const std::function<void(const SaleFigures &)> &each)
{
    // One row per line (a sale without lines gives one row with no line), in
    // getSales' order: the sales' index, each sale's lines in turn.
    sql::RawRows lines = rows(QStringLiteral("SELECT s.rowid, s.created_at, s.location_id, s.total, j.type, "
                                             "j.value ->> 'qty', "
                                             "COALESCE(j.value ->> 'cost_price', j.value ->> 'costPrice') "
                                             "FROM sales s LEFT JOIN json_each(s.items) j "
                                             "WHERE s.biz_id = ? AND s.voided = 0 "
                                             "AND s.created_at >= ? AND s.created_at <= ? "
                                             "ORDER BY s.created_at DESC"),
                              {bizId, from.toIso(), to.toIso()});
    const PeriodTimeTest period(in);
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

void AppDatabase::eachMoneyFigure(MoneyTable table, const QString &bizId, const DateTime &from, const DateTime &to,
                                  const PeriodBounds &in, const std::function<void(const MoneyFigure &)> &each)
{
    QString statement;
    switch (table) {
    case MoneyTable::income:
        statement = QStringLiteral("SELECT date, location_id, category, amount, voided FROM income "
                                   "WHERE biz_id = ? AND voided = 0 AND date >= ? AND date <= ? ORDER BY date DESC");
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
    sql::RawRows records = rows(statement, {bizId, from.toIso(), to.toIso()});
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
