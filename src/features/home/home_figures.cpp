#include "features/home/home_figures.h"

#include "core/providers/shared_data.h"
#include "shared/models/business.h"

#include "features/sales/sales_list_rules.h"
#include "shared/models/customer.h"
#include "shared/models/inventory_item.h"
#include "shared/models/server_records.h"
#include "shared/models/sale_figures.h"
#include "shared/utils/helpers.h"

#include "shared/utils/object_wait.h"

#include <QCoro/QCoroTask>

namespace home {

QCoro::Task<bool> menuBatchesArrived(SharedData &data, std::function<bool()> wanted)
{
    const QString restaurant = QStringLiteral("restaurant");
    const std::optional<Business> &business = data.businessProvider();
    if (!business || business->type != restaurant)
        co_return true;
    SharedRecords<MenuBatchValue> &batches = data.allMenuBatchesProvider();
    batches.ensure();
    while (!batches.hasValue() && batches.status() == LoadStatus::loading) {
        const bool changed = co_await nextSignal(&batches, &SharedValue::changed);
        if (!changed || !wanted())
            co_return false;
    }
    co_return true;
}

QCoro::Task<bool> listsArrived(SharedData &data, bool products, std::function<bool()> wanted)
{
    QList<SharedList *> lists{&data.customersProvider()};
    if (products)
        lists << &data.scopedInventoryProvider();
    for (SharedList *list : std::as_const(lists)) {
        while (list->arriving()) {
            const bool changed = co_await nextSignal(list, &SharedValue::changed);
            if (!changed || !wanted())
                co_return false;
        }
    }
    co_return true;
}

HomeFigures homeFigures(const DashboardRecords &records, const std::optional<QString> &locationId,
                        const QList<InventoryItem> &products, const QList<Customer> &customers,
                        const QList<MenuBatchValue> &menuBatches, bool pos, bool owner)
{
    const QString today = QStringLiteral("today");
    HomeFigures f;
    f.todaySales = saleslist::keepPeriod(records.sales, locationId, today);
    QList<Sale> paid = f.todaySales;
    paid.removeIf([](const Sale &sale) { return sale.type == PaymentMode::credit; });
    f.paidToday = int(paid.size());
    const POSSummary agent = posSummary(records.posTransactions, today);
    f.agentToday = pos ? agent.count : 0;
    f.cashToday = cashTotal(paid) + (pos ? agent.commission : 0.0);
    const DailyFinance finance = dailyFinance(f.todaySales, records.posTransactions, records.expenses, today,
                                              records.deviceReturns, records.income, records.productReturns);
    f.daySales = finance.sales;
    f.collected = debtCollected(records.income);
    f.insights = getInsights(products, customers, records.recency, records.sales, records.income, records.expenses,
                             records.deviceReturns, menuBatches, records.productReturns);
    if (f.insights.size() > 4)
        f.insights.resize(4);
    if (owner) {
        f.netToday = finance.net - batchCostAdjustment(menuBatches, records.sales, today);
        f.health = calcHealthScore(records.sales, products, customers, records.income, records.expenses,
                                   records.deviceReturns, menuBatches, records.productReturns);
        f.monthProfit = monthSummary(records.sales, records.income, records.expenses, records.deviceReturns,
                                     records.productReturns, records.posTransactions)
                            .netProfit -
                        batchCostAdjustment(menuBatches, records.sales, QStringLiteral("month"));
    }
    return f;
}

AnalyticsFigures analyticsFigures(const DashboardRecords &records, const QList<InventoryItem> &items,
                                  const QList<Customer> &customers, const QList<MenuBatchValue> &menuBatches)
{
    const QString month = QStringLiteral("month");
    AnalyticsFigures f;
    f.month = monthSummary(records.sales, records.income, records.expenses, records.deviceReturns,
                           records.productReturns, records.posTransactions);
    f.net = f.month.netProfit - batchCostAdjustment(menuBatches, records.sales, month);
    f.forecast = revenueForecast(records.sales);
    f.week = last7DaysSales(records.sales);
    f.bestSellers = records.bestSellers;
    f.topCustomers = records.topCustomers;
    f.busiest = peakDaysFrom(records.weekTakings).mid(0, 3);
    const POSSummary agent = posSummary(records.posTransactions, month);
    f.agentCommission = agent.commission;
    f.agentVolume = agent.volume;
    f.transfers = int(agent.transfers.size());
    f.withdrawals = int(agent.withdrawals.size());
    f.health = calcHealthScore(records.sales, items, customers, records.income, records.expenses,
                               records.deviceReturns, menuBatches, records.productReturns);
    return f;
}

} // namespace home
