#pragma once

// The rules of the expense sheet and the expense list, without widgets.

#include "features/accounts/expense_heads.h"
#include "features/accounts/expense_recorder.h"
#include "shared/models/finance.h"

#include <QList>
#include <QString>

#include <optional>

// What the expense sheet does with what is typed, for a new expense or the
// correction of `editing`.
class ExpenseForm
{
public:
    explicit ExpenseForm(std::optional<ExpenseRecord> editing = std::nullopt);

    bool isEdit() const { return m_editing.has_value(); }
    const std::optional<ExpenseRecord> &editing() const { return m_editing; }

    // "Record Expense" / "Edit Expense".
    QString title() const;
    // The category chosen so far (in an edit, the stored one from the start).
    const std::optional<QString> &category() const { return m_category; }
    void setCategory(const std::optional<QString> &category) { m_category = category; }
    // The amount field on opening: the stored amount in whole naira, or empty.
    QString openingAmountText() const;
    // "Saving…", "Update Rent Expense", "Record Rent Expense".
    QString saveLabel(bool saving) const;
    // The line that says an edited expense was booked by another record (a
    // payslip, lost stock, a refund); none for any other expense.
    std::optional<QString> bookedNote() const;

    // The amount the field stands for: while its text is the opening text
    // of an edit, the stored amount itself (2,500.40 shown as "2500" stays
    // 2,500.40); else the text with "," removed read as a number. None when
    // it cannot be read.
    std::optional<double> amountOf(const QString &text) const;
    // The entry to store, checked as the recorder checks it: a blank
    // description becomes the head's hint (or the category); throws
    // AppError "Select expense category" / "Enter a valid amount".
    ExpenseEntry entry(const QString &amountText, const QString &description, const QList<HeadEntry> &heads) const;

    // "Expense of ₦2,500 recorded ✓" / "Expense updated ✓".
    QString savedMessage(const ExpenseEntry &entry) const;

private:
    std::optional<ExpenseRecord> m_editing;
    std::optional<QString> m_category;
};

namespace expenselist {

// The expenses of the period ("today", "week", "month") whose description
// or category holds the search text (any case), voided ones included,
// newest date first.
QList<ExpenseRecord> shown(const QList<ExpenseRecord> &read, const QString &period, const QString &search);
// The sum of those not voided.
double total(const QList<ExpenseRecord> &shown);

struct EmptyText
{
    QString title;
    QString message;
};
// With no expense in the business at all, the first one is asked for;
// otherwise the period or the search is to blame.
EmptyText emptyText(bool businessHasExpenses);

// The void question: what a void does to the list and the figures.
QString voidTitle();
QString voidMessage(const ExpenseRecord &expense);

} // namespace expenselist
