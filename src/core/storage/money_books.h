#pragma once

// The money records of one window of time, read together on a worker for a
// screen that shows a period's books (AppDatabase::getMoneyBooksOffThread).

#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "shared/models/pos_transaction.h"

#include <QList>

class QSqlDatabase;

struct MoneyBooks
{
    QList<IncomeRecord> income;     // not voided, newest date first
    QList<ExpenseRecord> expenses;  // not voided, newest date first
    QList<POSTransaction> posTransactions; // voided ones included, newest first
    QList<DeviceReturn> deviceReturns;
    QList<ProductReturn> productReturns;
    // refundsOffDebts of the returns: counted and listed with the expenses
    // (so the total matches its lines), never voided (they have no id).
    QList<ExpenseRecord> refundsOffDebts;
};

// The refunds of the returns given that came off what customers owed instead
// of being paid back (refundOffDebt), as "Customer Refunds" records that are
// not stored: at their sale's location, dated at their return, newest first.
// A period's figures count them with the refunds paid out, as the profit and
// loss does; a list of expenses never shows them.
QList<ExpenseRecord> refundsOffDebts(const QSqlDatabase &db, const QString &bizId,
                                     const QList<DeviceReturn> &deviceReturns,
                                     const QList<ProductReturn> &productReturns);
