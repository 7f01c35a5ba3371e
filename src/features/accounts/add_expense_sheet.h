#pragma once

// The one expense form: a new expense, or the correction of one.
//
//     const bool saved = co_await openExpenseSheet(this, m_data);           // "Add New Expense"
//     const bool saved = co_await openExpenseSheet(this, m_data, expense);  // a tap on an expense
//     if (!self) co_return;
//
// The user picks an expense head (the thirteen built-in ones, then the
// business's own, which the sheet can add and remove), types the amount and
// an optional description, and saves. A new expense goes through
// ExpenseRecorder; the sheet stores, runs the refresh step and shows its
// toast itself, and answers whether something was saved.

#include "shared/models/finance.h"

#include <QCoro/QCoroFwd>

#include <optional>

class QWidget;
class SharedData;

QCoro::Task<bool> openExpenseSheet(QWidget *from, SharedData &data, std::optional<ExpenseRecord> editing = std::nullopt);
