#pragma once

// The one road by which an expense typed in is recorded (the expense sheet,
// and the command screen with its typed sentences): the checks before
// anything is stored, then the expense for the business and the location
// the computer works as, written by the store and pushed in the
// background.
//
//     ExpenseRecorder recorder(store);
//     const ExpenseRecord saved = recorder.record({description, category, amount},
//                                                 ExpenseSetting::fromShared(shared), onSynced);
//     shared.refreshChanged();
//
// record() and update() throw AppError with the sentence the user sees:
// "Select expense category", "Enter a valid amount", or "Failed. Try
// again." for anything else. A refusal or a failure stores nothing.

#include "shared/models/app_user.h"
#include "shared/models/business.h"
#include "shared/models/finance.h"

#include <QString>

#include <functional>
#include <optional>

class AppDatabase;
class SharedData;

// What is recorded: the description as it is to be stored (the caller
// fills a blank one in), the category and the amount in naira.
struct ExpenseEntry
{
    QString description;
    QString category;
    double amount = 0;
};

// What the road reads of the shared state when it records.
struct ExpenseSetting
{
    std::optional<Business> business;
    std::optional<AppUser> user;
    // None: the computer works for all locations and the expense has none.
    std::optional<QString> effectiveLocationId;

    static ExpenseSetting fromShared(SharedData &data);
};

class ExpenseRecorder
{
public:
    explicit ExpenseRecorder(AppDatabase &store);

    // Refuses a blank category and an amount below 1 naira.
    static void check(const ExpenseEntry &entry);

    // Records a new expense dated and created now, not voided, and returns
    // it. `onSynced`, when given, later hears whether the background push
    // reached the service; a caller that may be gone by then checks for
    // itself (through a QPointer).
    ExpenseRecord record(const ExpenseEntry &entry, const ExpenseSetting &setting,
                         std::function<void(bool)> onSynced = {});

    // Corrects `stored`: its description, category and amount become the
    // entry's; its id, location, date and creation stay. Left for the
    // retry queue; an expense another record booked is audited with the
    // signed-in user.
    ExpenseRecord update(const ExpenseRecord &stored, const ExpenseEntry &entry, const ExpenseSetting &setting);

private:
    AppDatabase &m_store;
};
