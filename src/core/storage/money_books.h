#pragma once

// The money records of one window of time, read together on a worker for a
// screen that shows a period's books (AppDatabase::getMoneyBooksOffThread).

#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "shared/models/pos_transaction.h"

#include <QList>

struct MoneyBooks
{
    QList<IncomeRecord> income;     // not voided, newest date first
    QList<ExpenseRecord> expenses;  // not voided, newest date first
    QList<POSTransaction> posTransactions; // voided ones included, newest first
    QList<DeviceReturn> deviceReturns;
    QList<ProductReturn> productReturns;
};
