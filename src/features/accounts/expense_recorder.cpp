/*
 * Turns what was typed in the expense form into a stored expense, new or corrected. Both paths
 * check the entry, require a business, build the full record and hand it to the store, then return
 * it. Refused input gives a sentence to show the user; standard exceptions from a new save are
 * logged and replaced by a general sentence.
 */
#include "features/accounts/expense_recorder.h"

#include "core/providers/shared_data.h"
#include "core/storage/app_database.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcExpenseRecorder, "tovra.accounts.recorder")

AppError expenseFailed()
{
    return AppError(QStringLiteral("Failed. Try again."));
}

} // namespace

// Copies the surroundings of a save into one value, so record() and update() depend on no shared
// state.
ExpenseSetting ExpenseSetting::fromShared(SharedData &data)
{
    ExpenseSetting setting;
    setting.business = data.businessProvider();
    setting.user = data.currentUserProvider();
    setting.effectiveLocationId = data.effectiveLocationIdProvider();
    return setting;
}

ExpenseRecorder::ExpenseRecorder(AppDatabase &store) : m_store(store) {}

void ExpenseRecorder::check(const ExpenseEntry &entry)
{
    if (entry.category.trimmed().isEmpty())
        throw AppError(QStringLiteral("Select expense category"));
    // 0 and 0.5 are refused and 1 passes. A NaN compares false and is refused too, which `amount <
    // 1` would not do.
    if (!(entry.amount >= 1))
        throw AppError(QStringLiteral("Enter a valid amount"));
}

ExpenseRecord ExpenseRecorder::record(const ExpenseEntry &entry, const ExpenseSetting &setting,
                                      std::function<void(bool)> onSynced)
{
    check(entry);
    if (!setting.business)
        throw expenseFailed();
    ExpenseRecord expense;
    expense.id = generateId();
    expense.bizId = setting.business->id;
    expense.locationId = setting.effectiveLocationId;
    // Stored as given; a blank description has to be filled in by the caller.
    expense.description = entry.description;
    expense.category = entry.category;
    expense.amount = entry.amount;
    expense.date = nowLocal(); // one reading: the date and the creation time
    expense.createdAt = expense.date;
    try {
        m_store.addExpense(expense, std::move(onSynced));
    } catch (const std::exception &error) {
        qCWarning(lcExpenseRecorder) << "expense not stored:" << error.what();
        throw expenseFailed();
    }
    return expense;
}

ExpenseRecord ExpenseRecorder::update(const ExpenseRecord &stored, const ExpenseEntry &entry,
                                      const ExpenseSetting &setting)
{
    check(entry);
    if (!setting.business)
        throw expenseFailed();
    // Starts from the stored expense, so its id, location, date and creation time survive the
    // correction.
    ExpenseRecord expense = stored;
    expense.bizId = setting.business->id;
    expense.description = entry.description;
    expense.category = entry.category;
    expense.amount = entry.amount;
    expense.voided = false;
    try {
        // The store gets the old and the new record together with who made the change; id and name
        // are empty when no user is set.
        m_store.updateExpense(stored, expense, setting.user ? setting.user->id : QString(),
                              setting.user ? setting.user->name : QString());
    } catch (const AppError &) {
        throw; // the store's own sentence (a voided expense)
    } catch (const std::exception &error) {
        qCWarning(lcExpenseRecorder) << "expense not updated:" << error.what();
        throw expenseFailed();
    }
    return expense;
}
