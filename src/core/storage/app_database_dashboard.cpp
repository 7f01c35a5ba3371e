// The owner's figures: the records of a recent window and what the sales say
// over all time, as aggregates the database works out (never every sale
// loaded), read together on a worker thread for the home dashboard and the
// analytics screen.

#include "core/storage/app_database.h"
#include "core/storage/money_books.h"
#include "core/storage/schema.h"
#include "core/storage/sql_query.h"
#include "shared/models/dashboard_records.h"
#include "shared/models/device_unit.h"
#include "shared/models/finance.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// A location bound twice, for "(? IS NULL OR location_id = ?)".
QVariantList dashboardScope(const std::optional<QString> &locationId)
{
    const QVariant value = locationId ? QVariant(*locationId) : QVariant();
    return {value, value};
}

template<typename Record>
QList<Record> dashboardRecords(const QSqlDatabase &db, const QString &statement, const QVariantList &args,
                               std::initializer_list<const char *> jsonText = {})
{
    return sql::records<Record>(sql::readRows(db, statement, args), jsonText);
}

SalesRecency readRecency(const QSqlDatabase &db, const DashboardRequest &r, const QList<Sale> &window)
{
    SalesRecency recency;
    const auto later = [&recency](const QString &name, const DateTime &time) {
        auto it = recency.lastSoldByName.find(name);
        if (it == recency.lastSoldByName.end())
            recency.lastSoldByName.insert(name, time);
        else if (time > *it)
            *it = time;
    };
    // The window's sales are read already (all of them since soldSince when
    // it starts no later): their lines name themselves, and the database
    // walks only the lines of the other sales since soldSince.
    const bool windowCounts = r.soldSince <= r.salesFrom;
    if (windowCounts) {
        for (const Sale &sale : window) {
            for (const SaleItem &line : sale.items)
                later(line.name, sale.createdAt);
        }
    }
    // Each line's name (a line without a text name counts for none).
    QSqlQuery names = sql::exec(db,
                                QStringLiteral("SELECT n.name, MAX(n.at) FROM ("
                                               "SELECT j.value ->> 'name' AS name, s.created_at AS at "
                                               "FROM sales s, json_each(s.items) j "
                                               "WHERE s.biz_id = ? AND s.voided = 0 AND s.created_at >= ? "
                                               "AND (? IS NULL OR s.location_id = ?) AND j.type = 'object' "
                                               "AND (? = 0 OR s.created_at < ? OR s.created_at > ?)) n "
                                               "WHERE typeof(n.name) = 'text' GROUP BY n.name"),
                                QVariantList{r.bizId, r.soldSince.toIso()} + dashboardScope(r.locationId) +
                                    QVariantList{int(windowCounts), r.salesFrom.toIso(), r.to.toIso()});
    while (names.next()) {
        if (const auto time = DateTime::parse(names.value(1).toString()))
            later(names.value(0).toString(), *time);
    }
    QSqlQuery customers = sql::exec(db,
                                    QStringLiteral("SELECT customer_id, MAX(created_at) FROM sales "
                                                   "WHERE biz_id = ? AND voided = 0 AND customer_id IS NOT NULL "
                                                   "AND (? IS NULL OR location_id = ?) GROUP BY customer_id"),
                                    QVariantList{r.bizId} + dashboardScope(r.locationId));
    while (customers.next()) {
        if (const auto time = DateTime::parse(customers.value(1).toString()))
            recency.lastSaleByCustomer.insert(customers.value(0).toString(), *time);
    }
    return recency;
}

void readRankings(const QSqlDatabase &db, const DashboardRequest &r, DashboardRecords &out)
{
    const QVariantList scoped = QVariantList{r.bizId} + dashboardScope(r.locationId);
    // Lines grouped by name, highest revenue first (equal revenue by name).
    QSqlQuery items = sql::exec(db,
                                QStringLiteral("SELECT j.value ->> 'name' AS name, SUM(j.value ->> 'qty'), "
                                               "SUM(j.value ->> 'total') AS revenue "
                                               "FROM sales s, json_each(s.items) j "
                                               "WHERE s.biz_id = ? AND s.voided = 0 "
                                               "AND (? IS NULL OR s.location_id = ?) "
                                               "GROUP BY 1 ORDER BY revenue DESC, name LIMIT 5"),
                                scoped);
    while (items.next())
        out.bestSellers.append({items.value(0).toString(), items.value(1).toLongLong(), items.value(2).toDouble()});

    // Named from the customer list, else the sale, else "Customer".
    QSqlQuery customers =
        sql::exec(db,
                  QStringLiteral("SELECT COALESCE(c.name, t.sale_name, 'Customer'), t.n, t.spent FROM ("
                                 "SELECT customer_id, COUNT(*) AS n, SUM(total) AS spent, "
                                 "MAX(customer_name) AS sale_name FROM sales "
                                 "WHERE biz_id = ? AND voided = 0 AND customer_id IS NOT NULL "
                                 "AND (? IS NULL OR location_id = ?) "
                                 "GROUP BY customer_id ORDER BY spent DESC, customer_id LIMIT 5) t "
                                 "LEFT JOIN customers c ON c.id = t.customer_id ORDER BY t.spent DESC, t.customer_id"),
                  scoped);
    while (customers.next())
        out.topCustomers.append(
            {customers.value(0).toString(), customers.value(1).toInt(), customers.value(2).toDouble()});

    // What each weekday took (a split sale its parts but credit) and on how
    // many dates; credit sales take nothing.
    QSqlQuery days = sql::exec(
        db,
        QStringLiteral("SELECT CAST(strftime('%w', substr(created_at, 1, 10)) AS INTEGER) AS weekday, "
                       "SUM(CASE WHEN type = 'split' THEN COALESCE((SELECT SUM(p.value ->> 'amount') "
                       "FROM json_each(payments) p WHERE p.value ->> 'mode' != 'credit'), 0) "
                       "ELSE total END), COUNT(DISTINCT substr(created_at, 1, 10)) FROM sales "
                       "WHERE biz_id = ? AND voided = 0 AND type != 'credit' AND (? IS NULL OR location_id = ?) "
                       "GROUP BY weekday"),
        scoped);
    while (days.next()) {
        if (days.value(0).isNull())
            continue;
        const int weekday = days.value(0).toInt();
        if (weekday < 0 || weekday > 6)
            continue;
        out.weekTakings[size_t(weekday)] = {days.value(1).toDouble(), days.value(2).toInt()};
    }
}

DashboardRecords readDashboard(const QSqlDatabase &db, const DashboardRequest &r)
{
    DashboardRecords out;
    const QString to = r.to.toIso();
    const QVariantList scope = dashboardScope(r.locationId);
    out.sales = dashboardRecords<Sale>(
        db,
        QStringLiteral("SELECT * FROM sales WHERE biz_id = ? AND voided = 0 AND created_at >= ? AND created_at <= ? "
                       "AND (? IS NULL OR location_id = ?) ORDER BY created_at DESC"),
        QVariantList{r.bizId, r.salesFrom.toIso(), to} + scope, {"items", "payments"});
    const QVariantList window = QVariantList{r.bizId, r.salesFrom.toIso(), to};
    // The income a sale or an agent transaction booked (most of the rows)
    // counts in no figure: the figures take those from the sales and the
    // transactions themselves. The term written out lets the read go through
    // the index of the counted income, which those rows never enter.
    out.income = dashboardRecords<IncomeRecord>(
        db,
        QStringLiteral("SELECT * FROM income WHERE biz_id = ? AND voided = 0 AND date >= ? AND date <= ? "
                       "AND (? IS NULL OR location_id = ?) AND %1 ORDER BY date DESC")
            .arg(schema::countedIncomeTerm()),
        window + scope);
    out.expenses = dashboardRecords<ExpenseRecord>(
        db,
        QStringLiteral("SELECT * FROM expenses WHERE biz_id = ? AND voided = 0 AND date >= ? AND date <= ? "
                       "AND (? IS NULL OR location_id = ?) ORDER BY date DESC"),
        QVariantList{r.bizId, r.recordsFrom.toIso(), to} + scope);
    out.posTransactions = dashboardRecords<POSTransaction>(
        db,
        QStringLiteral("SELECT * FROM pos_transactions WHERE biz_id = ? AND created_at >= ? AND created_at <= ? "
                       "AND (? IS NULL OR location_id = ?) ORDER BY created_at DESC"),
        window + scope);
    // A return belongs where its sale was made: a branch's figures take
    // back the cost of its own sales only.
    const QString returnInScope = QStringLiteral(
        "AND (? IS NULL OR EXISTS (SELECT 1 FROM sales s WHERE s.id = r.original_sale_id AND s.location_id = ?)) ");
    out.productReturns = dashboardRecords<ProductReturn>(
        db,
        QStringLiteral("SELECT r.* FROM product_returns r WHERE r.biz_id = ? AND r.created_at >= ? "
                       "AND r.created_at <= ? ")
            + returnInScope + QStringLiteral("ORDER BY r.created_at DESC"),
        window + scope);
    out.deviceReturns = dashboardRecords<DeviceReturn>(
        db,
        QStringLiteral("SELECT r.* FROM device_returns r JOIN device_units u ON u.id = r.original_unit_id "
                       "JOIN inventory i ON i.id = u.item_id WHERE i.biz_id = ? AND r.created_at >= ? "
                       "AND r.created_at <= ? ")
            + returnInScope + QStringLiteral("ORDER BY r.created_at DESC"),
        window + scope);
    // A refund that came off a customer's debt counts with the refunds paid
    // out, as in the profit and loss.
    bool added = false;
    for (const ExpenseRecord &taken : refundsOffDebts(db, r.bizId, out.deviceReturns, out.productReturns)) {
        if (!r.locationId || taken.locationId == r.locationId) {
            out.expenses.append(taken);
            added = true;
        }
    }
    if (added)
        std::stable_sort(out.expenses.begin(), out.expenses.end(),
                         [](const ExpenseRecord &a, const ExpenseRecord &b) { return a.date > b.date; });
    out.recency = readRecency(db, r, out.sales);
    if (r.rankings)
        readRankings(db, r, out);
    return out;
}

struct DashboardRead
{
    DashboardRecords records;
    std::optional<QString> error;
};

DashboardRead readDashboardFile(const QString &filePath, const DashboardRequest &request)
{
    DashboardRead out;
    out.error = sql::readOnOwnConnection(filePath, QStringLiteral("the figures"), [&out, &request](const QSqlDatabase &db) {
        // One read transaction: every list as of one moment.
        sql::exec(db, QStringLiteral("BEGIN"));
        out.records = readDashboard(db, request);
        sql::exec(db, QStringLiteral("COMMIT"));
    });
    return out;
}

} // namespace

DashboardRecords AppDatabase::getDashboardRecords(const DashboardRequest &request)
{
    return readDashboard(db(), request);
}

QCoro::Task<DashboardRecords> AppDatabase::getDashboardRecordsOffThread(DashboardRequest request)
{
    db(); // the file exists and its schema is current before a reader opens it
    QFuture<DashboardRead> future = QtConcurrent::run(readDashboardFile, filePath(), std::move(request));
    DashboardRead done = co_await future;
    if (done.error)
        throw std::runtime_error(done.error->toStdString());
    co_return std::move(done.records);
}
