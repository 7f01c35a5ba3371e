#pragma once

#include "shared/models/finance.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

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
