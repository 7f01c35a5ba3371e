/*
 * Turns what is typed for an expense into a checked ExpenseEntry, and filters, sums and words the
 * expense list. ExpenseForm holds the expense under correction and the chosen category; the amount
 * and description texts are passed in on each call, so it has no copy that could go stale. entry()
 * brings the parts together: the amount through amountOf(), the fallback description, then the
 * recorder's own check. Nothing is stored here, and the expenselist functions keep no state
 * between calls.
 */
#include "features/accounts/expense_rules.h"

#include "shared/utils/number_text.h"
#include "features/checkout/checkout_fields.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "shared/utils/period_bounds.h"

#include <algorithm>

ExpenseForm::ExpenseForm(std::optional<ExpenseRecord> editing) : m_editing(std::move(editing))
{
    // Reads the member because the parameter has already been moved from.
    if (m_editing)
        m_category = m_editing->category;
}

QString ExpenseForm::title() const
{
    return isEdit() ? QStringLiteral("Edit Expense") : QStringLiteral("Record Expense");
}

QString ExpenseForm::openingAmountText() const
{
    return m_editing ? amountFieldText(m_editing->amount) : QString();
}

QString ExpenseForm::saveLabel(bool saving) const
{
    if (saving)
        return QStringLiteral("Saving…");
    const QString category = m_category.value_or(QString());
    return (isEdit() ? QStringLiteral("Update ") : QStringLiteral("Record ")) + category + QStringLiteral(" Expense");
}

std::optional<QString> ExpenseForm::bookedNote() const
{
    // The stored category decides, not the chosen one, so the note stays while the user picks
    // another category in the sheet.
    if (!m_editing)
        return std::nullopt;
    const QString &category = m_editing->category;
    QString source;
    if (category == ExpenseRecord::categoryPayroll)
        source = QStringLiteral("a payslip that was paid");
    else if (category == ExpenseRecord::categoryInventoryLoss)
        source = QStringLiteral("stock written off as lost or damaged");
    else if (category == ExpenseRecord::categoryCustomerRefunds)
        source = QStringLiteral("a refund on a customer's return");
    else
        return std::nullopt;
    return QStringLiteral("This expense came from ") + source
           + QStringLiteral(". Editing it changes this expense only, not that record, and the change is kept in "
                            "the audit trail.");
}

std::optional<double> ExpenseForm::amountOf(const QString &text) const
{
    // Compared as exact text with what openingAmountText() gives, so typing something else and
    // then the opening text again also brings back the stored amount.
    if (m_editing && text == openingAmountText())
        return m_editing->amount;
    bool ok = false;
    const double value = withoutGrouping(text).trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

ExpenseEntry ExpenseForm::entry(const QString &amountText, const QString &description,
                                const QList<HeadEntry> &heads) const
{
    // The category is tested before the amount, so with both wrong the user is asked for the
    // category first.
    if (!m_category || m_category->isEmpty())
        throw AppError(QStringLiteral("Select expense category"));
    ExpenseEntry entry;
    entry.category = *m_category;
    // An unreadable amount becomes 0, which the check below refuses as less than 1 naira; "abc"
    // and "0" therefore end in the same sentence.
    entry.amount = amountOf(amountText).value_or(0);
    entry.description = description.trimmed();
    if (entry.description.isEmpty())
        entry.description = expenseheads::defaultDescription(heads, entry.category);
    ExpenseRecorder::check(entry);
    return entry;
}

QString ExpenseForm::savedMessage(const ExpenseEntry &entry) const
{
    if (isEdit())
        return QStringLiteral("Expense updated ✓");
    return QStringLiteral("Expense of ") + formatNaira(entry.amount) + QStringLiteral(" recorded ✓");
}

namespace expenselist {

QList<ExpenseRecord> shown(const QList<ExpenseRecord> &read, const QString &period, const QString &search)
{
    const QString needle = search.toLower();
    // Built once before the loop, so each expense is held against the same bounds.
    const PeriodBounds bounds(period);
    QList<ExpenseRecord> out;
    for (const ExpenseRecord &expense : read) {
        if (!bounds.holds(expense.date))
            continue;
        // An expense is dropped only when both its description and its category miss the text; an
        // empty search drops none.
        if (!needle.isEmpty() && !expense.description.toLower().contains(needle)
            && !expense.category.toLower().contains(needle))
            continue;
        out.append(expense);
    }
    // The swapped comparison puts the newest date first, and the stable sort leaves expenses of
    // equal date in the order they were read.
    std::stable_sort(out.begin(), out.end(),
                     [](const ExpenseRecord &a, const ExpenseRecord &b) { return b.date < a.date; });
    return out;
}

double total(const QList<ExpenseRecord> &shown)
{
    double sum = 0;
    for (const ExpenseRecord &expense : shown) {
        // Voided expenses stay in the list but add nothing: 2,000, a voided 500 and 1,000 give
        // 3,000.
        if (!expense.voided)
            sum += expense.amount;
    }
    return sum;
}

EmptyText emptyText(bool businessHasExpenses)
{
    if (!businessHasExpenses)
        return {QStringLiteral("No expenses yet"),
                QStringLiteral("Click \"Add New Expense\" above to record your first one.")};
    return {QStringLiteral("No expenses for this period"), QStringLiteral("Try a different period, or clear your search.")};
}

QString voidTitle()
{
    return QStringLiteral("Void expense?");
}

QString voidMessage(const ExpenseRecord &expense)
{
    // The sentence is left open after "total", since each branch below finishes it in its own way,
    // with its own full stop.
    QString text = QStringLiteral("\"") + expense.description + QStringLiteral("\" (") + formatNaira(expense.amount)
                   + QStringLiteral(") will be marked voided. It stays in this list, struck through, and no longer "
                                    "counts in the total");
    if (ExpenseRecord::categoryPosFloat == expense.category)
        text += QStringLiteral("; POS Float never counts in your profit, so your profit does not change.");
    else
        text += QStringLiteral(" or in your expenses and profit.");
    return text + QStringLiteral(" This cannot be undone.");
}

} // namespace expenselist
