#pragma once

// The rules of the accounts view without widgets: who may open it, the
// profit-and-loss card of a period, the ledger of income and expenses, what
// a void of a ledger line does, and the supplier search.

#include "shared/models/analytics.h"
#include "shared/utils/date_time.h"

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

struct AppUser;
struct DeviceReturn;
struct ExpenseRecord;
struct IncomeRecord;
struct MenuBatchValue;
struct MoneyBooks;
struct POSTransaction;
struct ProductReturn;
struct Sale;
struct Supplier;

namespace accounts {

// The owner, or a user who may void income or expenses or delete suppliers.
bool mayOpen(const std::optional<AppUser> &user);

// The period's figures: dailyFinance over the records, the restaurant's
// batch cost, and the net profit shown (net less batch cost).
struct Figures
{
    DailyFinance finance;
    double batchCost = 0;
    double netProfit = 0;
};
// The records of the location in scope (none: all of them; with one, rows
// without a location are left out); returns are the business's.
Figures figures(const QList<Sale> &sales, const MoneyBooks &books, const QList<MenuBatchValue> &menuBatches,
                const std::optional<QString> &locationId, const QString &period);

// The records of that location (all of them without one).
QList<Sale> atLocation(QList<Sale> sales, const std::optional<QString> &locationId);
template<typename Row>
QList<Row> atLocationOf(QList<Row> rows, const std::optional<QString> &locationId)
{
    if (locationId)
        rows.removeIf([&locationId](const Row &row) { return row.locationId != locationId; });
    return rows;
}

struct PnlLine
{
    QString name;  // object name of its value ("pnlTotalSales")
    QString label;
    QString value;
    bool income = true; // green; a cost line is red
};
// The card's lines above the divider, in order: "Total Sales", "Profit from
// Sales", "POS Commission Earned" (with the "pos" module), "Other Income"
// (above 0), "Total Expenses", "Batch Cost (Restaurant)" (above 0).
QList<PnlLine> pnlLines(const Figures &figures, bool posModule);
// An amount with its sign before it: "+₦0", "−₦1,235" (the minus sign, not
// a hyphen).
QString signedNaira(double amount);
// An amount that may fall below 0 without a plus: "₦1,200", "−₦300".
QString nairaWithMinus(double amount);

struct LedgerEntry
{
    QString id;
    QString description;
    QString category;
    DateTime date;
    double amount = 0;
    bool income = true;
};
// The income, then the expenses, of the period, newest date first; the
// filter ("all", "income", "expense") and the search (description or
// category, any case) narrow them. Every category is listed.
QList<LedgerEntry> ledger(const QList<IncomeRecord> &income, const QList<ExpenseRecord> &expenses,
                          const QString &period, const QString &filter, const QString &search);
// The period's whole ledger (ledger() for "all" without a search) made
// ready for the filter and the search: each entry's description and
// category lower-cased once, so a keystroke sorts and lower-cases nothing.
struct LedgerIndex
{
    QList<LedgerEntry> all;
    QStringList descriptions; // lower-cased, one per entry of `all`
    QStringList categories;
};
LedgerIndex ledgerIndex(QList<LedgerEntry> all);
// The places in `index.all` of what ledger() gives for the filter and the
// search, in its order.
QList<int> pick(const LedgerIndex &index, const QString &filter, const QString &search);
QStringList filterKeys();
QString filterLabel(const QString &key);
// "+₦5,000" for income, "−₦2,000" for an expense.
QString ledgerAmount(const LedgerEntry &entry);
// Whether the entry is money the service refused (a payment taken here that
// it would not take): kept in the ledger, counted in no figure, and shown
// as no income ("₦8,000 refused", its sub-line "Refused Payment · not
// income · 5 Mar 2025").
bool isRefusedMoney(const LedgerEntry &entry);
// "Rent · 5 Mar 2025".
QString ledgerSubLine(const LedgerEntry &entry);
// Whether the user may void the line.
bool mayVoid(const std::optional<AppUser> &user, const LedgerEntry &entry);

// The void question: what the void does to the card above it.
QString voidTitle();
QString voidMessage(const LedgerEntry &entry);

// The suppliers whose name, contact or items text holds the search (any
// case); all of them for an empty search.
QList<Supplier> matchingSuppliers(const QList<Supplier> &suppliers, const QString &search);
// The supplier card's line under the name: contact and phone; none
// without a contact.
std::optional<QString> contactLine(const Supplier &supplier);

} // namespace accounts
