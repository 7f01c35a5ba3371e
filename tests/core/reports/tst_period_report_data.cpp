/*
 * Checks the figures behind the period reports against stores whose records are known. Tests that
 * need records build a StoreFixture, fill it through the store's own calls or straight into its
 * tables, ask a gather function for the report's data and compare sums, counts and order. Week,
 * month and year are taken from the present moment, so the clock is fixed before a test runs and
 * released after it. Most expected values are worked out by hand from a few records; for the
 * larger mixed set, the slow reading in figuresFromRecords and the plain sales list serve as the
 * answer instead.
 */
#include "core/reports/period_report_data.h"
#include "core/storage/period_figures.h"
#include "core/storage/transaction.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/production_batch.h"
#include "shared/utils/period_bounds.h"
#include "support/sale_rows.h"

#include <QTest>

using salerows::customer;
using salerows::kPhone;
using salerows::kRice;
using salerows::phoneUnit;
using salerows::sale;
using salerows::serviceLine;
using salerows::stockLine;
using stockrows::addLocation;
using stockrows::batch;
using stockrows::item;

namespace {

// Saturday 15 March 2025: the month runs from the 1st, the week from Sunday 9.
const char *const kReportNow = "2025-03-15T10:00:00.000";
// These ids also serve as names: the cascaded tests find a branch by comparing a section's name
// with them. Their alphabetical order is depot, north, south, which is the order the stock
// sections are expected in.
const QString kNorth = QStringLiteral("loc-north");
const QString kSouth = QStringLiteral("loc-south");
const QString kDepot = QStringLiteral("loc-depot");

// The id has to be the fixture's own, since the records are stored under it and read back by it;
// name and address are only there to fill the header.
Business reportBusiness(const StoreFixture &f)
{
    Business b;
    b.id = f.bizId;
    b.name = QStringLiteral("Mama Put Stores");
    b.address = QStringLiteral("12 Allen Avenue, Ikeja");
    return b;
}

// Without a location the request covers the whole business, records without a place included. With
// one, only that place's records count. The owner flag decides whether the staff breakdown is
// filled, so tests that read it rely on the default here.
ReportRequest monthRequest(const StoreFixture &f, std::optional<QString> locationId = std::nullopt, bool owner = true)
{
    ReportRequest r;
    r.business = reportBusiness(f);
    r.period = ReportPeriod::month;
    r.locationId = locationId;
    r.owner = owner;
    return r;
}

// Two branches and a warehouse. The warehouse is the odd one: in the cascaded sales its records
// land in the section for no branch, while in the cascaded stock it has a section of its own.
void addBranches(StoreFixture &f)
{
    addLocation(f, kNorth, true);
    addLocation(f, kSouth);
    addLocation(f, kDepot, false, Location::typeWarehouse);
}

// Returns the sale without storing it, so a test can still set payments, staff or a reference
// before adding it. The location is set afterwards because the shared helper takes none; a null
// one stands for a sale made at no place.
Sale placedSale(StoreFixture &f, const char *created, const std::optional<QString> &locationId,
                const QList<SaleItem> &lines, const QString &type = PaymentMode::cash)
{
    Sale s = sale(f.bizId, generateId(), lines, type, created);
    s.locationId = locationId;
    return s;
}

// Carries a staff id but no staff name, so a report that lists staff has to fall back on the id,
// "staff-9", unless the test sets a name itself.
POSTransaction deskTxn(StoreFixture &f, const char *created, const std::optional<QString> &locationId, double amount,
                       double commission, const QString &type = POSTransaction::typeWithdrawal, bool voided = false)
{
    POSTransaction t;
    t.id = generateId();
    t.bizId = f.bizId;
    t.ref = t.id.left(8);
    t.type = type;
    t.amount = amount;
    t.commission = commission;
    t.locationId = locationId;
    t.staffId = QStringLiteral("staff-9");
    t.voided = voided;
    t.createdAt = at(created);
    return t;
}

// Serves income and expenses alike, as both have the fields set here. The result is not stored, so
// callers can still move its date before writing it.
template<typename Record>
Record money(StoreFixture &f, const char *date, double amount, const QString &category,
             const std::optional<QString> &locationId = std::nullopt)
{
    Record r;
    r.id = generateId();
    r.bizId = f.bizId;
    r.locationId = locationId;
    r.description = category + QStringLiteral(" entry");
    r.category = category;
    r.amount = amount;
    r.date = at(date);
    // Entry time and date start out equal. A test about which of the two decides the period must
    // set them apart itself, as expenseReportByDateAndLocation does.
    r.createdAt = r.date;
    return r;
}

// Writes only the rows of the returns, with no refund expense beside them, so what changes in a
// profit and loss is the cost given back. The rows carry no location and lie one minute apart: 120
// of them from 10:00 end at 11:59 the same day.
void addProductReturns(StoreFixture &f, int count, double costEach, const char *from)
{
    // One transaction around the whole loop, so that many rows cost a single commit. It opens its
    // own, so callers finish theirs first.
    Transaction tx(*f.db);
    for (int i = 0; i < count; ++i) {
        ProductReturn r;
        r.id = generateId();
        r.bizId = f.bizId;
        r.itemId = kRice;
        r.itemName = QStringLiteral("Rice");
        r.costReversed = costEach;
        r.createdAt = at(from).addSecs(i * 60);
        f.sql().insert(QStringLiteral("product_returns"), r.toJson());
    }
    tx.commit();
}


// A varied quarter of records written straight to their tables: sales with
// discounts, VAT and services, voided ones, lines written by other versions
// (no cost, "costPrice", a fractional quantity), times on both sides of the
// month's and the year's first midnight, a date alone and a time in UTC;
// desk transactions (some voided), income of every kind, expenses with the
// float and a voided one, and returns.
void addVariedRecords(StoreFixture &f)
{
    // The locations must exist before records name them. The fourth place in the list below is
    // null, so a quarter of the records in each loop belongs to no place.
    addBranches(f);
    const QList<std::optional<QString>> places = {kNorth, kSouth, kDepot, std::nullopt};
    Transaction tx(*f.db);
    auto sql = f.sql();
    // Sale i is made i times 19 hours and 7 seconds after this. Since 19 shares no factor with 24,
    // the sales wander through all hours of the day. The last, number 399, falls on 11 November
    // 2025, months after the fixed present, so a period that ended later than today would give
    // itself away.
    const DateTime first = at("2024-12-30T07:00:00.000");
    QStringList saleIds;
    for (int i = 0; i < 400; ++i) {
        // Prices and costs have odd fractions on purpose of the comparison: a line left out,
        // doubled or given its neighbour's cost changes the sum. Quantities run from 1 to 4.
        QList<SaleItem> lines = {stockLine(kRice, 1 + i % 4, 1234.57 + i * 0.13, 812.33 + (i % 9) * 0.07)};
        if (i % 3 == 0)
            lines << stockLine(QStringLiteral("item-oil"), 2, 999.99, 640.1 + i * 0.01);
        if (i % 5 == 0)
            lines << serviceLine(QStringLiteral("svc-wash"), 1500.5);
        Sale s = sale(f.bizId, QStringLiteral("s%1").arg(i), lines, i % 6 == 0 ? PaymentMode::credit : PaymentMode::cash);
        s.createdAt = first.addSecs(qint64(i) * 19 * 3600 + i * 7);
        // Places repeat every four sales, and so does the discount below, so the discounted sales
        // are those of kSouth. Changing the length of either cycle changes which branch has
        // discounts.
        s.locationId = places[i % places.size()];
        // The total was worked out by the helper before the discount was known, so it is lowered
        // here to keep both fields in agreement.
        if (i % 4 == 1) {
            s.discount = 100.25;
            s.total -= s.discount;
        }
        // Runs after the discount, so the tax is taken on the reduced total. Sale 9 has both: 9 %
        // 4 is 1 and 9 % 7 is 2. The tax amount must be stored before it is added, or it would be
        // worked out from a total already holding it.
        if (i % 7 == 2) {
            s.vatAmount = s.total * 0.075;
            s.total += s.vatAmount;
        }
        s.voided = i % 11 == 3;
        sql.insert(QStringLiteral("sales"), s.toJson());
        // Position i holds the id of sale i, which the edits below use to pick their rows.
        saleIds << s.id;
    }
    // A single unit at the given price, so the total is that price. The totals differ from one
    // another, which makes a sale counted on the wrong side of an edge recognisable by the size of
    // the difference.
    const auto edgeSale = [&](const QString &id, const char *time, double total, double cost) {
        Sale s = sale(f.bizId, id, {stockLine(kRice, 1, total, cost)}, PaymentMode::cash, time);
        s.locationId = kNorth;
        sql.insert(QStringLiteral("sales"), s.toJson());
    };
    // This sale and the next are one millisecond apart: the first is the last moment of February,
    // the second the first of March. A month that begins one step early or late takes in or loses
    // one of them.
    edgeSale(QStringLiteral("edge-feb"), "2025-02-28T23:59:59.999", 7.25, 3.5);
    edgeSale(QStringLiteral("edge-mar"), "2025-03-01T00:00:00.000", 11.75, 4.25);
    edgeSale(QStringLiteral("edge-dec"), "2024-12-31T23:59:59.999", 13.5, 6.25);
    edgeSale(QStringLiteral("edge-jan"), "2025-01-01T00:00:00.000", 17.5, 8.75);
    // The first moment after the fixed present's day. Week, month and year end with today, so none
    // of them may count it, though a custom range that reaches further does.
    edgeSale(QStringLiteral("edge-tomorrow"), "2025-03-16T00:00:00.000", 19.5, 9.25);
    // The times of this sale and the next are placeholders for valid rows; both are replaced
    // further down by forms written as plain text.
    edgeSale(QStringLiteral("edge-date"), "2025-02-10T12:00:00.000", 23.5, 10.5);
    edgeSale(QStringLiteral("edge-utc"), "2025-03-05T12:00:00.000", 29.5, 12.5);
    // Changes the stored text itself, past the model classes, so the rows can take forms that Sale
    // would not be asked to write.
    const auto edit = [&sql](const QString &statement, const QString &id) {
        sql.exec(statement, {id});
    };
    // Sales 40 to 44 lie between 30 January and 3 February 2025 and none of them is voided, since
    // 40 % 11 is 7 and 44 % 11 is 0. The year and the range across the new year therefore count
    // them, while the month and the week do not.
    edit(QStringLiteral("UPDATE sales SET items = json_remove(items, '$[0].cost_price') WHERE id = ?"), saleIds[40]);
    edit(QStringLiteral("UPDATE sales SET items = json_set(json_remove(items, '$[0].cost_price'), "
                        "'$[0].costPrice', 777.77) WHERE id = ?"), saleIds[41]);
    edit(QStringLiteral("UPDATE sales SET items = json_set(items, '$[0].qty', 2.5) WHERE id = ?"), saleIds[42]);
    edit(QStringLiteral("UPDATE sales SET items = json_remove(items, '$[0].qty') WHERE id = ?"), saleIds[43]);
    // A sale with no lines still has its total, so it adds to revenue and nothing to the cost of
    // goods.
    edit(QStringLiteral("UPDATE sales SET items = '[]' WHERE id = ?"), saleIds[44]);
    // A date with no time, on 10 February: the last day of the custom range in
    // figuresEqualTheRecordsAddedUp, so the end of that range is tried with it as well.
    edit(QStringLiteral("UPDATE sales SET created_at = '2025-02-10' WHERE id = ?"), QStringLiteral("edge-date"));
    edit(QStringLiteral("UPDATE sales SET created_at = '2025-03-05T12:00:00.000Z' WHERE id = ?"),
         QStringLiteral("edge-utc"));

    // Desk transactions come every 29 hours from 2 January, the last on 14 March at 16:00, so they
    // all lie before the fixed present.
    for (int i = 0; i < 60; ++i) {
        const POSTransaction t = deskTxn(f, "2025-01-02T09:00:00.000", places[i % places.size()], 10000 + i,
                                         100.15 + i * 0.3, POSTransaction::typeWithdrawal, i % 9 == 4);
        QJsonObject row = t.toJson();
        // The helper takes its time as text, so the shifted time is put into the row instead.
        // Without this line all sixty would share one moment.
        row.insert(QStringLiteral("created_at"), t.createdAt.addSecs(qint64(i) * 29 * 3600).toIso());
        sql.insert(QStringLiteral("pos_transactions"), row);
    }
    // Five kinds against four places: the two cycles have no common factor, so each kind meets
    // each place within twenty records.
    const QStringList incomeKinds = {IncomeRecord::categorySales, IncomeRecord::categoryCreditReceived,
                                     IncomeRecord::categoryPosCommission, QStringLiteral("Hall hire"),
                                     QStringLiteral("Interest")};
    const QStringList expenseKinds = {QStringLiteral("Rent"), QStringLiteral("Fuel"), ExpenseRecord::categoryPosFloat,
                                      QStringLiteral("Refunds"), QStringLiteral("Salary")};
    // Records come every 13 hours from the first moment of 31 December 2024, which is also the
    // first moment of the custom range. They run to 21 March 2025, past the fixed present, so both
    // ends of the year and the month cut through them.
    for (int i = 0; i < 150; ++i) {
        const char *day = "2024-12-31T00:00:00.000";
        IncomeRecord in = money<IncomeRecord>(f, day, 500.1 + i * 1.37, incomeKinds[i % incomeKinds.size()],
                                              places[i % places.size()]);
        in.date = in.date.addSecs(qint64(i) * 13 * 3600);
        sql.insert(QStringLiteral("income"), in.toJson());
        // Halving i keeps a kind for two records in a row, so kind and place still meet in every
        // pairing within twenty records. The date below is half an hour after the income's.
        ExpenseRecord out = money<ExpenseRecord>(f, day, 300.3 + i * 2.11, expenseKinds[(i / 2) % expenseKinds.size()],
                                                 places[(i + 1) % places.size()]);
        out.date = out.date.addSecs(qint64(i) * 13 * 3600 + 1800);
        sql.insert(QStringLiteral("expenses"), out.toJson());
        // Expense 100 is a Rent at kSouth dated 23 February at 04:30: inside the year, outside the
        // month and the week.
        if (i == 100)
            sql.exec(QStringLiteral("UPDATE expenses SET voided = 1 WHERE id = ?"), {out.id});
    }
    // Must come before the returns are written, because addProductReturns opens a transaction of
    // its own on the same database.
    tx.commit();
    // These fall at 23:58, 23:59 and 00:00, so two belong to February and the third to the first
    // moment of March. In the month only 10.5 of the 31.5 comes off the cost of goods.
    addProductReturns(f, 3, 10.5, "2025-02-28T23:58:00.000");
    addProductReturns(f, 2, 33.25, "2025-01-15T10:00:00.000");
}

// The period's records read whole and added up one by one, as the reports
// did before reading their columns.
struct RecordFigures
{
    ProfitLossData pnl;
    CashFlowData cash;
};

// Reads each kind of record whole and adds it up in plain loops, to be compared with what the
// gather functions return. Records are fetched by the window and then checked one by one against
// the exact bounds, so the fetch alone never decides what belongs to the period.
RecordFigures figuresFromRecords(AppDatabase &store, const ReportRequest &r)
{
    const ReportWindow w = reportWindow(r.period, r.rangeInUse());
    const PeriodBounds in = reportBounds(r.period, r.rangeInUse());
    // A request without a location takes every record. With one, a record that has no place is
    // left out, because an empty optional does not equal a filled one.
    const auto here = [&r](const std::optional<QString> &place) { return !r.locationId || place == r.locationId; };
    // Adds to the row with exactly this label or appends a new one, so rows stand in the order
    // their category was first met and "Rent" and "rent" stay apart. The lists are compared whole,
    // so that order counts too.
    const auto add = [](QList<ReportAmount> &rows, const QString &label, double amount) {
        for (ReportAmount &row : rows) {
            if (row.label == label) {
                row.amount += amount;
                return;
            }
        }
        rows.append({label, amount});
    };
    RecordFigures out;
    QList<Sale> sales;
    for (const Sale &s : store.getSales(r.business.id, w.from, w.to)) {
        if (here(s.locationId) && in.holds(s.createdAt)) {
            sales << s;
            out.pnl.salesRevenue += s.total;
        }
    }
    // Voided desk transactions are skipped here by hand; only the commission is taken, not the
    // amount handed over the desk.
    for (const POSTransaction &t : store.getPOSTransactions(r.business.id, w.from, w.to)) {
        if (!t.voided && here(t.locationId) && in.holds(t.createdAt))
            out.pnl.agentCommission += t.commission;
    }
    // One income record may count in both statements: in the profit and loss only if its category
    // counts as other income, in the cash flow always, under one of four headings. Sales income is
    // cash but not other income, as the sales themselves already give that revenue.
    for (const IncomeRecord &i : store.getIncome(r.business.id, w.from, w.to)) {
        if (!here(i.locationId) || !in.holds(i.date))
            continue;
        if (analytics::countsAsOtherIncome(i.category))
            out.pnl.otherIncome += i.amount;
        if (i.category == IncomeRecord::categorySales)
            out.cash.cashSales += i.amount;
        else if (i.category == IncomeRecord::categoryCreditReceived)
            out.cash.creditPayments += i.amount;
        else if (i.category == IncomeRecord::categoryPosCommission)
            out.cash.agentCommission += i.amount;
        else
            out.cash.otherIncome += i.amount;
    }
    for (const ExpenseRecord &e : store.getExpenses(r.business.id, w.from, w.to)) {
        if (!here(e.locationId) || !in.holds(e.date))
            continue;
        // The agent desk's float is money moved, not a cost: it stays out of the profit and loss
        // but is cash that went out, so the cash flow keeps it.
        if (!analytics::isPosFloat(e.category))
            add(out.pnl.expensesByCategory, e.category, e.amount);
        add(out.cash.expensesByCategory, e.category, e.amount);
    }
    // Returns are not filtered by location, so a report of one place has its cost lowered by all
    // returns of the period. A branch's section in the cascaded report is not treated this way.
    double returned = 0;
    for (const ProductReturn &p : store.getProductReturns(r.business.id, w.from, w.to)) {
        if (in.holds(p.createdAt))
            returned += p.costReversed;
    }
    out.pnl.costOfGoods = costOfGoodsSold(sales, returned);
    return out;
}

} // namespace

class TestPeriodReportData : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row, so a test that moves the clock, as
    // periodTexts does, cannot shift the next one.
    void init() { fixClock(at(kReportNow)); }
    void cleanup() { setClockForTesting(nullptr); }

    // The enums travel as int, which a test column takes without further declaration, and are cast
    // back in the test.
    void fileNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("period");
        QTest::addColumn<QDate>("start"); // invalid: no range
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        const QDate none;
        // The sales report puts the period's word before its title, the others after a dash.
        // Sales, expenses and agent desk also carry that word in the file name; cash flow, debts
        // and production have only the day, 20250315 by the fixed clock.
        QTest::newRow("monthly sales") << int(ReportType::salesReport) << int(ReportPeriod::month) << none << none
                                       << "Tovra_Sales_Monthly_20250315" << "Monthly Sales Report";
        // With a custom period the file name holds both ends of the range in place of today's day,
        // and no period word.
        QTest::newRow("custom statement") << int(ReportType::profitLoss) << int(ReportPeriod::custom)
                                          << QDate(2025, 3, 1) << QDate(2025, 3, 31)
                                          << "Tovra_PL_Statement_20250301-20250331"
                                          << "Profit & Loss — Custom (1 Mar 2025 — 31 Mar 2025)";
        QTest::newRow("cash flow") << int(ReportType::cashFlow) << int(ReportPeriod::year) << none << none
                                   << "Tovra_Cash_Flow_20250315" << "Cash Flow — Yearly";
        QTest::newRow("debts") << int(ReportType::customerReport) << int(ReportPeriod::today) << none << none
                               << "Tovra_Customer_Debt_Report_20250315" << "Customer / Debt Report — Daily";
        // A stock list shows what is there now, so its title names no period, yet a range given to
        // it still shows in the file name.
        QTest::newRow("stock with a range") << int(ReportType::stockReport) << int(ReportPeriod::custom)
                                            << QDate(2025, 1, 5) << QDate(2025, 2, 6)
                                            << "Tovra_Stock_Inventory_List_20250105-20250206" << "Stock / Inventory List";
        QTest::newRow("weekly expenses") << int(ReportType::expenseReport) << int(ReportPeriod::week) << none << none
                                         << "Tovra_Expenses_Weekly_20250315" << "Expenses Report — Weekly";
        QTest::newRow("production") << int(ReportType::productionReport) << int(ReportPeriod::month) << none << none
                                    << "Tovra_Production_Report_20250315" << "Production Report — Monthly";
        QTest::newRow("agent desk") << int(ReportType::posReport) << int(ReportPeriod::today) << none << none
                                    << "Tovra_POS_Transactions_Daily_20250315" << "POS Transaction Report — Daily";
    }
    void fileNames()
    {
        QFETCH(int, type);
        QFETCH(int, period);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, name);
        QFETCH(QString, title);
        // A default QDate is invalid, which is how a row says that it has no range.
        const std::optional<ReportRange> range =
            start.isValid() ? std::optional<ReportRange>(ReportRange{start, end}) : std::nullopt;
        QCOMPARE(reportFilename(ReportType(type), ReportPeriod(period), range), name);
        QCOMPARE(reportPreviewTitle(ReportType(type), ReportPeriod(period), range, false), title);
    }

    void periodTexts_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("text");
        QTest::newRow("today") << "2025-03-15T10:00:00" << int(ReportPeriod::today) << "Date: 15 Mar 2025";
        // The week runs from its Sunday up to today, not to the coming Saturday. The next row
        // shows the shortest case: at midnight on Sunday the 16th a new week has begun, and it
        // starts and ends on that day.
        QTest::newRow("week, Saturday") << "2025-03-15T10:00:00" << int(ReportPeriod::week)
                                        << "Week of 9 Mar 2025 — 15 Mar 2025";
        QTest::newRow("week, Sunday") << "2025-03-16T00:00:00" << int(ReportPeriod::week)
                                      << "Week of 16 Mar 2025 — 16 Mar 2025";
        QTest::newRow("month") << "2025-03-15T10:00:00" << int(ReportPeriod::month) << "Month: Mar 2025";
        QTest::newRow("year") << "2025-03-15T10:00:00" << int(ReportPeriod::year) << "Year: 2025";
        QTest::newRow("custom, no range") << "2025-03-15T10:00:00" << int(ReportPeriod::custom) << "Custom Range";
    }
    void periodTexts()
    {
        QFETCH(QString, now);
        QFETCH(int, period);
        QFETCH(QString, text);
        // Replaces the clock that init() set, since each row brings its own present.
        fixClock(*DateTime::parse(now));
        QCOMPARE(periodLabel(ReportPeriod(period), std::nullopt), text);
        const ReportRange range{QDate(2025, 3, 1), QDate(2025, 3, 7)};
        // A given range wins over the period: the text is the range's two days in each row, even
        // for "today" or "year".
        QCOMPARE(periodLabel(ReportPeriod(period), range), QStringLiteral("1 Mar 2025 — 7 Mar 2025"));
    }

    // A range of one day holds that whole day and nothing else.
    void rangeHoldsWholeDays()
    {
        // Both ends are the same day and both are included, so the day is held from its first
        // millisecond to its last, with the neighbouring milliseconds outside.
        const ReportRange day{QDate(2025, 3, 1), QDate(2025, 3, 1)};
        QVERIFY(periodMatches(at("2025-03-01T00:00:00.000"), ReportPeriod::custom, day));
        QVERIFY(periodMatches(at("2025-03-01T23:59:59.999"), ReportPeriod::custom, day));
        QVERIFY(!periodMatches(at("2025-03-02T00:00:00.000"), ReportPeriod::custom, day));
        QVERIFY(!periodMatches(at("2025-02-28T23:59:59.999"), ReportPeriod::custom, day));
        // Custom without a range holds nothing at all, not even the present, rather than
        // everything.
        QVERIFY(!periodMatches(at("2025-03-15T09:00:00.000"), ReportPeriod::custom, std::nullopt));
        QVERIFY(periodMatches(at("2025-03-15T00:00:00.000"), ReportPeriod::today, std::nullopt));
        // The year ends with today; the first moment of tomorrow is already outside it.
        QVERIFY(!periodMatches(at("2025-03-16T00:00:00.000"), ReportPeriod::year, std::nullopt));
        // The matching window runs backwards, its start after its end, so a query between the two
        // finds no rows.
        const ReportWindow nothing = reportWindow(ReportPeriod::custom, std::nullopt);
        QVERIFY(nothing.from > nothing.to);
    }

    // A location's sales report: its own sales and its own agent desk only.
    void salesReportOfALocation()
    {
        StoreFixture f;
        addBranches(f);
        // The lines come to 5,000 + 2,000 + 3,000 = 10,000, and the payments below must add up to
        // the same. Three different items are needed for the ledger's shortened text.
        Sale split = placedSale(f, "2025-03-14T09:00:00.000", kNorth,
                                {stockLine(kRice, 2, 2500, 1000), stockLine(QStringLiteral("oil"), 1, 2000, 900),
                                 stockLine(QStringLiteral("salt"), 3, 1000, 100)},
                                PaymentMode::split);
        split.payments = {{PaymentMode::cash, 6000}, {PaymentMode::credit, 4000}};
        f.db->addSale(split);
        // Made at the first moment of the month, so it has to be counted, while the sale of 28
        // February at the last millisecond must not be. Without a staff name the report shows the
        // staff id.
        Sale credit = placedSale(f, "2025-03-01T00:00:00.000", kNorth, {stockLine(kRice, 1, 3000, 1000)},
                                 PaymentMode::credit);
        credit.staffName.reset();
        f.db->addSale(credit);
        f.db->addSale(placedSale(f, "2025-03-10T10:00:00.000", kSouth, {stockLine(kRice, 1, 7777, 0)}));
        f.db->addSale(placedSale(f, "2025-02-28T23:59:59.999", kNorth, {stockLine(kRice, 1, 8888, 0)}));
        f.db->addPOSTransaction(deskTxn(f, "2025-03-12T10:00:00.000", kNorth, 10000, 150));
        f.db->addPOSTransaction(deskTxn(f, "2025-03-12T11:00:00.000", kSouth, 10000, 999));
        // Voided: its 500 must appear neither at the location nor in the total of the whole
        // business.
        f.db->addPOSTransaction(deskTxn(f, "2025-03-12T12:00:00.000", kNorth, 10000, 500,
                                        POSTransaction::typeWithdrawal, true));

        // Cash is 6,000 from the split sale. Credit is that sale's 4,000 and the other's 3,000, so
        // 7,000, and together they make the revenue of 13,000. The sale at kSouth and the one in
        // February stay out.
        const SalesReportData data = gatherSalesReport(*f.db, monthRequest(f, kNorth));
        QCOMPARE(data.salesCount, 2);
        QCOMPARE(data.cashTotal, 6000.0);
        QCOMPARE(data.creditTotal, 7000.0);
        QCOMPARE(data.totalRevenue, 13000.0);
        QCOMPARE(data.agentCommission, std::optional<double>(150));
        QCOMPARE(data.agentTransactions, std::optional<int>(1));
        QCOMPARE(data.staff.size(), 2);
        QCOMPARE(data.staff[0].staff, QStringLiteral("Bola"));
        QCOMPARE(data.staff[0].amount, 6000.0); // money received: the credit part is not counted
        QCOMPARE(data.staff[1].staff, QStringLiteral("staff-1"));
        QCOMPARE(data.topItems.first().name, kRice);
        // Quantities are added over sales: two bags in one and one in the other.
        QCOMPARE(data.topItems.first().qty, 3);
        QCOMPARE(data.ledger.size(), 2);
        // The newest sale comes first. Its text names two items and ends with an ellipsis for the
        // third.
        QCOMPARE(data.ledger[0].itemsText, kRice + QStringLiteral(" ×2, oil ×1…"));
        QCOMPARE(data.ledger[0].payments.size(), 2);
        QCOMPARE(data.ledger[1].itemsText, kRice + QStringLiteral(" ×1"));
        QCOMPARE(data.header.title, QStringLiteral("Sales Report"));
        QCOMPARE(data.header.periodText, QStringLiteral("Month: Mar 2025"));

        // The staff breakdown is for the owner only; another user gets an empty list, not an
        // error.
        QVERIFY(gatherSalesReport(*f.db, monthRequest(f, kNorth, false)).staff.isEmpty());
        const SalesReportData all = gatherSalesReport(*f.db, monthRequest(f));
        QCOMPARE(all.salesCount, 3);
        // 150 + 999 over both branches.
        QCOMPARE(all.agentCommission, std::optional<double>(1149));
    }

    // One phone in two sales that stand (sold on two computers out of
    // reach of the service; its unit names the one the service kept):
    // both are counted and both ledger lines are marked, each naming the
    // other, until one is voided.
    void salesReportMarksAPhoneSoldTwice()
    {
        StoreFixture f;
        addBranches(f);
        f.db->addDeviceUnit(phoneUnit(QStringLiteral("u-817")), std::nullopt, std::nullopt);
        Sale here = placedSale(f, "2025-03-14T09:00:00.000", kNorth, {salerows::unitLine(kPhone, QStringLiteral("u-817"), 90000, 60000)});
        here.ref = QStringLiteral("QV-HERE");
        Sale kept = placedSale(f, "2025-03-14T09:00:01.000", kNorth, {salerows::unitLine(kPhone, QStringLiteral("u-817"), 90000, 60000)});
        kept.ref = QStringLiteral("QV-KEPT");
        f.db->addSale(here);
        f.db->addSale(kept);
        // An ordinary sale beside the two, which must be counted but never marked.
        f.db->addSale(placedSale(f, "2025-03-14T10:00:00.000", kNorth, {stockLine(kRice, 1, 2500, 1000)}));
        // A unit can name only one sale, here the later one. The report still has to mark both, so
        // the unit's own sale id is not enough to find the pair.
        f.sql().exec(QStringLiteral("UPDATE device_units SET status = 'sold', sale_id = ? WHERE id = 'u-817'"), {kept.id});

        SalesReportData data = gatherSalesReport(*f.db, monthRequest(f, kNorth));
        QCOMPARE(data.salesCount, 3);
        // Counts sales, not phones: one phone sold twice gives two.
        QCOMPARE(data.doubledSales, 2);
        QHash<QString, std::optional<QString>> marks;
        for (const ReportSaleLine &line : data.ledger)
            marks.insert(line.ref, line.doubledWith);
        QCOMPARE(marks.value(QStringLiteral("QV-HERE")), std::optional<QString>(QStringLiteral("QV-KEPT")));
        QCOMPARE(marks.value(QStringLiteral("QV-KEPT")), std::optional<QString>(QStringLiteral("QV-HERE")));
        QCOMPARE(data.ledger.size(), 3);
        // Exactly two marked lines, which also shows that the rice sale has none.
        QCOMPARE(int(std::count_if(data.ledger.cbegin(), data.ledger.cend(),
                                   [](const ReportSaleLine &line) { return line.doubledWith.has_value(); })),
                 2);

        // Voiding one of the pair leaves the kept sale and the rice. The kept sale must lose its
        // mark too, as the phone now stands in one sale only.
        f.sql().exec(QStringLiteral("UPDATE sales SET voided = 1 WHERE id = ?"), {here.id});
        data = gatherSalesReport(*f.db, monthRequest(f, kNorth));
        QCOMPARE(data.salesCount, 2);
        QCOMPARE(data.doubledSales, 0);
        for (const ReportSaleLine &line : data.ledger)
            QVERIFY(!line.doubledWith);
    }

    // A month at a loss, with more returns than the newest-first list holds:
    // every return of the period lowers the cost of goods.
    void profitAndLossWithALoss()
    {
        StoreFixture f;
        addBranches(f);
        // Revenue is 100,000 and cost 71,200. The 120 returns of 10 take 1,200 off, which leaves
        // 70,000; a limit on how many returns are read would leave it higher. The sale and the
        // five returns in February have very different costs, so taking any of them in would show.
        f.db->addSale(placedSale(f, "2025-03-03T10:00:00.000", kNorth, {stockLine(kRice, 10, 10000, 7120)}));
        f.db->addSale(placedSale(f, "2025-02-03T10:00:00.000", kNorth, {stockLine(kRice, 10, 10000, 1)}));
        addProductReturns(f, 120, 10, "2025-03-05T10:00:00.000");
        addProductReturns(f, 5, 1000, "2025-02-05T10:00:00.000");
        f.db->addExpense(money<ExpenseRecord>(f, "2025-03-04T00:00:00.000", 30000, QStringLiteral("Rent"), kNorth));
        f.db->addExpense(money<ExpenseRecord>(f, "2025-03-06T00:00:00.000", 10000, QStringLiteral("Fuel"), kNorth));
        f.db->addExpense(money<ExpenseRecord>(f, "2025-03-07T00:00:00.000", 5000, QStringLiteral("Rent"), kNorth));
        // Kept out of the profit and loss but counted as cash out. The 4,444 after it has no
        // location, so neither statement of kNorth may show it.
        f.db->addExpense(money<ExpenseRecord>(f, "2025-03-07T00:00:00.000", 90000, ExpenseRecord::categoryPosFloat, kNorth));
        f.db->addExpense(money<ExpenseRecord>(f, "2025-03-07T00:00:00.000", 4444, QStringLiteral("Rent")));
        // Income booked for sales is cash received. It must not join other income, or the 100,000
        // already taken from the sale would count twice.
        f.db->addIncome(money<IncomeRecord>(f, "2025-03-08T00:00:00.000", 100000, IncomeRecord::categorySales, kNorth));
        f.db->addIncome(money<IncomeRecord>(f, "2025-03-08T00:00:00.000", 2000, QStringLiteral("Hall hire"), kNorth));
        // A payment the service refused: cash in hand until handed back,
        // never revenue.
        f.db->addIncome(
            money<IncomeRecord>(f, "2025-03-08T00:00:00.000", 7000, IncomeRecord::categoryRefusedPayment, kNorth));

        const ProfitLossData pnl = gatherProfitLoss(*f.db, monthRequest(f, kNorth));
        QCOMPARE(pnl.salesRevenue, 100000.0);
        QCOMPARE(pnl.otherIncome, 2000.0);
        QCOMPARE(pnl.costOfGoods, 71200.0 - 1200);
        QCOMPARE(pnl.totalRevenue(), 102000.0);
        // 102,000 less 70,000 of cost. Rent of 35,000 from two entries and fuel of 10,000 then
        // bring it to a loss of 13,000.
        QCOMPARE(pnl.grossProfit(), 32000.0);
        const QList<ReportAmount> expected = {{QStringLiteral("Rent"), 35000}, {QStringLiteral("Fuel"), 10000}};
        QCOMPARE(pnl.expensesByCategory, expected);
        QCOMPARE(pnl.netProfit(), -13000.0);
        QVERIFY(pnl.netMargin() < 0);
        QCOMPARE(pnl.header.title, QStringLiteral("Statement of Profit & Loss"));

        // Cash flow of the same location: every category, the float too;
        // nothing recorded without a location.
        const CashFlowData cash = gatherCashFlow(*f.db, monthRequest(f, kNorth));
        QCOMPARE(cash.cashSales, 100000.0);
        QCOMPARE(cash.otherIncome, 2000.0 + 7000);
        QCOMPARE(cash.totalOut(), 135000.0);
        // In come 100,000 and 9,000, the refused payment included; out go 45,000 of expenses and
        // the float of 90,000.
        QCOMPARE(cash.net(), -26000.0);
    }

    // A phone and rice sold through the store, then returns of both: the
    // phone's cost counts in the cost of goods until it comes back; a refund
    // paid out is a "Customer Refunds" expense and cash out; a refund that
    // came off a credit sale's debt paid nothing out, yet gives back the
    // sale's revenue in the profit and loss all the same (once, not twice).
    void profitAndLossOfDevicesAndReturns()
    {
        StoreFixture f;
        addBranches(f);
        // A serialized item is sold by single units, each with a cost of its own, so the sale line
        // below names unit u1 and its cost of 140,000.
        InventoryItem phone = item(f.bizId, kPhone, QStringLiteral("Galaxy A15"), 150000);
        phone.isSerialized = true;
        f.db->upsertInventoryItem(phone);
        f.db->upsertInventoryItem(item(f.bizId, kRice, QStringLiteral("Rice"), 400));
        f.db->addDeviceUnit(phoneUnit(QStringLiteral("u1")), std::nullopt, std::nullopt);
        const Sale phoneSale = placedSale(f, "2025-03-10T10:00:00.000", kNorth,
                                          {salerows::unitLine(kPhone, QStringLiteral("u1"), 200000, 140000)});
        f.db->addSale(phoneSale);
        // Ties the unit to the sale, which the return further down names together with it.
        f.db->sellDeviceUnit(QStringLiteral("u1"), kPhone, phoneSale.id, std::nullopt, std::nullopt);
        f.db->addIncome(salerows::saleIncome(phoneSale, 200000));

        // The customer has to exist before the sale's 5,000 is put on the account; the refund for
        // the bags then comes off that debt.
        f.db->upsertCustomer(customer(f.bizId, salerows::kCustomer));
        Sale riceSale = placedSale(f, "2025-03-11T10:00:00.000", kNorth, {stockLine(kRice, 5, 1000, 400)},
                                   PaymentMode::credit);
        riceSale.customerId = salerows::kCustomer;
        f.db->addSale(riceSale);
        f.db->addCustomerCredit(salerows::kCustomer, riceSale.id, riceSale.total, riceSale.ref);
        f.db->addExpense(money<ExpenseRecord>(f, "2025-03-04T00:00:00.000", 1000, QStringLiteral("Rent"), kNorth));

        // A category that is absent reads as 0, so a missing row fails the comparison with its
        // expected sum.
        const auto expensesOf = [](const QList<ReportAmount> &rows, const QString &category) {
            for (const ReportAmount &row : rows) {
                if (row.label == category)
                    return row.amount;
            }
            return 0.0;
        };

        // Before any return: 200,000 + 5,000 of revenue, and 140,000 plus five bags at 400 of
        // cost.
        ProfitLossData pnl = gatherProfitLoss(*f.db, monthRequest(f, kNorth));
        QCOMPARE(pnl.salesRevenue, 205000.0);
        QCOMPARE(pnl.costOfGoods, 140000.0 + 2000);
        QCOMPARE(pnl.netProfit(), 205000.0 - 142000 - 1000);

        // Two bags back from the unpaid credit sale: 2,000 off the debt.
        AppDatabase::ProductReturnRequest bags;
        bags.bizId = f.bizId;
        bags.itemId = kRice;
        bags.itemName = QStringLiteral("Rice");
        bags.saleId = riceSale.id;
        // Points at the sale's first and only line. Restocked bags give their cost back, 2 × 400 =
        // 800.
        bags.lineIndex = 0;
        bags.qty = 2;
        bags.restocked = true;
        bags.refundAmount = 2000;
        f.db->recordProductReturn(bags);
        // The phone back from the cash sale, 150,000 paid back.
        AppDatabase::DeviceReturnRequest unit;
        unit.kind = QStringLiteral("refund");
        unit.itemId = kPhone;
        unit.saleId = phoneSale.id;
        unit.unitId = QStringLiteral("u1");
        unit.refundAmount = 150000;
        f.db->processReturn(unit);

        // Every record here belongs to kNorth or to no place that is shown apart, so the branch
        // and the whole business must agree.
        for (const std::optional<QString> &place : {std::optional<QString>(kNorth), std::optional<QString>()}) {
            pnl = gatherProfitLoss(*f.db, monthRequest(f, place));
            QCOMPARE(pnl.salesRevenue, 205000.0);
            // Of 142,000 the phone's 140,000 and the bags' 800 come back, which leaves 1,200 for
            // the three bags kept.
            QCOMPARE(pnl.costOfGoods, 142000.0 - 140000 - 800);
            // Revenue stays at 205,000 and both refunds, 150,000 and 2,000, stand as an expense.
            // Lowering revenue as well would take them off twice.
            QCOMPARE(expensesOf(pnl.expensesByCategory, ExpenseRecord::categoryCustomerRefunds), 152000.0);
            QCOMPARE(pnl.operatingExpenses(), 153000.0);
            // The phone kept 50,000 with the phone back in hand; three bags
            // made 1,800 over their cost; the rent.
            QCOMPARE(pnl.netProfit(), 50000.0 + 1800 - 1000);
        }
        // The grand total takes the returned 140,800 off the cost, the branch's section does not:
        // 205,000 − 142,000 − 153,000 = −90,000, which is 50,800 − 140,800.
        const CascadedReportData cascaded = gatherCascadedProfitLoss(*f.db, monthRequest(f));
        QCOMPARE(cascaded.grand(QStringLiteral("Net Profit")), std::optional<double>(50800));
        QCOMPARE(cascaded.sections[0].figure(QStringLiteral("Net Profit")), std::optional<double>(50800 - 140800));

        // Only the phone's refund went out as money.
        const CashFlowData cash = gatherCashFlow(*f.db, monthRequest(f, kNorth));
        QCOMPARE(expensesOf(cash.expensesByCategory, ExpenseRecord::categoryCustomerRefunds), 150000.0);
        QCOMPARE(cash.totalOut(), 151000.0);
    }

    // A long period's sales figures (read in parts of its time, side by
    // side) come one for one in the order of the sales read whole, each with
    // its own lines, also inside an open transaction, whose rows only this
    // connection sees.
    void saleFiguresComeInTheSalesOrder_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<int>("atLeast");
        QTest::newRow("eleven months") << QDate(2024, 12, 30) << QDate(2025, 11, 30) << false << 300;
        QTest::newRow("eleven months, a sale not yet committed")
            << QDate(2024, 12, 30) << QDate(2025, 11, 30) << true << 300;
        QTest::newRow("two weeks") << QDate(2025, 3, 1) << QDate(2025, 3, 14) << false << 10;
    }
    void saleFiguresComeInTheSalesOrder()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(bool, inTransaction);
        QFETCH(int, atLeast);
        StoreFixture f;
        addVariedRecords(f);
        // Kept in an optional so that it stays open to the end of the test; it is never committed.
        // Declared after the fixture, it is destroyed before the store it belongs to.
        std::optional<Transaction> tx;
        if (inTransaction) {
            tx.emplace(*f.db);
            f.sql().insert(QStringLiteral("sales"),
                           sale(f.bizId, QStringLiteral("uncommitted"), {stockLine(kRice, 3, 500, 410)},
                                PaymentMode::cash, "2025-01-20T08:00:00.000")
                               .toJson());
        }
        const ReportRange range{start, end};
        const ReportWindow window = reportWindow(ReportPeriod::custom, range);
        const PeriodBounds bounds = reportBounds(ReportPeriod::custom, range);
        QStringList want;
        for (const Sale &s : f.db->getSales(f.bizId, window.from, window.to)) {
            if (s.voided || !bounds.holds(s.createdAt))
                continue;
            // Seventeen significant digits give back a double exactly, so two texts match only
            // when the numbers are identical. Total, place and lines in one text also show a line
            // that went to the wrong sale.
            QString text = QString::number(s.total, 'g', 17) + QLatin1Char('@') + s.locationId.value_or(QString());
            for (const SaleItem &line : s.items)
                text += QStringLiteral(" %1x%2").arg(line.qty).arg(line.costPrice, 0, 'g', 17);
            want << text;
        }
        QStringList got;
        f.db->eachSaleFigures(f.bizId, window.from, window.to, bounds, [&got](const SaleFigures &s) {
            QString text = QString::number(s.total, 'g', 17) + QLatin1Char('@') + s.locationId.value_or(QString());
            for (const SaleLineCost &line : s.lines)
                text += QStringLiteral(" %1x%2").arg(line.qty).arg(line.costPrice, 0, 'g', 17);
            got << text;
        });
        // Guards against an empty match: two lists with nothing in them would be equal as well.
        QVERIFY(want.size() > atLeast);
        QCOMPARE(got, want);
    }

    // A sale's lines give the quantity and cost SQLite reads from the stored
    // text (a missing or null quantity 1, a fraction cut toward zero, the
    // cost from "cost_price", else "costPrice", else 0), whatever its form:
    // as this system writes it, as other versions and hands wrote it, and
    // text that is no list of objects at all; on the store's connection and
    // on the readers of a long period's older parts alike. Text SQLite
    // cannot read fails the read.
    void saleLinesAsStored_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("lines"); // each line "qty x cost"; "error": the read fails
        QTest::newRow("as written") << QStringLiteral(
            "[{\"cost_price\":410,\"id\":\"a\",\"is_service\":false,\"name\":\"Rice\",\"price\":500,\"qty\":3,"
            "\"staff_id\":null,\"staff_name\":null,\"total\":1500},{\"cost_price\":0,\"id\":\"b\",\"qty\":1}]")
                                    << QStringLiteral("3x410 1x0");
        QTest::newRow("spaces, fractions") << QStringLiteral("[ {\"qty\" : 2 , \"cost_price\" : 1333.33 } ,\n"
                                                             "\t{\"qty\":1,\"cost_price\":0.1}\r\n]")
                                           << QStringLiteral("2x1333.33 1x0.1");
        // A minus before zero is lost in the result, and negative quantities are kept as they
        // stand.
        QTest::newRow("exponents, signs") << QStringLiteral(
            "[{\"qty\":1e1,\"cost_price\":-2.5E-1},{\"qty\":-0,\"cost_price\":-0},{\"qty\":-3,\"cost_price\":2E+2}]")
                                          << QStringLiteral("10x-0.25 0x0 -3x200");
        // -1.5 becomes -1, not -2: the fraction is dropped rather than rounded down.
        QTest::newRow("fractional quantities") << QStringLiteral("[{\"qty\":2.7,\"cost_price\":10},{\"qty\":-1.5,\"cost_price\":10}]")
                                               << QStringLiteral("2x10 -1x10");
        // A null counts as missing, so the third line's null "cost_price" falls through to
        // "costPrice" and gives 8, and an empty object is one unit at no cost.
        QTest::newRow("missing and null") << QStringLiteral(
            "[{\"cost_price\":5},{\"qty\":null,\"costPrice\":7},{\"qty\":4,\"cost_price\":null,\"costPrice\":8},{\"qty\":2},{}]")
                                          << QStringLiteral("1x5 1x7 4x8 2x0 1x0");
        QTest::newRow("both cost keys") << QStringLiteral("[{\"qty\":1,\"costPrice\":9,\"cost_price\":3}]")
                                        << QStringLiteral("1x3");
        // Only the line's own keys count. The quantities 9 and 8 in nested values and the 7 inside
        // the name must not be taken for it.
        QTest::newRow("the keys inside other values") << QStringLiteral(
            "[{\"units\":[{\"qty\":9,\"cost_price\":99}],\"meta\":{\"qty\":8,\"x\":[true,false,null,-1.5e3]},"
            "\"name\":\"q \\\"qty\\\": 7, {[ \\\\ \\/ \\u20A6\",\"qty\":2,\"cost_price\":6}]")
                                                      << QStringLiteral("2x6");
        QTest::newRow("other text in names") << QStringLiteral("[{\"name\":\"Garri ₦ Ọ̀ṣun\",\"n\\u0061me\":\"x\",\"qty\":5,\"cost_price\":6}]")
                                             << QStringLiteral("5x6");
        QTest::newRow("every escape in a name") << QStringLiteral(
            "[{\"name\":\"\\ud83c\\udf5a \\\"r\\\" \\\\ \\/ \\b\\f\\n\\r\\t\",\"qty\":2,\"cost_price\":3}]")
                                                << QStringLiteral("2x3");
        // The first of two equal keys is used, so 2 and not 5.
        QTest::newRow("a key twice") << QStringLiteral("[{\"qty\":2,\"qty\":5,\"cost_price\":1}]")
                                     << QStringLiteral("2x1");
        // Text holding a number is read as that number, true as 1 and false as 0. A list or an
        // object in place of a number gives 0, which is not the 1 of a missing quantity.
        QTest::newRow("texts and flags") << QStringLiteral(
            "[{\"qty\":\"3\",\"cost_price\":\"250\"},{\"qty\":true,\"cost_price\":false},{\"qty\":[2],\"cost_price\":{\"a\":1}}]")
                                         << QStringLiteral("3x250 1x0 0x0");
        // The cost is a double, so long whole numbers come back rounded to what a double can hold.
        QTest::newRow("long whole numbers") << QStringLiteral(
            "[{\"qty\":1,\"cost_price\":999999999999999999},{\"qty\":1,\"cost_price\":9223372036854775807},"
            "{\"qty\":1,\"cost_price\":12345678901234567890}]")
                                            << QStringLiteral("1x1e+18 1x9223372036854776000 1x12345678901234567000");
        // An object is read as a list of its values, each a line.
        QTest::newRow("an object of lines") << QStringLiteral("{\"a\":{\"qty\":2,\"cost_price\":3},\"b\":{\"qty\":1}}")
                                            << QStringLiteral("2x3 1x0");
        // Numbers, null and inner lists each count as a line of one unit at no cost. A bare text
        // in the list does not: further down it is expected to fail.
        QTest::newRow("no objects") << QStringLiteral("[5,null,[1,2],{}]") << QStringLiteral("1x0 1x0 1x0 1x0");
        QTest::newRow("no lines") << QStringLiteral(" [ ] ") << QString();
        QTest::newRow("a number alone") << QStringLiteral("7") << QStringLiteral("1x0");
        QTest::newRow("a comma too many") << QStringLiteral("[{\"qty\":2,\"cost_price\":1},]") << QStringLiteral("error");
        QTest::newRow("text after the list") << QStringLiteral("[{\"qty\":2}] x") << QStringLiteral("error");
        // The name holds a real tab character, which JSON forbids inside a string; the escaped
        // form in the row on escapes is allowed.
        QTest::newRow("a tab inside a name") << QStringLiteral("[{\"name\":\"a\tb\",\"qty\":2}]")
                                             << QStringLiteral("error");
        QTest::newRow("a text line") << QStringLiteral("[\"rice\"]") << QStringLiteral("error");
        QTest::newRow("an escape JSON has not") << QStringLiteral("[{\"name\":\"a\\x\",\"qty\":2}]")
                                                << QStringLiteral("error");
        QTest::newRow("a cut-off \\u escape") << QStringLiteral("[{\"name\":\"\\u20A\",\"qty\":2}]")
                                             << QStringLiteral("error");
        QTest::newRow("a leading zero") << QStringLiteral("[{\"qty\":01,\"cost_price\":1}]") << QStringLiteral("error");
    }
    void saleLinesAsStored()
    {
        QFETCH(QString, items);
        QFETCH(QString, lines);
        StoreFixture f;
        {
            // The same lines in this month and in the oldest part of a year.
            Transaction tx(*f.db);
            auto sql = f.sql();
            // One sale lies in both ranges read below, the other only in the year. The year must
            // therefore give the same line text twice, once from each end of the period.
            for (const char *time : {"2025-03-05T12:00:00.000", "2024-04-20T12:00:00.000"}) {
                const Sale s = sale(f.bizId, generateId(), {stockLine(kRice, 1, 500, 410)}, PaymentMode::cash, time);
                sql.insert(QStringLiteral("sales"), s.toJson());
                // The row is first written in the normal form and only its items text is then
                // replaced, so whatever the read does comes from that text.
                sql.exec(QStringLiteral("UPDATE sales SET items = ? WHERE id = ?"), {items, s.id});
            }
            tx.commit();
        }
        const auto linesOf = [&f](const ReportRange &range) {
            const ReportWindow window = reportWindow(ReportPeriod::custom, range);
            const PeriodBounds bounds = reportBounds(ReportPeriod::custom, range);
            QStringList got;
            f.db->eachSaleFigures(f.bizId, window.from, window.to, bounds, [&got](const SaleFigures &s) {
                QStringList text;
                // The shortest digits that still give the same double, so a cost of 0.1 reads
                // "0.1" and matches the expected text in the table.
                for (const SaleLineCost &line : s.lines)
                    text << QStringLiteral("%1x%2").arg(line.qty).arg(line.costPrice, 0, 'g',
                                                                      QLocale::FloatingPointShortest);
                got << text.join(QLatin1Char(' '));
            });
            return got;
        };
        const ReportRange month{QDate(2025, 3, 1), QDate(2025, 3, 14)};
        const ReportRange year{QDate(2024, 3, 15), QDate(2025, 3, 14)};
        if (lines == QStringLiteral("error")) {
            QVERIFY_THROWS_EXCEPTION(std::exception, linesOf(month));
            QVERIFY_THROWS_EXCEPTION(std::exception, linesOf(year));
            return;
        }
        // A sale without lines gives an empty text, not a missing entry, so the list still holds
        // one element.
        QCOMPARE(linesOf(month), QStringList{lines});
        QCOMPARE(linesOf(year), (QStringList{lines, lines}));
    }

    // The profit and loss and the cash flow, plain and by branch, add up to
    // the same figures as the records read whole and added one by one, over
    // periods whose edges cut through the records.
    void figuresEqualTheRecordsAddedUp_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        // An empty location stands for the whole business and an invalid date for no range; the
        // test turns both into empty optionals.
        QTest::newRow("month, whole business") << int(ReportPeriod::month) << QString() << QDate() << QDate();
        QTest::newRow("month, north") << int(ReportPeriod::month) << kNorth << QDate() << QDate();
        QTest::newRow("year, whole business") << int(ReportPeriod::year) << QString() << QDate() << QDate();
        QTest::newRow("year, no branch's depot") << int(ReportPeriod::year) << kDepot << QDate() << QDate();
        QTest::newRow("week") << int(ReportPeriod::week) << QString() << QDate() << QDate();
        QTest::newRow("custom, across the new year") << int(ReportPeriod::custom) << QString() << QDate(2024, 12, 31)
                                                     << QDate(2025, 2, 10);
    }
    void figuresEqualTheRecordsAddedUp()
    {
        QFETCH(int, period);
        QFETCH(QString, location);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        StoreFixture f;
        addVariedRecords(f);
        ReportRequest r = monthRequest(f, location.isEmpty() ? std::nullopt : std::optional<QString>(location));
        r.period = ReportPeriod(period);
        if (start.isValid())
            r.range = ReportRange{start, end};
        const RecordFigures want = figuresFromRecords(*f.db, r);
        // Without this a period that holds nothing would pass, zero matching zero throughout.
        QVERIFY(want.pnl.salesRevenue > 0);

        const ProfitLossData pnl = gatherProfitLoss(*f.db, r);
        QCOMPARE(pnl.salesRevenue, want.pnl.salesRevenue);
        QCOMPARE(pnl.costOfGoods, want.pnl.costOfGoods);
        QCOMPARE(pnl.otherIncome, want.pnl.otherIncome);
        QCOMPARE(pnl.agentCommission, want.pnl.agentCommission);
        QCOMPARE(pnl.expensesByCategory, want.pnl.expensesByCategory);
        // Compared as shown to the reader, so a rounding difference too small to be printed does
        // not fail the test.
        QCOMPARE(formatNaira(pnl.netProfit()), formatNaira(want.pnl.netProfit()));

        const CashFlowData cash = gatherCashFlow(*f.db, r);
        QCOMPARE(cash.cashSales, want.cash.cashSales);
        QCOMPARE(cash.creditPayments, want.cash.creditPayments);
        QCOMPARE(cash.agentCommission, want.cash.agentCommission);
        QCOMPARE(cash.otherIncome, want.cash.otherIncome);
        QCOMPARE(cash.expensesByCategory, want.cash.expensesByCategory);

        // The cascaded reports cover the whole business, so for a request with a location there is
        // nothing further to compare.
        if (r.locationId)
            return;
        // Each branch's section is that branch's own report; the grand total
        // the whole business's.
        const CascadedReportData cascaded = gatherCascadedProfitLoss(*f.db, r);
        // A missing figure reads as -1, so it cannot pass for a real sum of 0.
        QCOMPARE(cascaded.grand(QStringLiteral("Net Profit")).value_or(-1), want.pnl.netProfit());
        const CascadedReportData flows = gatherCascadedCashFlow(*f.db, r);
        QCOMPARE(flows.grand(QStringLiteral("Net Cash Flow")).value_or(-1), want.cash.net());
        for (const QString &branch : {kNorth, kSouth}) {
            ReportRequest there = r;
            there.locationId = branch;
            const RecordFigures own = figuresFromRecords(*f.db, there);
            // Points into cascaded.sections, which outlives this loop; it stays null when no
            // section bears the branch's name.
            const ReportSection *section = nullptr;
            for (const ReportSection &s : cascaded.sections)
                section = s.name == branch ? &s : section;
            QVERIFY(section);
            // Revenue and expenses are compared, but not cost or net profit: figuresFromRecords
            // takes all returns of the period off a single branch's cost, and a branch's section
            // takes off none.
            QCOMPARE(section->figure(QStringLiteral("Revenue")).value_or(-1), own.pnl.totalRevenue());
            QCOMPARE(section->figure(QStringLiteral("Operating Expenses")).value_or(-1), own.pnl.operatingExpenses());
        }
    }

    // A location's stock: plain items by their batches there, serialized
    // items by their units in stock there.
    void stockReportAtALocation()
    {
        StoreFixture f;
        addBranches(f);
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("zebra"), QStringLiteral("Zebra crisps"), 100));
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("apple"), QStringLiteral("apple juice"), 50));
        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("bread"), QStringLiteral("Bread"), 400));
        // Zebra crisps lie in both places, bread only at kSouth. At kNorth bread must still be
        // listed, with 0, and be the one item out of stock.
        f.db->addBatch(batch(QStringLiteral("b1"), QStringLiteral("zebra"), 12, kNorth));
        f.db->addBatch(batch(QStringLiteral("b2"), QStringLiteral("zebra"), 30, kSouth));
        f.db->addBatch(batch(QStringLiteral("b3"), QStringLiteral("apple"), 5, kNorth));
        f.db->addBatch(batch(QStringLiteral("b4"), QStringLiteral("bread"), 8, kSouth));
        InventoryItem phone = item(f.bizId, kPhone, QStringLiteral("Galaxy A15"), 150000);
        phone.isSerialized = true;
        f.db->upsertInventoryItem(phone);
        // Two units go to kNorth and the third to kSouth. The fourth, added below, is already sold
        // and must count nowhere.
        for (const char *id : {"u1", "u2", "u3"}) {
            DeviceUnit unit = phoneUnit(QString::fromLatin1(id));
            unit.locationId = QString::fromLatin1(id) == u"u3" ? kSouth : kNorth;
            f.db->addDeviceUnit(unit, std::nullopt, std::nullopt);
        }
        f.db->addDeviceUnit(phoneUnit(QStringLiteral("u4"), DeviceUnitStatus::sold), std::nullopt, std::nullopt);

        const StockReportData north = gatherStockReport(*f.db, monthRequest(f, kNorth));
        QStringList names;
        for (const ReportStockLine &line : north.lines)
            names << line.name + QLatin1Char('=') + QString::number(line.qty);
        // Names are ordered by character code, so capitals come before small letters and "apple
        // juice" stands last.
        QCOMPARE(names, QStringList({"Bread=0", "Galaxy A15=2", "Zebra crisps=12", "apple juice=5"}));
        QCOMPARE(north.out.size(), 1);
        QCOMPARE(north.out[0].name, QStringLiteral("Bread"));
        QCOMPARE(north.low.size(), 2); // two phones and five juices, both at or under the alert of 5
        // 2 phones, 12 crisps and 5 juices.
        QCOMPARE(north.totalUnits(), 19);
        QCOMPARE(north.valueAtCost(), 2 * 150000.0 + 12 * 100 + 5 * 50);
        QCOMPARE(north.header.periodText, QStringLiteral("As of 15 Mar 2025"));

        const StockReportData all = gatherStockReport(*f.db, monthRequest(f));
        // 42 crisps in both places, 5 juices, 8 loaves and the 3 phones still in stock.
        QCOMPARE(all.totalUnits(), 42 + 5 + 8 + 3);
    }

    // Two branches and a warehouse: a section per branch, one for what
    // belongs to no branch, and a grand total of the whole business.
    void cascadedReportsCoverTheWholeBusiness()
    {
        StoreFixture f;
        addBranches(f);
        // One sale at a branch, one at no place and one at the warehouse. The last two share the
        // section for no branch: 3,000 + 1,000 = 4,000.
        f.db->addSale(placedSale(f, "2025-03-10T10:00:00.000", kNorth, {stockLine(kRice, 1, 5000, 2000)}));
        f.db->addSale(placedSale(f, "2025-03-11T10:00:00.000", std::nullopt, {stockLine(kRice, 1, 3000, 1000)}));
        f.db->addSale(placedSale(f, "2025-03-11T10:00:00.000", kDepot, {stockLine(kRice, 1, 1000, 500)},
                                 PaymentMode::credit));
        f.db->addPOSTransaction(deskTxn(f, "2025-03-12T10:00:00.000", kSouth, 10000, 150));
        f.db->addExpense(money<ExpenseRecord>(f, "2025-03-04T00:00:00.000", 9000, QStringLiteral("Rent"), kNorth));
        f.db->addIncome(money<IncomeRecord>(f, "2025-03-08T00:00:00.000", 5000, IncomeRecord::categorySales, kNorth));
        // The return has no branch, so it lowers the cost of goods in the grand total only.
        addProductReturns(f, 1, 2000, "2025-03-13T10:00:00.000");

        const CascadedReportData sales = gatherCascadedSales(*f.db, monthRequest(f));
        QCOMPARE(sales.sections.size(), 3);
        QCOMPARE(sales.sections[0].name, kNorth);
        QCOMPARE(sales.sections[1].name, kSouth);
        // A branch keeps its section even without a sale; its desk commission of 150 is shown
        // there.
        QCOMPARE(sales.sections[1].figure(QStringLiteral("Transactions")), std::optional<double>(0));
        QCOMPARE(sales.sections[1].figure(QStringLiteral("POS Commission")), std::optional<double>(150));
        QCOMPARE(sales.sections[2].name, noBranchSectionName());
        QCOMPARE(sales.sections[2].figure(QStringLiteral("Total Revenue")), std::optional<double>(4000));
        QCOMPARE(sales.grand(QStringLiteral("Total Revenue")), std::optional<double>(9000));
        QCOMPARE(sales.grand(QStringLiteral("Credit Sales")), std::optional<double>(1000));
        QCOMPARE(sales.grand(QStringLiteral("Transactions")), std::optional<double>(3));
        QCOMPARE(sales.header.title, QStringLiteral("Sales Report — Cascaded"));

        const CascadedReportData pnl = gatherCascadedProfitLoss(*f.db, monthRequest(f));
        // 5,000 of revenue less 2,000 of cost and 9,000 of rent is -6,000. The returned 2,000 is
        // not taken off here.
        QCOMPARE(pnl.sections[0].figure(QStringLiteral("COGS")), std::optional<double>(2000));
        QCOMPARE(pnl.sections[0].figure(QStringLiteral("Net Profit")), std::optional<double>(-6000));
        QCOMPARE(pnl.grand(QStringLiteral("Revenue")), std::optional<double>(9150));
        QCOMPARE(pnl.grand(QStringLiteral("COGS")), std::optional<double>(3500 - 2000));
        // 9,000 of sales and 150 of commission, less a cost of 3,500 − 2,000 and the rent: -1,350.
        QCOMPARE(pnl.grand(QStringLiteral("Net Profit")), std::optional<double>(9150 - 1500 - 9000));

        const CascadedReportData cash = gatherCascadedCashFlow(*f.db, monthRequest(f));
        QCOMPARE(cash.sections.size(), 2); // nothing without a branch: no section for it
        // Only the recorded income counts as cash in, so 5,000 − 9,000. The sales of the other
        // places brought no income record and add nothing.
        QCOMPARE(cash.grand(QStringLiteral("Net Cash Flow")), std::optional<double>(-4000));

        f.db->upsertInventoryItem(item(f.bizId, QStringLiteral("bread"), QStringLiteral("Bread"), 400));
        f.db->addBatch(batch(QStringLiteral("b1"), QStringLiteral("bread"), 3, kSouth));
        const CascadedReportData stock = gatherCascadedStock(*f.db, monthRequest(f));
        // Here the warehouse has its own section, and there is none for stock at no place. The
        // three loaves at kSouth are low stock, while the depot shows the same item as out.
        QCOMPARE(stock.sections.size(), 3);
        QCOMPARE(stock.sections[0].name, kDepot);
        QCOMPARE(stock.sections[0].figure(QStringLiteral("Out of Stock")), std::optional<double>(1));
        QCOMPARE(stock.sections[2].figure(QStringLiteral("Low Stock")), std::optional<double>(1));
        // One item counts once in the total, though three sections list it.
        QCOMPARE(stock.grand(QStringLiteral("Products")), std::optional<double>(1));
        QCOMPARE(stock.grand(QStringLiteral("Stock Value (Cost)")), std::optional<double>(1200));
    }

    // Debtors with their age of debt, and the payments of the month. Ages are counted back from
    // the fixed present: 60 days is critical, 30 a warning, and a debt without a starting day is
    // fresh, at 0 days.
    void customerDebtReport()
    {
        StoreFixture f;
        // Stores a customer owing the given sum; without a number of days the debt has no starting
        // day.
        auto debtorAt = [&](const QString &id, const QString &name, double owed, std::optional<int> daysAgo,
                            std::optional<QString> phone) {
            Customer c = customer(f.bizId, id, owed);
            c.name = name;
            c.phone = phone;
            if (daysAgo)
                c.debtSince = at(kReportNow).addDays(-*daysAgo);
            f.db->upsertCustomer(c);
        };
        debtorAt(QStringLiteral("c1"), QStringLiteral("Ada"), 5000, 30, QStringLiteral("0803"));
        debtorAt(QStringLiteral("c2"), QStringLiteral("Bayo"), 7000, 60, std::nullopt);
        debtorAt(QStringLiteral("c3"), QStringLiteral("Chi"), 1000, std::nullopt, std::nullopt);
        // Owes nothing, so he is no debtor, but his payment below still has to be listed.
        debtorAt(QStringLiteral("c4"), QStringLiteral("Dayo"), 0, std::nullopt, std::nullopt);
        int n = 0;
        for (const auto &[who, when] : QList<std::pair<QString, const char *>>{
                 {QStringLiteral("c4"), "2025-03-14T10:00:00.000"},
                 {QStringLiteral("c1"), "2025-03-02T10:00:00.000"},
                 {QStringLiteral("c1"), "2025-02-20T10:00:00.000"}}) {
            CustomerPayment p;
            p.id = QStringLiteral("pay-%1").arg(++n);
            p.customerId = who;
            p.amount = 1500;
            p.mode = QStringLiteral("transfer");
            p.createdAt = at(when);
            // Written straight into the table, so the debts set above stay as they were.
            f.sql().insert(QStringLiteral("customer_payments"), p.toJson());
        }

        const CustomerReportData data = gatherCustomerReport(*f.db, monthRequest(f));
        QCOMPARE(data.debtors.size(), 3);
        QCOMPARE(data.debtors[0].name, QStringLiteral("Bayo"));
        QCOMPARE(data.debtors[0].status, QStringLiteral("Critical"));
        QCOMPARE(data.debtors[1].status, QStringLiteral("Warning"));
        QCOMPARE(data.debtors[2].name, QStringLiteral("Chi"));
        QCOMPARE(data.debtors[2].status, QStringLiteral("Fresh"));
        QCOMPARE(data.debtors[2].days, 0);
        QCOMPARE(data.buckets[0].customers, 1);
        QCOMPARE(data.buckets[2].amount, 7000.0);
        QCOMPARE(data.totalOutstanding, 13000.0);
        // The payment of 20 February is outside the month; the two in March make 3,000, the newest
        // first.
        QCOMPARE(data.payments.size(), 2);
        QCOMPARE(data.payments[0].customerName, QStringLiteral("Dayo"));
        QCOMPARE(data.paymentsReceived, 3000.0);
    }

    // The date of an expense decides its period, not the time it was entered: the first record
    // below counts although entered later, the second does not although entered within the month.
    void expenseReportByDateAndLocation()
    {
        StoreFixture f;
        addBranches(f);
        ExpenseRecord late = money<ExpenseRecord>(f, "2025-03-31T08:00:00.000", 3000, QStringLiteral("Rent"), kNorth);
        late.date = at("2025-03-02T08:00:00.000"); // dated inside, entered afterwards
        f.db->addExpense(late);
        ExpenseRecord early = money<ExpenseRecord>(f, "2025-02-27T08:00:00.000", 8000, QStringLiteral("Rent"), kNorth);
        early.createdAt = at("2025-03-02T08:00:00.000"); // entered inside, dated before
        f.db->addExpense(early);
        f.db->addExpense(money<ExpenseRecord>(f, "2025-03-05T08:00:00.000", 5000, QStringLiteral("rent"), kNorth));
        f.db->addExpense(money<ExpenseRecord>(f, "2025-03-06T08:00:00.000", 500, QStringLiteral("Fuel")));

        const ExpenseReportData north = gatherExpenseReport(*f.db, monthRequest(f, kNorth));
        QCOMPARE(north.total, 8000.0);
        QCOMPARE(north.categories.size(), 2);
        // Categories that differ only in capitals are separate rows, so the 5,000 under "rent"
        // does not join the 3,000 under "Rent".
        QCOMPARE(north.categories[0], (ReportAmount{QStringLiteral("rent"), 5000}));
        QCOMPARE(north.lines.first().date, at("2025-03-05T08:00:00.000"));
        QCOMPARE(gatherExpenseReport(*f.db, monthRequest(f)).total, 8500.0);
    }

    // Runs of the month with their cost, and the sales of what they made. Voided and unfinished
    // runs are listed but add neither units nor cost.
    void productionReportOfThePeriod()
    {
        StoreFixture f;
        // A missing quantity means a run whose output is not yet known, which is different from a
        // finished run that gave 0. Every run has 500 of other costs on top of its materials.
        auto run = [&](const QString &no, const char *created, std::optional<int> qty, bool voided, const QString &itemId,
                       double materials) {
            ProductionBatch b;
            b.id = generateId();
            b.bizId = f.bizId;
            b.batchNo = no;
            b.finishedItemId = itemId;
            b.finishedItemName = itemId.toUpper();
            b.qtyProduced = qty;
            b.materialsCost = materials;
            b.otherCost = 500;
            b.voided = voided;
            b.createdAt = at(created);
            QJsonObject row = b.toJson();
            // Overwrites whatever the model put there with the text of an empty list.
            row.insert(QStringLiteral("materials"), QStringLiteral("[]"));
            f.sql().insert(QStringLiteral("production_batches"), row);
        };
        run(QStringLiteral("B1"), "2025-03-02T10:00:00.000", 10, false, QStringLiteral("bread"), 4500);
        run(QStringLiteral("B2"), "2025-03-05T10:00:00.000", 0, false, QStringLiteral("cake"), 1000);
        run(QStringLiteral("B3"), "2025-03-06T10:00:00.000", std::nullopt, false, QStringLiteral("bread"), 9999);
        run(QStringLiteral("B4"), "2025-03-07T10:00:00.000", 5, true, QStringLiteral("bread"), 9999);
        run(QStringLiteral("B0"), "2025-02-07T10:00:00.000", 5, false, QStringLiteral("bread"), 9999);
        f.db->addSale(placedSale(f, "2025-03-08T10:00:00.000", std::nullopt,
                                 {stockLine(QStringLiteral("bread"), 4, 1000, 600), stockLine(QStringLiteral("milk"), 1, 500, 0)}));

        const ProductionReportData data = gatherProductionReport(*f.db, monthRequest(f));
        // The February run is out. The rest stand newest first, so index 0 is B4 and index 3 is
        // B1.
        QCOMPARE(data.runs.size(), 4);
        QCOMPARE(data.runs[0].status, QStringLiteral("Voided"));
        QCOMPARE(data.runs[1].status, QStringLiteral("Awaiting Output"));
        // Nothing was produced, so the cost per unit is 0 instead of a division by zero. B1 gives
        // (4,500 + 500) / 10 = 500.
        QCOMPARE(data.runs[2].costPerUnit(), 0.0);
        QCOMPARE(data.runs[3].costPerUnit(), 500.0);
        QCOMPARE(data.unitsProduced, 10);
        // B1 with 5,000 and B2 with 1,500; the 9,999 of the voided and the awaiting run is not in
        // it.
        QCOMPARE(data.productionCost(), 6500.0);
        QCOMPARE(data.products.size(), 2);
        QCOMPARE(data.products[0].name, QStringLiteral("BREAD"));
        QCOMPARE(data.products[0].unitsSold, 4);
        // Four sold at 1,000 with a cost of 600: 1,600 of profit on 4,000. The milk in the same
        // sale was never produced here, so it has no part in the products.
        QCOMPARE(data.products[0].marginPercent(), 40.0);
        QCOMPARE(data.products[1].revenue, 0.0);
        QCOMPARE(data.grossProfit(), 1600.0);
    }

    // Types and staff of the agent desk. A type the report has no label for, "lottery", is shown
    // by its own text, and the voided airtime entry appears in no figure.
    void posReportByTypeAndStaff()
    {
        StoreFixture f;
        POSTransaction named = deskTxn(f, "2025-03-10T10:00:00.000", std::nullopt, 20000, 200);
        named.staffName = QStringLiteral("Tunde");
        named.subType = QStringLiteral("MTN");
        f.db->addPOSTransaction(named);
        f.db->addPOSTransaction(deskTxn(f, "2025-03-11T10:00:00.000", std::nullopt, 500, 300, QStringLiteral("lottery")));
        f.db->addPOSTransaction(deskTxn(f, "2025-03-12T10:00:00.000", std::nullopt, 9000, 900,
                                        POSTransaction::typeAirtime, true));
        const PosReportData owner = gatherPosReport(*f.db, monthRequest(f));
        QCOMPARE(owner.lines.size(), 2);
        QCOMPARE(owner.lines[0].typeLabel, QStringLiteral("lottery"));
        QCOMPARE(owner.lines[1].detail, std::optional<QString>(QStringLiteral("MTN")));
        QCOMPARE(owner.types.size(), 2);
        // Lottery comes first although its amount is far smaller, 500 against 20,000; its
        // commission of 300 is above the withdrawal's 200.
        QCOMPARE(owner.types[0].label, QStringLiteral("lottery"));
        QCOMPARE(owner.types[1].label, QStringLiteral("Withdrawal"));
        QCOMPARE(owner.staff.size(), 2);
        // The nameless entry is listed under its staff id, apart from the one with a name.
        QCOMPARE(owner.staff[0].staff, QStringLiteral("staff-9"));
        QCOMPARE(owner.volume, 20500.0);
        QCOMPARE(owner.commission, 500.0);
        QVERIFY(gatherPosReport(*f.db, monthRequest(f, std::nullopt, false)).staff.isEmpty());
    }
};

// Runs on a core application without a graphical one, so the tests need no display.
QTEST_GUILESS_MAIN(TestPeriodReportData)
#include "tst_period_report_data.moc"
