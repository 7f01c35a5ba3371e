#pragma once

#include "shared/models/finance.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <optional>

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
