#pragma once

// The figures of the home dashboard and the analytics screen, worked out
// from what the store read (DashboardRecords) and the lists given. Pure
// functions of their arguments and the clock, run on a worker: over a month
// of sales they are too much work for the interface thread. The lists they
// take are made ready first (menuBatchesArrived).

#include "shared/models/analytics.h"
#include "shared/models/business_health.h"
#include "shared/models/dashboard_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class SharedData;
struct Customer;
struct InventoryItem;
struct MenuBatchValue;

namespace home {

struct HomeFigures
{
    QList<Sale> todaySales;  // not voided, every type, in the scope
    int paidToday = 0;       // of them not sold on credit
    double cashToday = 0;    // received today, plus the agent commission with the desk
    int agentToday = 0;      // agent transactions today (with the desk)
    double daySales = 0;     // today's sales, credit included
    double netToday = 0;     // today's finance, less the menu batches' cost
    double collected = 0;    // debt repaid today
    QList<Insight> insights; // at most four
    // The owner's only.
    std::optional<HealthScore> health;
    double monthProfit = 0;
};

HomeFigures homeFigures(const DashboardRecords &records, const std::optional<QString> &locationId,
                        const QList<InventoryItem> &products, const QList<Customer> &customers,
                        const QList<MenuBatchValue> &menuBatches, bool pos, bool owner);

struct AnalyticsFigures
{
    MonthSummary month;
    double net = 0; // the month's, less the menu batches' cost
    RevenueForecast forecast;
    QList<DaySales> week;
    QList<TopItem> bestSellers;     // all time, as the store ranked them
    QList<TopCustomer> topCustomers;
    QList<PeakDay> busiest; // the first three
    double agentCommission = 0;
    double agentVolume = 0;
    int transfers = 0;
    int withdrawals = 0;
    HealthScore health;
};

AnalyticsFigures analyticsFigures(const DashboardRecords &records, const QList<InventoryItem> &items,
                                  const QList<Customer> &customers, const QList<MenuBatchValue> &menuBatches);

// Before a restaurant's figures are worked out (on the interface thread):
// waits until its menu batches' list has come once, or failed, so that the
// profit never counts them as none while their first answer is on its way.
// False when `wanted` says, after a wait, that the read is no longer wanted.
QCoro::Task<bool> menuBatchesArrived(SharedData &data, std::function<bool()> wanted);
// Waits while the items in scope (with `products`) and the customers are on
// their way from the reads at sign-in; false when `wanted` turned false.
QCoro::Task<bool> listsArrived(SharedData &data, bool products, std::function<bool()> wanted);

} // namespace home
