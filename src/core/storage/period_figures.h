#pragma once

// What a period's totals add up, read from the rows' columns (and a sale's
// lines' quantities and costs from its lines' text, as SQLite reads them)
// without making each record whole: the profit and loss and cash flow of a
// year read 150,000 rows this way.
//
//     double revenue = 0;
//     store.eachSaleFigures(bizId, window.from, window.to, bounds,
//                           [&revenue](const SaleFigures &sale) { revenue += sale.total; });

#include <QList>
#include <QString>

#include <optional>

// A sale line's quantity and cost as its record reads them (a missing
// quantity is 1, a fractional one truncated; a missing cost 0).
struct SaleLineCost
{
    qint64 qty = 1;
    double costPrice = 0;
};

struct SaleFigures
{
    std::optional<QString> locationId;
    double total = 0;
    QList<SaleLineCost> lines; // in the sale's order
};

// The tables read as MoneyFigure rows. `countedIncome` is the income less
// the categories that mirror other records ("Sales", "POS Commission",
// "Credit Received"), read without visiting those rows, which are most of
// the table; analytics::countsAsOtherIncome still sorts what it gives.
enum class MoneyTable { income, countedIncome, expenses, agentTransactions };

// One income or expense (its category and amount), or one agent
// transaction (its type and commission).
struct MoneyFigure
{
    std::optional<QString> locationId;
    QString category;
    double amount = 0;
    bool voided = false;
};
