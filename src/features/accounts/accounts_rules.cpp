/*
 * Turns money records into what the accounts view shows, without touching a widget. figures
 * narrows the records to a location and works out a period's sums, which pnlLines puts into words.
 * ledger merges income and expenses into one list, ledgerIndex prepares that list for searching,
 * and pick then answers a filter and search with places in it. The other functions word a ledger
 * line and the void question, decide who may act, and search the suppliers.
 */
#include "features/accounts/accounts_rules.h"
#include "shared/utils/money_file_text.h"

#include "core/storage/money_books.h"
#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"
#include "shared/models/server_records.h"
#include "shared/models/sale.h"
#include "shared/utils/helpers.h"
#include "shared/utils/period_bounds.h"

#include <algorithm>

namespace accounts {

namespace {

const QChar kMinus(0x2212);

} // namespace

bool mayOpen(const std::optional<AppUser> &user)
{
    if (!user)
        return false;
    return user->role == UserRole::owner || user->canVoidIncome() || user->canVoidExpense()
           || user->canDeleteSupplier();
}

QList<Sale> atLocation(QList<Sale> sales, const std::optional<QString> &locationId)
{
    // The list is taken by value and moved on, so a caller that is done with its sales can hand
    // them over without a copy.
    return atLocationOf(std::move(sales), locationId);
}

Figures figures(const QList<Sale> &sales, const MoneyBooks &books, const QList<MenuBatchValue> &menuBatches,
                const std::optional<QString> &locationId, const QString &period)
{
    // The sales are narrowed once, and both the finance and the batch cost below work from this
    // same list.
    const QList<Sale> here = atLocation(sales, locationId);
    Figures out;
    // A refund taken off a customer's debt counts with the refunds paid out.
    out.finance = dailyFinance(here, atLocationOf(books.posTransactions, locationId),
                               atLocationOf(books.expenses + books.refundsOffDebts, locationId), period,
                               books.deviceReturns,
                               atLocationOf(books.income, locationId), books.productReturns);
    out.batchCost = batchCostAdjustment(menuBatches, here, period);
    // The batch cost is not part of finance.net, so it comes off here: a net of 5,000 with a batch
    // cost of 1,200 gives 3,800.
    out.netProfit = out.finance.net - out.batchCost;
    return out;
}

QString signedNaira(double amount)
{
    // Only an amount below 0 takes the minus, so 0 gets a plus. The sign goes before the whole
    // text, which relies on formatNaira writing no sign of its own.
    return (amount < 0 ? QString(kMinus) : QStringLiteral("+")) + formatNaira(amount);
}

QString nairaWithMinus(double amount)
{
    return formatNairaWithMinus(amount);
}

QList<PnlLine> pnlLines(const Figures &figures, bool posModule)
{
    const DailyFinance &f = figures.finance;
    // Three lines are there for every period and up to three more depend on the module and the
    // amounts, so the list's length can change between two reads. The names tell a caller which
    // lines it got.
    QList<PnlLine> lines;
    lines.append({QStringLiteral("pnlTotalSales"), QStringLiteral("Total Sales"), formatNaira(f.sales), true});
    lines.append({QStringLiteral("pnlProfitFromSales"), QStringLiteral("Profit from Sales"),
                  nairaWithMinus(f.grossProfit), true});
    if (posModule)
        lines.append({QStringLiteral("pnlPosCommission"), QStringLiteral("POS Commission Earned"),
                      formatNaira(f.posCommission), true});
    if (f.otherIncome > 0)
        lines.append({QStringLiteral("pnlOtherIncome"), QStringLiteral("Other Income"), formatNaira(f.otherIncome),
                      true});
    lines.append({QStringLiteral("pnlTotalExpenses"), QStringLiteral("Total Expenses"), formatNaira(f.expenses),
                  false});
    if (figures.batchCost > 0)
        lines.append({QStringLiteral("pnlBatchCost"), QStringLiteral("Batch Cost (Restaurant)"),
                      formatNaira(figures.batchCost), false});
    return lines;
}

QList<LedgerEntry> ledger(const QList<IncomeRecord> &income, const QList<ExpenseRecord> &expenses,
                          const QString &period, const QString &filter, const QString &search)
{
    QList<LedgerEntry> entries;
    const PeriodBounds in(period);
    // Each kind is left out only by the filter naming the other one, so a filter that is neither
    // "income" nor "expense" lists both, just as "all" does.
    if (filter != QLatin1String("expense")) {
        for (const IncomeRecord &r : income) {
            if (in.holds(r.date))
                entries.append({r.id, r.description, r.category, r.date, r.amount, true});
        }
    }
    if (filter != QLatin1String("income")) {
        for (const ExpenseRecord &r : expenses) {
            if (in.holds(r.date))
                entries.append({r.id, r.description, r.category, r.date, r.amount, false});
        }
    }
    // The comparison is turned round to put the newest first. The sort must be stable: entries of
    // equal date keep the order they were added in, income before expenses.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LedgerEntry &a, const LedgerEntry &b) { return b.date < a.date; });
    const QString needle = search.toLower();
    if (!needle.isEmpty()) {
        entries.removeIf([&needle](const LedgerEntry &e) {
            return !e.description.toLower().contains(needle) && !e.category.toLower().contains(needle);
        });
    }
    return entries;
}

LedgerIndex ledgerIndex(QList<LedgerEntry> all)
{
    LedgerIndex index;
    index.descriptions.reserve(all.size());
    index.categories.reserve(all.size());
    for (const LedgerEntry &entry : std::as_const(all)) {
        index.descriptions << entry.description.toLower();
        index.categories << entry.category.toLower();
    }
    // The entries are moved only after the loop has read them. The three lists run side by side:
    // place i in each belongs to the same entry, and pick relies on it.
    index.all = std::move(all);
    return index;
}

QList<int> pick(const LedgerIndex &index, const QString &filter, const QString &search)
{
    // The same test by exclusion as in ledger(), so both treat a filter alike.
    const bool income = filter != QLatin1String("expense");
    const bool expenses = filter != QLatin1String("income");
    const QString needle = search.toLower();
    QList<int> places;
    // Walking the places upwards keeps the index's date order, so nothing is sorted here. With
    // entries income, expense, income, the filter "income" gives places 0 and 2.
    for (int i = 0; i < int(index.all.size()); ++i) {
        if (!(index.all.at(i).income ? income : expenses))
            continue;
        if (!needle.isEmpty() && !index.descriptions.at(i).contains(needle)
            && !index.categories.at(i).contains(needle))
            continue;
        places << i;
    }
    return places;
}

QStringList filterKeys()
{
    return {QStringLiteral("all"), QStringLiteral("income"), QStringLiteral("expense")};
}

QString filterLabel(const QString &key)
{
    return key.isEmpty() ? key : key.left(1).toUpper() + key.mid(1);
}

bool isRefusedMoney(const LedgerEntry &entry)
{
    // Both tests are needed: an expense whose category has the same text is still an ordinary
    // expense.
    return entry.income && entry.category == IncomeRecord::categoryRefusedPayment;
}

QString ledgerAmount(const LedgerEntry &entry)
{
    // Refused money was never earned: no plus.
    if (isRefusedMoney(entry))
        return formatNaira(entry.amount) + QStringLiteral(" refused");
    return (entry.income ? QStringLiteral("+") : QString(kMinus)) + formatNaira(entry.amount);
}

QString ledgerSubLine(const LedgerEntry &entry)
{
    if (isRefusedMoney(entry))
        return entry.category + QStringLiteral(" · not income · ") + formatDate(entry.date);
    return entry.category + QStringLiteral(" · ") + formatDate(entry.date);
}

// Income and expenses have separate rights, so a user may be offered the void on one kind of line
// and not on the other.
bool mayVoid(const std::optional<AppUser> &user, const LedgerEntry &entry)
{
    // A line without an id is no booked record (a refund taken off a
    // customer's debt): there is nothing to void; the return it came from is.
    return user && !entry.id.isEmpty() && (entry.income ? user->canVoidIncome() : user->canVoidExpense());
}

QString voidTitle()
{
    return QStringLiteral("Void this record?");
}

QString voidMessage(const LedgerEntry &entry)
{
    QString text = QStringLiteral("This marks \"") + entry.description
                   + QStringLiteral("\" as voided. It is kept for the audit trail and leaves this ledger. ");
    // Each branch has to agree with what figures counts. Income booked by a sale, a POS
    // transaction or a customer's payment leaves the card as it is when voided; other income does
    // not. A change to how a category is counted needs its text changed too.
    if (entry.income) {
        if (entry.category == IncomeRecord::categorySales)
            text += QStringLiteral("The sale that booked it stays, so Total Sales, Profit from Sales and Net Profit "
                                   "do not change.");
        else if (entry.category == IncomeRecord::categoryPosCommission)
            text += QStringLiteral("The POS transaction that booked it stays, so POS Commission Earned and Net "
                                   "Profit do not change.");
        else if (entry.category == IncomeRecord::categoryCreditReceived)
            text += QStringLiteral("The customer's payment that booked it stays, so the figures above do not "
                                   "change.");
        else if (entry.category == IncomeRecord::categoryRefusedPayment)
            text += QStringLiteral("The service refused the payment it was taken for, so it counts in none of the "
                                   "figures above and they do not change.");
        else
            text += QStringLiteral("It no longer counts in Other Income or Net Profit.");
    } else if (entry.category == ExpenseRecord::categoryPosFloat) {
        text += QStringLiteral("POS Float is never counted as a cost, so the figures above do not change.");
    } else {
        // The amount is named because the whole expense comes back: voiding a rent of 2,000 says
        // that Net Profit rises by ₦2,000.
        text += QStringLiteral("It no longer counts in Total Expenses, so Net Profit rises by ")
                + formatNaira(entry.amount) + QStringLiteral(".");
    }
    return text;
}

QList<Supplier> matchingSuppliers(const QList<Supplier> &suppliers, const QString &search)
{
    const QString needle = search.toLower();
    if (needle.isEmpty())
        return suppliers;
    QList<Supplier> out;
    for (const Supplier &s : suppliers) {
        // The three texts are tested one by one, so a search cannot match across two of them. A
        // missing contact or items text stands as empty, which never holds a needle that is not
        // empty.
        if (s.name.toLower().contains(needle) || s.contact.value_or(QString()).toLower().contains(needle)
            || s.items.value_or(QString()).toLower().contains(needle))
            out.append(s);
    }
    return out;
}

std::optional<QString> contactLine(const Supplier &supplier)
{
    if (!supplier.contact || supplier.contact->isEmpty())
        return std::nullopt;
    return *supplier.contact + QStringLiteral(" · ") + supplier.phone.value_or(QString());
}

} // namespace accounts
