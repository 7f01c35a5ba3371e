#pragma once

// The records the owner's figures are computed from, read by the store in
// one go off the interface thread (AppDatabase::getDashboardRecordsOffThread)
// for the home dashboard and the analytics screen: the records of a recent
// window, and what the sales say over all time as the store's aggregates,
// never by loading every sale.

#include "shared/models/analytics.h"
#include "shared/models/dashboard_figures.h"
#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/sale.h"

#include <QList>
#include <QString>

#include <optional>

struct DashboardRequest
{
    QString bizId;
    // The location the figures are kept to (none: the whole business).
    // Sales, income, expenses and agent transactions follow it; returns
    // and customers belong to the business.
    std::optional<QString> locationId;
    // Sales (not voided), income (not voided; none that a sale or an agent
    // transaction booked, which no figure counts), agent transactions and
    // returns from here to `to`.
    DateTime salesFrom;
    // Expenses (not voided) from here to `to` (spending against an earlier
    // month).
    DateTime recordsFrom;
    DateTime to;
    // The line names sold since this time (when each was last sold).
    DateTime soldSince;
    // Best sellers, top customers and the weekdays' takings, over all time.
    bool rankings = false;
};

struct DashboardRecords
{
    QList<Sale> sales;
    QList<IncomeRecord> income;
    QList<ExpenseRecord> expenses;
    QList<POSTransaction> posTransactions;
    QList<DeviceReturn> deviceReturns;
    QList<ProductReturn> productReturns;
    // Line names sold since soldSince; customers over all time.
    SalesRecency recency;
    // Only with `rankings`: at most 5 each, and the seven weekdays.
    QList<TopItem> bestSellers;
    QList<TopCustomer> topCustomers;
    WeekTakings weekTakings{};
};
