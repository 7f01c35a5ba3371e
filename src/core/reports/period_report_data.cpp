/*
 * Turns a business's stored records into the figures, lines and sections that each report shows.
 * Apart from the stock ones, the gather functions first work out the request's period, then walk
 * the store's records, drop those that do not count, add the rest to tallies, and finish with
 * sorting and the header. The plain reports fill named totals and lists; the cascaded ones keep
 * one tally per branch plus a last one for everything else, and turn each into a section of
 * labelled figures. The stock reports have no period and show quantities as they stand now.
 * Nothing is kept between calls: each result is a plain value built from the store and the
 * request.
 */
#include "core/reports/period_report_data.h"

#include "core/storage/app_database.h"
#include "core/storage/period_figures.h"
#include "shared/models/app_user.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/production_batch.h"
#include "shared/utils/helpers.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// What one gather reads and keeps: the period's window for the store and
// the period test for each record (periodMatches, its bounds worked out once).
struct PeriodScope
{
    // The window limits what is asked of the store, and the bounds decide whether a record counts.
    // Full records (sales, returns, expenses, payments, runs) are read by the window and then
    // tested with holds(). The figure readers are handed the bounds as well, so their callbacks do
    // not look at the time.
    ReportWindow window;
    PeriodBounds bounds;

    explicit PeriodScope(const ReportRequest &request)
        : window(reportWindow(request.period, request.rangeInUse())),
          bounds(reportBounds(request.period, request.rangeInUse()))
    {
    }
    bool holds(const DateTime &time) const { return bounds.holds(time); }
};

// Blank text counts as absent, so a report need not handle a field of spaces. The trimming is for
// the test alone: " 12 Main St " comes back with its spaces.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text;
    return std::nullopt;
}

ReportHeader reportHeaderFor(AppDatabase &store, const ReportRequest &request, const QString &title,
                             const QString &periodText, bool withLocation)
{
    ReportHeader header;
    header.title = title;
    header.periodText = periodText;
    header.businessName = request.business.name;
    header.businessAddress = nonEmpty(request.business.address);
    header.page = request.page;
    // The phone shown is the owner's, since it is read from the user record. Without an owner id,
    // or when no such user is found, the header's phone is left unset.
    if (!request.business.ownerUserId.isEmpty()) {
        if (const auto owner = store.getUserById(request.business.ownerUserId))
            header.phone = nonEmpty(owner->phone);
    }
    // The header names the place from request.location, while the records are filtered by
    // request.locationId. A request must set both for the header to name the place that was
    // counted.
    if (withLocation && request.location) {
        header.locationName = nonEmpty(request.location->name);
        header.locationAddress = nonEmpty(request.location->address);
        header.locationPhone = nonEmpty(request.location->phone);
    }
    return header;
}

QString periodTextOf(const ReportRequest &request)
{
    return periodLabel(request.period, request.rangeInUse());
}

QString asOfToday()
{
    return QStringLiteral("As of ") + formatDate(nowLocal());
}

bool atLocation(const std::optional<QString> &recordLocation, const std::optional<QString> &locationId)
{
    // No location asked for means that each record passes. Once one is asked for, a record without
    // a location fails, because an empty optional is not equal to a filled one.
    return !locationId || recordLocation == locationId;
}

// Sums amounts by label, keeping the order in which labels first appear.
class AmountsByLabel
{
public:
    void add(const QString &label, double amount)
    {
        auto at = m_index.constFind(label);
        if (at == m_index.constEnd()) {
            // The index stores the row's position, so the size must be read before the row is
            // appended. The first label gets 0, the second 1, and a later amount for either finds
            // its row through the hash.
            at = m_index.insert(label, m_rows.size());
            m_rows.append({label, 0});
        }
        m_rows[*at].amount += amount;
    }
    const QList<ReportAmount> &rows() const { return m_rows; }

private:
    QList<ReportAmount> m_rows;
    QHash<QString, qsizetype> m_index;
};

double amountSum(const QList<ReportAmount> &rows)
{
    double sum = 0;
    for (const ReportAmount &row : rows)
        sum += row.amount;
    return sum;
}

QString saleItemsText(const Sale &sale)
{
    QStringList parts;
    // Names at most two items and marks the rest with an ellipsis: three items read "Rice ×2,
    // Beans ×1…", while exactly two read "Rice ×2, Beans ×1". A sale without items gives an empty
    // text.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, sale.items.size()); ++i)
        parts << sale.items[i].name + QStringLiteral(" ×") + QString::number(sale.items[i].qty);
    QString text = parts.join(QStringLiteral(", "));
    if (sale.items.size() >= 3)
        text += QStringLiteral("…");
    return text;
}

// Staff figures keyed by name, else id, highest amount first.
class StaffTally
{
public:
    void add(const std::optional<QString> &name, const QString &id, double amount)
    {
        // The id stands in when the name is absent, not when it is present but empty. Records with
        // the same key are added into one row.
        const QString key = name.value_or(id);
        auto at = m_index.constFind(key);
        if (at == m_index.constEnd()) {
            at = m_index.insert(key, m_rows.size());
            m_rows.append({key, 0, 0});
        }
        ++m_rows[*at].transactions;
        m_rows[*at].amount += amount;
    }
    QList<ReportStaffStat> sorted() const
    {
        // Sorts a copy, because m_index holds positions in m_rows: sorting the rows themselves
        // would send later add() calls to the wrong person. Equal amounts stay in the order of
        // first appearance.
        QList<ReportStaffStat> rows = m_rows;
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ReportStaffStat &a, const ReportStaffStat &b) { return a.amount > b.amount; });
        return rows;
    }

private:
    QList<ReportStaffStat> m_rows;
    QHash<QString, qsizetype> m_index;
};

// The cost the period's returns take back out of the cost of goods: the
// whole business's, since returns carry no location.
double returnedCostOf(AppDatabase &store, const QString &bizId, const PeriodScope &scope)
{
    double returned = 0;
    // Returns count by the time of the return, not of the sale, so a sale from an earlier period
    // can lower the cost of goods in this one.
    for (const DeviceReturn &r : store.getDeviceReturns(bizId, scope.window.from, scope.window.to)) {
        if (scope.holds(r.createdAt))
            returned += r.costReversed;
    }
    for (const ProductReturn &r : store.getProductReturns(bizId, scope.window.from, scope.window.to)) {
        if (scope.holds(r.createdAt))
            returned += r.costReversed;
    }
    return returned;
}

} // namespace

// --- sales report ---

SalesReportData gatherSalesReport(AppDatabase &store, const ReportRequest &request)
{
    const PeriodScope scope(request);
    const QString bizId = request.business.id;
    SalesReportData data;
    data.owner = request.owner;

    // The sales one at a time: only the ledger's lines and the tallies are
    // kept, never the year's records together.
    StaffTally staff;
    TopItemTally top;
    QList<std::pair<QString, QString>> phones; // sale id, unit id
    QStringList saleIds;                       // by ledger line
    store.eachSale(bizId, scope.window.from, scope.window.to, [&](const Sale &sale) {
        if (sale.voided || !atLocation(sale.locationId, request.locationId) || !scope.holds(sale.createdAt))
            return;
        // Revenue is built from what was received and what is owed, which also gives the split
        // between cash and credit. The ledger line below shows the sale's own total instead.
        data.cashTotal += receivedAmount(sale);
        data.creditTotal += owedAmount(sale);
        ++data.salesCount;
        if (request.owner)
            staff.add(sale.staffName, sale.staffId, receivedAmount(sale));
        top.add(sale);
        data.ledger.append({sale.createdAt, sale.ref, saleItemsText(sale), sale.total, sale.type, sale.payments, {}});
        // Lines with a unit id are collected as pairs of sale and unit, so that one lookup after
        // the walk can check them all instead of one query per sale.
        for (const SaleItem &line : sale.items) {
            if (line.unitId && !line.unitId->isEmpty())
                phones.append({sale.id, *line.unitId});
        }
        // Must be appended once for each ledger line, after the same filter, as the loop below
        // pairs the two lists by position.
        saleIds.append(sale.id);
    });
    // A phone sold on two computers shows as two sales: each is marked.
    const QHash<QString, DoubledSale> doubled = store.doubledSales(phones);
    // Has to run before the ledger is sorted: saleIds is in the order of the walk, so after
    // sorting, the marks would land on other sales.
    for (qsizetype i = 0; i < data.ledger.size(); ++i) {
        const auto found = doubled.constFind(saleIds.at(i));
        if (found == doubled.cend())
            continue;
        data.ledger[i].doubledWith = found->otherRef;
        ++data.doubledSales;
    }
    // A location's report counts that location's agent desk only.
    double commission = 0;
    int agentCount = 0;
    store.eachMoneyFigure(MoneyTable::agentTransactions, bizId, scope.window.from, scope.window.to, scope.bounds,
                          [&](const MoneyFigure &t) {
                              if (t.voided || !atLocation(t.locationId, request.locationId))
                                  return;
                              // For agent transactions the figure's amount is taken as the
                              // commission. It is kept out of totalRevenue, which is cash and
                              // credit sales alone.
                              commission += t.amount;
                              ++agentCount;
                          });

    data.totalRevenue = data.cashTotal + data.creditTotal;
    if (commission > 0)
        data.agentCommission = commission;
    // The count has its own test, since desk work may earn nothing: three transactions without
    // commission still report a count of 3, while the commission stays at its default.
    if (agentCount != 0)
        data.agentTransactions = agentCount;
    if (request.owner)
        data.staff = staff.sorted();
    data.topItems = top.top(10);
    // Newest first. The stable sort keeps sales with the same time in the order the store gave
    // them.
    std::stable_sort(data.ledger.begin(), data.ledger.end(),
                     [](const ReportSaleLine &a, const ReportSaleLine &b) { return a.time > b.time; });

    data.header = reportHeaderFor(store, request, QStringLiteral("Sales Report"), periodTextOf(request), true);
    return data;
}

// --- profit and loss ---

double ProfitLossData::operatingExpenses() const
{
    // Worked out from the category rows on each call, so the total cannot drift from the lines
    // shown above it. No expenses give 0.
    return amountSum(expensesByCategory);
}

ProfitLossData gatherProfitLoss(AppDatabase &store, const ReportRequest &request)
{
    const PeriodScope scope(request);
    const QString bizId = request.business.id;
    const DateTime &from = scope.window.from;
    const DateTime &to = scope.window.to;
    ProfitLossData data;

    // The period's figures from their columns, added in the order the
    // record lists give them (costOfGoodsSold's order too).
    double cost = 0;
    store.eachSaleFigures(bizId, from, to, scope.bounds, [&](const SaleFigures &sale) {
        if (!atLocation(sale.locationId, request.locationId))
            return;
        data.salesRevenue += sale.total;
        // Each line costs its quantity times the cost price held with the sale: 3 at 200 and 1 at
        // 500 add 1,100. Later changes to an item's price do not enter here.
        for (const SaleLineCost &line : sale.lines)
            cost += double(line.qty) * line.costPrice;
    });
    store.eachMoneyFigure(MoneyTable::agentTransactions, bizId, from, to, scope.bounds, [&](const MoneyFigure &t) {
        if (!t.voided && atLocation(t.locationId, request.locationId))
            data.agentCommission += t.amount;
    });
    // Sales and agent commission are already added above from their own records. The category test
    // decides which income records may be added on top of them.
    store.eachMoneyFigure(MoneyTable::countedIncome, bizId, from, to, scope.bounds, [&](const MoneyFigure &r) {
        if (atLocation(r.locationId, request.locationId) && analytics::countsAsOtherIncome(r.category))
            data.otherIncome += r.amount;
    });
    AmountsByLabel expenses;
    const auto addExpense = [&](const MoneyFigure &e) {
        // Categories that isPosFloat() accepts are left out of profit and loss. The cash flow
        // below has no such test and shows them as money out, so the two reports' expense totals
        // can differ for the same period.
        if (atLocation(e.locationId, request.locationId) && !analytics::isPosFloat(e.category))
            expenses.add(e.category, e.amount);
    };
    store.eachMoneyFigure(MoneyTable::expenses, bizId, from, to, scope.bounds, addExpense);
    // A refund that came off a customer's debt paid nothing out, but it gives
    // back the sale's revenue all the same.
    store.eachRefundOffDebt(bizId, from, to, scope.bounds, addExpense);
    data.expensesByCategory = expenses.rows();

    // With sales that cost 1,100 and returns that reverse 200, the cost of goods is 900. The
    // reversed cost is the whole business's, even when the request names a location.
    data.costOfGoods = cost - returnedCostOf(store, bizId, scope);

    data.header = reportHeaderFor(store, request, QStringLiteral("Statement of Profit & Loss"), periodTextOf(request),
                                  true);
    return data;
}

// --- cash flow ---

double CashFlowData::totalOut() const
{
    return amountSum(expensesByCategory);
}

CashFlowData gatherCashFlow(AppDatabase &store, const ReportRequest &request)
{
    const PeriodScope scope(request);
    const QString bizId = request.business.id;
    CashFlowData data;
    store.eachMoneyFigure(MoneyTable::income, bizId, scope.window.from, scope.window.to, scope.bounds,
                          [&](const MoneyFigure &r) {
                              if (!atLocation(r.locationId, request.locationId))
                                  return;
                              // Each income record lands in exactly one of the four figures. The
                              // last branch takes any category not named here, so a new category
                              // still reaches the cash total, as other income.
                              if (r.category == IncomeRecord::categorySales)
                                  data.cashSales += r.amount;
                              else if (r.category == IncomeRecord::categoryCreditReceived)
                                  data.creditPayments += r.amount;
                              else if (r.category == IncomeRecord::categoryPosCommission)
                                  data.agentCommission += r.amount;
                              else
                                  data.otherIncome += r.amount;
                          });
    AmountsByLabel expenses;
    // Reads the expense table alone. Refunds that came off a customer's debt, which the profit and
    // loss adds, moved no cash and so have no place here.
    store.eachMoneyFigure(MoneyTable::expenses, bizId, scope.window.from, scope.window.to, scope.bounds,
                          [&](const MoneyFigure &e) {
                              if (atLocation(e.locationId, request.locationId))
                                  expenses.add(e.category, e.amount);
                          });
    data.expensesByCategory = expenses.rows();
    data.header = reportHeaderFor(store, request, QStringLiteral("Statement of Cash Flows"), periodTextOf(request), true);
    return data;
}

// --- stock ---

namespace {

ReportStockLine stockLineOf(const InventoryItem &item, int qty)
{
    // The quantity is passed apart from the item, since a location's count differs from item.qty.
    // The values are given by position and must follow the order of ReportStockLine's fields.
    return {item.name, item.category, qty, item.unit, item.costPrice, item.sellingPrice};
}

bool isLowLine(const InventoryItem &item, int qty)
{
    // An item at 0 is out of stock, not low, so no item is in both lists. With an alert level of
    // 5, quantities 1 to 5 are low and 6 is not; with a level of 0 nothing is low.
    return qty >= 1 && qty <= item.lowAlert;
}

// Each item's quantity at each location: plain items by their batches
// there, serialized items by their units in stock there.
class StockByLocation
{
public:
    StockByLocation(AppDatabase &store, const QString &bizId, const QList<InventoryItem> &items)
    {
        for (const InventoryBatch &batch : store.getAllBatches(bizId)) {
            // A batch without a location belongs to no place and is left out. Quantities per
            // location can therefore add up to less than the business holds.
            if (batch.locationId)
                m_qty[key(batch.itemId, *batch.locationId)] += batch.qty;
        }
        for (const InventoryItem &item : items) {
            if (!item.isSerialized)
                continue;
            // A serialized item has one record per physical unit, so each unit in stock adds 1.
            // This reads the store once per serialized item, which makes the constructor the
            // costly part and at() a plain lookup.
            for (const DeviceUnit &unit : store.getUnitsForItem(item.id, DeviceUnitStatus::inStock)) {
                if (unit.locationId)
                    m_qty[key(item.id, *unit.locationId)] += 1;
            }
        }
    }
    // A pair that was not seen gives 0, so an item that a location does not hold reads as out of
    // stock there rather than as missing.
    int at(const QString &itemId, const QString &locationId) const { return m_qty.value(key(itemId, locationId)); }

private:
    // The null character keeps the two ids apart: without it "a" with "bc" and "ab" with "c" would
    // share one key and add their quantities together.
    static QString key(const QString &itemId, const QString &locationId) { return itemId + QChar(0) + locationId; }
    QHash<QString, int> m_qty;
};

} // namespace

qint64 StockReportData::totalUnits() const
{
    qint64 sum = 0;
    for (const ReportStockLine &line : lines)
        sum += line.qty;
    return sum;
}

double StockReportData::valueAtCost() const
{
    double sum = 0;
    for (const ReportStockLine &line : lines)
        sum += line.qty * line.costPrice;
    return sum;
}

double StockReportData::valueAtSelling() const
{
    double sum = 0;
    for (const ReportStockLine &line : lines)
        sum += line.qty * line.sellingPrice;
    return sum;
}

StockReportData gatherStockReport(AppDatabase &store, const ReportRequest &request)
{
    const QString bizId = request.business.id;
    QList<InventoryItem> items = store.getInventory(bizId);
    // Sorting the items first puts all three lists in name order, since lines, out and low are
    // filled in one pass.
    std::stable_sort(items.begin(), items.end(),
                     [](const InventoryItem &a, const InventoryItem &b) { return a.name < b.name; });
    // Built only for a request with a location, because it reads the batches and units. The loop
    // below relies on this: when it is set, request.locationId holds a value and may be
    // dereferenced.
    std::optional<StockByLocation> there;
    if (request.locationId)
        there.emplace(store, bizId, items);

    StockReportData data;
    for (const InventoryItem &item : items) {
        const int qty = there ? there->at(item.id, *request.locationId) : item.qty;
        const ReportStockLine line = stockLineOf(item, qty);
        data.lines << line;
        // The out and low lists repeat lines that are also in the full list. A quantity below 0
        // goes into neither.
        if (qty == 0)
            data.out << line;
        else if (isLowLine(item, qty))
            data.low << line;
    }
    data.header = reportHeaderFor(store, request, QStringLiteral("Stock / Inventory List"), asOfToday(), true);
    return data;
}

// --- cascaded forms ---

std::optional<double> ReportSection::figure(const QString &label) const
{
    // Labels serve as keys, so the caller's text must match the one given in figures() exactly. An
    // unknown label, or a figure left out because it was zero, gives no value instead of 0.
    for (const ReportFigure &f : figures) {
        if (f.label == label)
            return f.value;
    }
    return std::nullopt;
}

std::optional<double> CascadedReportData::grand(const QString &label) const
{
    for (const ReportFigure &f : grandTotal) {
        if (f.label == label)
            return f.value;
    }
    return std::nullopt;
}

QString noBranchSectionName()
{
    return QStringLiteral("No Branch");
}

namespace {

const QString kNoBranchNote = QStringLiteral("Records without a branch, or at a warehouse or a closed location");

// The active branches by name, and which section a record's location
// falls in: its branch's, else the no-branch section (index = branch count).
class BranchSections
{
public:
    BranchSections(AppDatabase &store, const QString &bizId, bool branchesOnly)
    {
        for (const Location &location : store.getLocations(bizId)) {
            // A skipped warehouse is not in the index either, so its records fall into the
            // no-branch section and still reach the grand total.
            if (branchesOnly && location.isWarehouse())
                continue;
            m_index.insert(location.id, m_locations.size());
            m_locations << location;
        }
    }
    const QList<Location> &locations() const { return m_locations; }
    qsizetype count() const { return m_locations.size(); }
    qsizetype sectionOf(const std::optional<QString> &locationId) const
    {
        // With three branches the positions are 0 to 2, and 3 is the no-branch section. An id the
        // index does not know gets that same 3, so the result is in range for a list of count() +
        // 1 tallies.
        return locationId ? m_index.value(*locationId, count()) : count();
    }
    ReportSection section(qsizetype i, const QList<ReportFigure> &figures) const
    {
        if (i == count())
            return {noBranchSectionName(), kNoBranchNote, figures};
        return {m_locations[i].name, nonEmpty(m_locations[i].address), figures};
    }

private:
    QList<Location> m_locations;
    QHash<QString, qsizetype> m_index;
};

ReportHeader cascadedHeader(AppDatabase &store, const ReportRequest &request, const QString &title,
                            const QString &periodText)
{
    return reportHeaderFor(store, request, title, periodText, false);
}

struct SalesTally
{
    double cash = 0;
    double credit = 0;
    int count = 0;
    double commission = 0;
    // Set when a record reaches the tally, even one with an amount of 0, and read to decide
    // whether the no-branch section is shown. operator+= does not carry it over, so it means
    // nothing on a sum.
    bool any = false;

    SalesTally &operator+=(const SalesTally &t)
    {
        cash += t.cash;
        credit += t.credit;
        count += t.count;
        commission += t.commission;
        return *this;
    }
    QList<ReportFigure> figures() const
    {
        // Transactions passes false, as the other counts in the cascaded reports do, while money
        // figures leave that field at its default.
        QList<ReportFigure> out = {{QStringLiteral("Total Revenue"), cash + credit},
                                   {QStringLiteral("Cash Sales"), cash},
                                   {QStringLiteral("Credit Sales"), credit},
                                   {QStringLiteral("Transactions"), double(count), false}};
        // Commission is a figure of its own and not part of Total Revenue. It is left out when
        // there is none, so looking it up by label may find nothing.
        if (commission > 0)
            out.append({QStringLiteral("POS Commission"), commission});
        return out;
    }
};

struct PnlTally
{
    double revenue = 0;
    double cost = 0;
    double expenses = 0;
    bool any = false;

    PnlTally &operator+=(const PnlTally &t)
    {
        revenue += t.revenue;
        cost += t.cost;
        expenses += t.expenses;
        return *this;
    }
    QList<ReportFigure> figures() const
    {
        // Gross and net are derived here, so a change to the cost carries through both. Revenue
        // 1,000, cost 600 and expenses 150 give a gross profit of 400 and a net profit of 250.
        return {{QStringLiteral("Revenue"), revenue},
                {QStringLiteral("COGS"), cost},
                {QStringLiteral("Gross Profit"), revenue - cost},
                {QStringLiteral("Operating Expenses"), expenses},
                {QStringLiteral("Net Profit"), revenue - cost - expenses}};
    }
};

struct CashTally
{
    double in = 0;
    double out = 0;
    bool any = false;

    CashTally &operator+=(const CashTally &t)
    {
        in += t.in;
        out += t.out;
        return *this;
    }
    QList<ReportFigure> figures() const
    {
        return {{QStringLiteral("Cash In"), in}, {QStringLiteral("Cash Out"), out},
                {QStringLiteral("Net Cash Flow"), in - out}};
    }
};

// A section per branch, the no-branch section when it holds anything.
template<typename Tally>
QList<ReportSection> branchSections(const BranchSections &branches, const QList<Tally> &tallies)
{
    QList<ReportSection> sections;
    // Expects one tally per branch, in the order of the branches, and the no-branch tally last. A
    // branch without records still gets its section, with zeros.
    for (qsizetype i = 0; i < branches.count(); ++i)
        sections << branches.section(i, tallies[i].figures());
    if (tallies.last().any)
        sections << branches.section(branches.count(), tallies.last().figures());
    return sections;
}

template<typename Tally>
Tally sumOf(const QList<Tally> &tallies)
{
    // The no-branch tally is summed too, so the grand total covers records that belong to no
    // branch. Tally needs a default value of zero and a += operator.
    Tally sum;
    for (const Tally &t : tallies)
        sum += t;
    return sum;
}

// The grand total comes in apart from the tallies because it is not their plain sum in each
// report: profit and loss lowers its cost first.
template<typename Tally>
CascadedReportData cascadedResult(AppDatabase &store, const ReportRequest &request, const QString &title,
                                  const BranchSections &branches, const QList<Tally> &tallies, const Tally &grand)
{
    CascadedReportData data;
    data.header = cascadedHeader(store, request, title, periodTextOf(request));
    data.sections = branchSections(branches, tallies);
    data.grandTotal = grand.figures();
    return data;
}

} // namespace

CascadedReportData gatherCascadedSales(AppDatabase &store, const ReportRequest &request)
{
    const PeriodScope scope(request);
    const QString bizId = request.business.id;
    const BranchSections branches(store, bizId, true);
    // One extra tally for the no-branch section. The list keeps this size from here on, so
    // sectionOf() can index it directly and the references taken in the callbacks stay valid.
    QList<SalesTally> tallies(branches.count() + 1);
    store.eachSale(bizId, scope.window.from, scope.window.to, [&](const Sale &sale) {
        if (sale.voided || !scope.holds(sale.createdAt))
            return;
        // Instead of being filtered by request.locationId, each sale is sorted into its section,
        // so a cascaded report covers the whole business.
        SalesTally &t = tallies[branches.sectionOf(sale.locationId)];
        t.cash += receivedAmount(sale);
        t.credit += owedAmount(sale);
        ++t.count;
        t.any = true;
    });
    store.eachMoneyFigure(MoneyTable::agentTransactions, bizId, scope.window.from, scope.window.to, scope.bounds,
                          [&](const MoneyFigure &txn) {
                              if (txn.voided)
                                  return;
                              SalesTally &t = tallies[branches.sectionOf(txn.locationId)];
                              t.commission += txn.amount;
                              t.any = true;
                          });
    return cascadedResult(store, request, QStringLiteral("Sales Report — Cascaded"), branches, tallies,
                          sumOf(tallies));
}

CascadedReportData gatherCascadedProfitLoss(AppDatabase &store, const ReportRequest &request)
{
    const PeriodScope scope(request);
    const QString bizId = request.business.id;
    const DateTime &from = scope.window.from;
    const DateTime &to = scope.window.to;
    const BranchSections branches(store, bizId, true);
    QList<PnlTally> tallies(branches.count() + 1);
    store.eachSaleFigures(bizId, from, to, scope.bounds, [&](const SaleFigures &sale) {
        PnlTally &t = tallies[branches.sectionOf(sale.locationId)];
        t.revenue += sale.total;
        double cost = 0;
        for (const SaleLineCost &line : sale.lines)
            cost += double(line.qty) * line.costPrice;
        t.cost += cost;
        t.any = true;
    });
    store.eachMoneyFigure(MoneyTable::agentTransactions, bizId, from, to, scope.bounds, [&](const MoneyFigure &txn) {
        if (txn.voided)
            return;
        PnlTally &t = tallies[branches.sectionOf(txn.locationId)];
        // Commission and other income go into the one revenue figure here, where the plain profit
        // and loss keeps them as separate lines.
        t.revenue += txn.amount;
        t.any = true;
    });
    store.eachMoneyFigure(MoneyTable::countedIncome, bizId, from, to, scope.bounds, [&](const MoneyFigure &r) {
        if (!analytics::countsAsOtherIncome(r.category))
            return;
        PnlTally &t = tallies[branches.sectionOf(r.locationId)];
        t.revenue += r.amount;
        t.any = true;
    });
    // Shared by the two reads below, so that paid expenses and refunds taken off a debt pass the
    // same category test and land in the same figure.
    const auto addExpense = [&](const MoneyFigure &e) {
        if (analytics::isPosFloat(e.category))
            return;
        PnlTally &t = tallies[branches.sectionOf(e.locationId)];
        t.expenses += e.amount;
        t.any = true;
    };
    store.eachMoneyFigure(MoneyTable::expenses, bizId, from, to, scope.bounds, addExpense);
    store.eachRefundOffDebt(bizId, from, to, scope.bounds, addExpense);
    // The returns lower the business's cost of goods, not a branch's.
    PnlTally grand = sumOf(tallies);
    // The total is therefore not the sum of the sections: branch costs of 300 and 200 with 50
    // reversed show 450. This must come before cascadedResult(), which works out gross and net
    // profit from it.
    grand.cost -= returnedCostOf(store, bizId, scope);
    return cascadedResult(store, request, QStringLiteral("Profit & Loss — Cascaded"), branches, tallies, grand);
}

CascadedReportData gatherCascadedCashFlow(AppDatabase &store, const ReportRequest &request)
{
    const PeriodScope scope(request);
    const QString bizId = request.business.id;
    const BranchSections branches(store, bizId, true);
    QList<CashTally> tallies(branches.count() + 1);
    store.eachMoneyFigure(MoneyTable::income, bizId, scope.window.from, scope.window.to, scope.bounds,
                          [&](const MoneyFigure &r) {
                              // All income categories count as cash in. A section shows one sum,
                              // without the split by category that the plain cash flow has.
                              CashTally &t = tallies[branches.sectionOf(r.locationId)];
                              t.in += r.amount;
                              t.any = true;
                          });
    store.eachMoneyFigure(MoneyTable::expenses, bizId, scope.window.from, scope.window.to, scope.bounds,
                          [&](const MoneyFigure &e) {
                              CashTally &t = tallies[branches.sectionOf(e.locationId)];
                              t.out += e.amount;
                              t.any = true;
                          });
    return cascadedResult(store, request, QStringLiteral("Cash Flow — Cascaded"), branches, tallies, sumOf(tallies));
}

CascadedReportData gatherCascadedStock(AppDatabase &store, const ReportRequest &request)
{
    const QString bizId = request.business.id;
    // Here warehouses get sections of their own, since they hold stock. There is no no-branch
    // section in this report: the loop stops before count().
    const BranchSections locations(store, bizId, false);
    const QList<InventoryItem> items = store.getInventory(bizId);
    const StockByLocation there(store, bizId, items);

    CascadedReportData data;
    for (qsizetype i = 0; i < locations.count(); ++i) {
        const QString &locationId = locations.locations()[i].id;
        int inStock = 0;
        int out = 0;
        int low = 0;
        double value = 0;
        for (const InventoryItem &item : items) {
            const int qty = there.at(item.id, locationId);
            // Each item is judged per location, so one that is held elsewhere still counts as out
            // of stock here. Quantities of 4 and 0 at a cost of 100 give one product in stock, one
            // out and a value of 400.
            inStock += qty > 0 ? 1 : 0;
            out += qty == 0 ? 1 : 0;
            low += isLowLine(item, qty) ? 1 : 0;
            if (qty > 0)
                value += qty * item.costPrice;
        }
        data.sections << locations.section(i, {{QStringLiteral("Products In Stock"), double(inStock), false},
                                               {QStringLiteral("Stock Value (Cost)"), value},
                                               {QStringLiteral("Out of Stock"), double(out), false},
                                               {QStringLiteral("Low Stock"), double(low), false}});
    }
    int out = 0;
    int low = 0;
    double value = 0;
    // The grand total uses each item's own quantity, not the sections. An item with 0 at one
    // branch and 3 at another is out of stock in the first section but not in the total, and stock
    // without a location is included.
    for (const InventoryItem &item : items) {
        out += item.qty == 0 ? 1 : 0;
        low += isLowLine(item, item.qty) ? 1 : 0;
        value += item.qty * item.costPrice;
    }
    data.grandTotal = {{QStringLiteral("Products"), double(items.size()), false},
                       {QStringLiteral("Stock Value (Cost)"), value},
                       {QStringLiteral("Out of Stock"), double(out), false},
                       {QStringLiteral("Low Stock"), double(low), false}};
    data.header = cascadedHeader(store, request, QStringLiteral("Stock / Inventory — Cascaded"), asOfToday());
    return data;
}

// --- customer debt ---

CustomerReportData gatherCustomerReport(AppDatabase &store, const ReportRequest &request)
{
    const PeriodScope scope(request);
    const QString bizId = request.business.id;
    const QList<Customer> customers = store.getCustomers(bizId);

    CustomerReportData data;
    // The order is fixed: the index worked out below (0, 1 or 2) picks both the bucket and the
    // status text.
    data.buckets = {{QStringLiteral("0–30 days (Fresh)"), 0, 0},
                    {QStringLiteral("30–60 days (Warning)"), 0, 0},
                    {QStringLiteral("60+ days (Critical)"), 0, 0}};
    QHash<QString, QString> names;
    for (const Customer &c : customers) {
        // Must come before the test for debt. The payments below are matched against these names,
        // and a customer who has paid everything off would otherwise lose their payments from the
        // report.
        names.insert(c.id, c.name);
        if (!(c.totalOwed > 0))
            continue;
        // Critical is tested first, so a customer for whom both tests hold is counted once, in the
        // last bucket.
        const int bucket = c.isCritical() ? 2 : c.isWarning() ? 1 : 0;
        static const char *const statuses[] = {"Fresh", "Warning", "Critical"};
        // A customer without a day count is listed with 0 days, which the sort below places after
        // those with older debts.
        data.debtors.append({c.name, nonEmpty(c.phone), c.totalOwed, c.daysSince().value_or(0),
                             QString::fromLatin1(statuses[bucket])});
        ++data.buckets[bucket].customers;
        data.buckets[bucket].amount += c.totalOwed;
        data.totalOutstanding += c.totalOwed;
    }
    std::stable_sort(data.debtors.begin(), data.debtors.end(),
                     [](const ReportDebtorLine &a, const ReportDebtorLine &b) { return a.days > b.days; });

    // The period's payments of every customer, read once.
    for (const CustomerPayment &p : store.getCustomerPayments(bizId, scope.window.from, scope.window.to)) {
        // The period applies to payments alone; the debts above are the balances as they stand
        // now. A payment whose customer is not in the list is skipped, as it has no name to show.
        if (!scope.holds(p.createdAt) || !names.contains(p.customerId))
            continue;
        data.payments.append({p.createdAt, names.value(p.customerId), p.amount, p.mode});
        data.paymentsReceived += p.amount;
    }
    data.header = reportHeaderFor(store, request, QStringLiteral("Customer / Debt Report"), periodTextOf(request),
                                  false);
    return data;
}

// --- expenses ---

ExpenseReportData gatherExpenseReport(AppDatabase &store, const ReportRequest &request)
{
    const PeriodScope scope(request);
    ExpenseReportData data;
    AmountsByLabel categories;
    for (const ExpenseRecord &e : store.getExpenses(request.business.id, scope.window.from, scope.window.to)) {
        if (e.voided || !atLocation(e.locationId, request.locationId) || !scope.holds(e.date))
            continue;
        // The category sums, the lines and the total are filled from the same records after one
        // filter, so they agree with each other.
        categories.add(e.category, e.amount);
        data.lines.append({e.date, e.description, e.category, e.amount});
        data.total += e.amount;
    }
    data.categories = categories.rows();
    // Largest category first, unlike the profit and loss, which keeps the order in which
    // categories first appear.
    std::stable_sort(data.categories.begin(), data.categories.end(),
                     [](const ReportAmount &a, const ReportAmount &b) { return a.amount > b.amount; });
    std::stable_sort(data.lines.begin(), data.lines.end(),
                     [](const ReportExpenseLine &a, const ReportExpenseLine &b) { return a.date > b.date; });
    data.header = reportHeaderFor(store, request, QStringLiteral("Expenses Report"), periodTextOf(request), true);
    return data;
}

// --- production ---

namespace {

struct ProductCostGroup
{
    QString itemId;
    ReportProductCostLine line;
};

} // namespace

double ReportProductionRunLine::costPerUnit() const
{
    // A run with no output yet, or with an output below 1, has no cost per unit and answers 0,
    // which also avoids dividing by zero. Materials of 900 and other costs of 100 over 50 units
    // give 20.
    return qtyProduced && *qtyProduced >= 1 ? (materialsCost + otherCost) / *qtyProduced : 0;
}

double ProductionReportData::totalRevenue() const
{
    double sum = 0;
    for (const ReportProductCostLine &line : products)
        sum += line.revenue;
    return sum;
}

double ProductionReportData::grossProfit() const
{
    double cost = 0;
    for (const ReportProductCostLine &line : products)
        cost += line.costOfGoods;
    // Sets the revenue of units sold against the cost of those same units, not against what the
    // period's production cost. Units made but not sold do not lower it.
    return totalRevenue() - cost;
}

ProductionReportData gatherProductionReport(AppDatabase &store, const ReportRequest &request)
{
    const PeriodScope scope(request);
    const QString bizId = request.business.id;
    ProductionReportData data;

    QList<ProductCostGroup> groups;
    QHash<QString, qsizetype> groupOf;
    for (const ProductionBatch &run : store.getProductionBatches(bizId, scope.window.from, scope.window.to)) {
        if (!scope.holds(run.createdAt))
            continue;
        // Voided is tested first, so a run voided before its output was entered reads "Voided" and
        // not "Awaiting Output".
        const QString status = run.voided        ? QStringLiteral("Voided")
                               : !run.qtyProduced ? QStringLiteral("Awaiting Output")
                                                  : QStringLiteral("Completed");
        data.runs.append({run.batchNo, run.createdAt, run.finishedItemName, run.qtyProduced, run.materialsCost,
                          run.otherCost, status});
        // Such runs stay in the list of runs above but add nothing to the totals or the products.
        if (run.voided || !run.qtyProduced)
            continue;
        data.unitsProduced += *run.qtyProduced;
        data.materials += run.materialsCost;
        data.other += run.otherCost;
        auto at = groupOf.constFind(run.finishedItemId);
        if (at == groupOf.constEnd()) {
            // As in the tallies above, the position is stored before the group is appended. Groups
            // go by item id, and the name is that of the first counted run, so a renamed item
            // stays one product.
            at = groupOf.insert(run.finishedItemId, groups.size());
            groups.append(ProductCostGroup{run.finishedItemId, {}});
            groups.last().line.name = run.finishedItemName;
        }
        ReportProductCostLine &line = groups[*at].line;
        line.unitsProduced += *run.qtyProduced;
        line.productionCost += run.materialsCost + run.otherCost;
    }
    // Without a finished product there is nothing to match sales against, so the sales are not
    // read at all.
    if (!groups.isEmpty()) {
        store.eachSale(bizId, scope.window.from, scope.window.to, [&](const Sale &sale) {
            if (sale.voided || !scope.holds(sale.createdAt))
                return;
            for (const SaleItem &item : sale.items) {
                // Finds the produced item by the sale line's id; other items sold are passed over.
                // All of the item's sales in the period count, including units made earlier, so
                // units sold may exceed units produced.
                const auto at = groupOf.constFind(item.id);
                if (at == groupOf.constEnd())
                    continue;
                ReportProductCostLine &line = groups[*at].line;
                line.unitsSold += item.qty;
                line.revenue += item.total;
                // Uses the cost price stored on the sale line. The productionCost filled above
                // comes from the runs and is a separate figure, so the two need not agree.
                line.costOfGoods += double(item.qty) * item.costPrice;
            }
        });
    }
    for (const ProductCostGroup &group : groups)
        data.products << group.line;
    std::stable_sort(data.products.begin(), data.products.end(),
                     [](const ReportProductCostLine &a, const ReportProductCostLine &b) { return a.revenue > b.revenue; });
    data.header = reportHeaderFor(store, request, QStringLiteral("Production Report"), periodTextOf(request), false);
    return data;
}

// --- agent transactions ---

PosReportData gatherPosReport(AppDatabase &store, const ReportRequest &request)
{
    const PeriodScope scope(request);
    PosReportData data;
    data.owner = request.owner;
    QHash<QString, qsizetype> typeOf;
    StaffTally staff;
    for (const POSTransaction &t : store.getPOSTransactions(request.business.id, scope.window.from, scope.window.to)) {
        if (t.voided || !scope.holds(t.createdAt))
            continue;
        const QString label = POSTransaction::typeLabel(t.type);
        // Grouped by the type itself and not by its label, so two types that share a label would
        // keep separate rows.
        auto at = typeOf.constFind(t.type);
        if (at == typeOf.constEnd()) {
            at = typeOf.insert(t.type, data.types.size());
            data.types.append({label, 0, 0, 0});
        }
        ReportPosTypeStat &type = data.types[*at];
        ++type.count;
        type.volume += t.amount;
        type.commission += t.commission;
        // Staff are ranked by the commission they earned, not by the volume they handled. The
        // tally is filled for each request, but handed over below only when request.owner is set.
        staff.add(t.staffName, t.staffId, t.commission);
        data.lines.append({t.createdAt, label, t.subType, t.amount, t.commission});
        data.volume += t.amount;
        data.commission += t.commission;
    }
    std::stable_sort(data.types.begin(), data.types.end(),
                     [](const ReportPosTypeStat &a, const ReportPosTypeStat &b) { return a.commission > b.commission; });
    if (request.owner)
        data.staff = staff.sorted();
    std::stable_sort(data.lines.begin(), data.lines.end(),
                     [](const ReportPosLine &a, const ReportPosLine &b) { return a.time > b.time; });
    // The report covers the whole business: no location filter is applied above, so the header is
    // asked to name none.
    data.header = reportHeaderFor(store, request, QStringLiteral("POS Transaction Report"), periodTextOf(request),
                                  false);
    return data;
}
