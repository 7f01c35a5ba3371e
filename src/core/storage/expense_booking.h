#pragma once

#include "shared/models/finance.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <functional>
#include <optional>
#include <stdexcept>

// An expense that an operation books for itself (a refund, a payroll
// payment): a new id, dated and created now, not voided.
inline ExpenseRecord bookedExpense(const QString &bizId, const std::optional<QString> &locationId,
                                   const QString &description, const QString &category, double amount)
{
    ExpenseRecord expense;
    expense.id = generateId();
    expense.bizId = bizId;
    expense.locationId = locationId;
    expense.description = description;
    expense.category = category;
    expense.amount = amount;
    expense.date = nowLocal();
    expense.createdAt = expense.date;
    return expense;
}

// The expense that pays a return's refund takes the id linked to the return
// (deriveRelatedId), so that voiding the sale finds it again. None for a
// return whose id is of another form (one from the service or an older
// file): its refund keeps an id of its own.
inline std::optional<QString> refundExpenseId(const QString &returnId)
{
    try {
        return deriveRelatedId(returnId);
    } catch (const std::out_of_range &) {
        return std::nullopt;
    }
}

// The sale a refund was given on, as the rule below needs it.
struct RefundedSale
{
    bool stands = false; // on record, not voided, sold to a customer
    std::optional<QString> locationId;
};

// What a return's refund took off its customer's debt instead of paying it
// back: the refund less the expense booked under the return's linked id (one
// voided by hand still says what was paid), for a sale that still stands.
// 0 for a return from elsewhere (an id of another form: its refund was
// booked whole). `saleOf` reads the sale of an id; `paidBack` the amount of
// the expense of an id, 0 when there is none. The sale's location is left
// in `sale`.
inline double refundOffDebt(const QString &returnId, const std::optional<QString> &saleId, double refund,
                            const std::function<RefundedSale(const QString &)> &saleOf,
                            const std::function<double(const QString &)> &paidBack, RefundedSale &sale)
{
    const auto expenseId = refundExpenseId(returnId);
    if (refund <= 0 || !saleId || !expenseId)
        return 0;
    sale = saleOf(*saleId);
    if (!sale.stands)
        return 0;
    const double offDebt = refund - paidBack(*expenseId);
    return offDebt >= 0.005 ? offDebt : 0;
}
