/*
 * Checks the accounts feature without a window: expense heads and form, expense list, access
 * rights, profit card, ledger, void wording, suppliers and the expense recorder. Most tests build
 * plain records in memory, pass them to the rule functions and compare the exact text, figures or
 * order of ids that comes back. Only the recorder test opens a store, and it reads back what was
 * written. The tests share one fixed clock, set before each run and cleared after it, because
 * periods such as "today" and "week" depend on the current time.
 */
#include "core/storage/money_books.h"
#include "features/accounts/accounts_rules.h"
#include "features/accounts/expense_heads.h"
#include "features/accounts/expense_recorder.h"
#include "features/accounts/expense_rules.h"
#include "features/accounts/supplier_rules.h"
#include "shared/models/app_user.h"
#include "shared/models/finance.h"
#include "shared/models/sale.h"
#include "shared/utils/app_error.h"
#include "support/record_rows.h"
#include "support/sale_rows.h"
#include "support/store_fixture.h"

#include <QTest>

namespace {

// Wednesday 5 March 2025; the week began on Sunday 2 March.
const char *const kRulesNow = "2025-03-05T10:00:00.000";

// Builds an expense whose createdAt equals its date, so a test that sorts or filters by time gets
// the same answer from either field. The default description "Paid" matches none of the search
// words used below, so a row that leaves it out is found by its category alone.
ExpenseRecord anExpense(const QString &id, const char *date, double amount, const QString &category,
                        const QString &description = QStringLiteral("Paid"), bool voided = false)
{
    ExpenseRecord e;
    e.id = id;
    e.bizId = QStringLiteral("biz");
    e.description = description;
    e.category = category;
    e.amount = amount;
    e.date = at(date);
    e.createdAt = e.date;
    e.voided = voided;
    return e;
}

// The income twin of anExpense, with createdAt again equal to date. It has no voided flag to set,
// so these rows keep the record's default.
IncomeRecord anIncome(const QString &id, const char *date, double amount, const QString &category,
                      const QString &description = QStringLiteral("Received"))
{
    IncomeRecord r;
    r.id = id;
    r.bizId = QStringLiteral("biz");
    r.description = description;
    r.category = category;
    r.amount = amount;
    r.date = at(date);
    r.createdAt = r.date;
    return r;
}

// Role and permissions are the only parts that vary. The id and name are fixed, so two users made
// here differ only in what they may do.
AppUser userWith(UserRole role, const QStringList &permissions)
{
    AppUser u;
    u.id = QStringLiteral("u-9");
    u.name = QStringLiteral("Chi");
    u.role = role;
    u.permissions = permissions;
    return u;
}

// Keeps the order of the list, so comparing the result with expected ids checks the sorting as
// well as the filtering.
QStringList idsOf(const QList<ExpenseRecord> &list)
{
    QStringList out;
    for (const ExpenseRecord &e : list)
        out << e.id;
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name without that ending. The test body then runs once per row, reading its
// columns with QFETCH, while QTEST compares a value with the named column of the current row.
// Renaming one of a pair therefore means renaming both.
class TestAccountsRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every row, so a test that moves the clock, as the recorder test does, cannot
    // change the day the next one sees.
    void init() { fixClock(at(kRulesNow)); }
    // Runs after a failed row too, so the fixed time does not outlive the test that needed it.
    void cleanup() { setClockForTesting(nullptr); }

    // "stored" is the description the form saves and "example" is the hint shown for the category.
    // They are equal when nothing was typed, and differ once there is a real description or when
    // no head has the category.
    void headsAndTheDescriptionLeftBlank_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("example");
        // Two spaces count as blank: the text is trimmed before it is judged, and the head's hint
        // is then saved in full, its "e.g. " included.
        QTest::newRow("rent, blank") << "Rent" << "  " << "e.g. Monthly shop rent" << "e.g. Monthly shop rent";
        QTest::newRow("custom head, blank") << "Delivery Bikes" << "" << "e.g. Delivery Bikes"
                                            << "e.g. Delivery Bikes";
        QTest::newRow("typed, trimmed") << "Fuel" << " Diesel for gen " << "Diesel for gen" << "e.g. Generator fuel";
        // An edit of an expense another record booked keeps its category,
        // which no head has: the category itself, and the last head's hint
        // as the example.
        QTest::newRow("booked category, blank") << "Inventory Loss" << "" << "Inventory Loss" << "e.g. Delivery Bikes";
    }
    void headsAndTheDescriptionLeftBlank()
    {
        QFETCH(QString, category);
        QFETCH(QString, typed);
        // A custom head carries only a name. That name serves as its category, and its hint is
        // made from it: "Delivery Bikes" gives "e.g. Delivery Bikes".
        ExpenseHead custom{.id = QStringLiteral("h-1"), .bizId = QStringLiteral("biz"),
                           .name = QStringLiteral("Delivery Bikes")};
        // Thirteen built-in heads come first, at indexes 0 to 12 with "Other" last among them, and
        // the custom head follows at 13. The order matters beyond display, because an unknown
        // category falls back to the hint of the last head.
        const QList<HeadEntry> heads = expenseheads::allHeads({custom});
        QCOMPARE(heads.size(), 14);
        QCOMPARE(heads.first().category, QStringLiteral("Restocking"));
        // The icon is two code points. U+FE0F asks for the emoji form of the character before it
        // and is part of the compared string, so dropping it fails the test even where the picture
        // looks the same.
        QCOMPARE(heads.at(9).icon, QStringLiteral("\U0001F6CD\uFE0F"));
        QCOMPARE(heads.at(12).category, QStringLiteral("Other"));
        QCOMPARE(heads.last().customId.value_or(QString()), QStringLiteral("h-1"));

        ExpenseForm form;
        form.setCategory(category);
        // QTEST takes the expected value from the row, so this checks typed text, trimming and the
        // blank fallback with one line.
        QTEST(form.entry(QStringLiteral("1,500"), typed, heads).description, "stored");
        QTEST(expenseheads::exampleFor(heads, category), "example");
        // The comma is a thousands separator, not a decimal point: "1,500" is 1500.0, whatever the
        // description was.
        QCOMPARE(form.entry(QStringLiteral("1,500"), typed, heads).amount, 1500.0);
    }

    // One table serves both adding and editing. A negative "stored" means there is no expense to
    // edit, and a "saved" of 0 stands for a refusal, which is free to use because 0 is itself an
    // amount the form refuses.
    void amountsAndTheirRefusals_data()
    {
        QTest::addColumn<double>("stored"); // below 0: a new expense
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("saved");  // 0: refused with "Enter a valid amount"
        QTest::newRow("zero") << -1.0 << "0" << 0.0;
        QTest::newRow("one") << -1.0 << "1" << 1.0;
        QTest::newRow("blank") << -1.0 << "" << 0.0;
        QTest::newRow("commas") << -1.0 << "12,000" << 12000.0;
        // Shown as "2,500"; untouched it stays what was stored.
        QTest::newRow("edit untouched") << 2500.40 << "2,500" << 2500.40;
        // The text no longer equals the opening "2,500", so it is read as typed and the stored .40
        // is gone: 2501.0, not 2501.40.
        QTest::newRow("edit retyped") << 2500.40 << "2501" << 2501.0;
        // Editing gives no way round the rule for new expenses: a zero is refused although the
        // stored amount was valid.
        QTest::newRow("edit to zero") << 2500.40 << "0" << 0.0;
    }
    void amountsAndTheirRefusals()
    {
        QFETCH(double, stored);
        QFETCH(QString, typed);
        QFETCH(double, saved);
        std::optional<ExpenseRecord> editing;
        // The optional stays empty for the -1.0 rows, and the form then behaves as one for a new
        // expense.
        if (stored >= 0)
            editing = anExpense(QStringLiteral("e-1"), "2025-03-01T09:00:00.000", stored, QStringLiteral("Rent"));
        ExpenseForm form(editing);
        // Each editing row stores 2500.40, so one expected text fits them all. The fraction is
        // left out of the field, which is why the form has to tell untouched text from retyped
        // text.
        if (editing)
            QCOMPARE(form.openingAmountText(), QStringLiteral("2,500"));
        form.setCategory(QStringLiteral("Rent"));
        const QList<HeadEntry> heads = expenseheads::allHeads({});
        if (saved == 0) {
            // If entry() returns normally, QFAIL ends the test as failed. Only an AppError reaches
            // the handler, where its message is compared too, so a refusal for some other reason
            // does not pass.
            try {
                form.entry(typed, QString(), heads);
                QFAIL("accepted");
            } catch (const AppError &error) {
                QCOMPARE(error.message(), QStringLiteral("Enter a valid amount"));
            }
        } else {
            QCOMPARE(form.entry(typed, QString(), heads).amount, saved);
        }
    }

    void formTextsForAddingAndEditing()
    {
        ExpenseForm adding;
        QCOMPARE(adding.title(), QStringLiteral("Record Expense"));
        try {
            // The amount is valid here, so the missing category is the only thing left to refuse.
            adding.entry(QStringLiteral("100"), QString(), expenseheads::allHeads({}));
            QFAIL("accepted without a category");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("Select expense category"));
        }
        adding.setCategory(QStringLiteral("Rent"));
        // The label names the chosen category, so setCategory() has to come first. While saving,
        // the flag replaces the whole label.
        QCOMPARE(adding.saveLabel(false), QStringLiteral("Record Rent Expense"));
        QCOMPARE(adding.saveLabel(true), QStringLiteral("Saving…"));
        // The entry's parts are description, category and amount, in that order. The message uses
        // the amount, and the empty description does not matter to it.
        QCOMPARE(adding.savedMessage({QString(), QStringLiteral("Rent"), 2500}),
                 QStringLiteral("Expense of ₦2,500 recorded ✓"));
        // A new expense was booked by no other record, so there is no note to show.
        QVERIFY(!adding.bookedNote());

        // Opening the form on a stored expense takes the category from it: title, label and
        // category are right without a call to setCategory().
        ExpenseForm loss(anExpense(QStringLiteral("e-2"), "2025-03-01T09:00:00.000", 800,
                                   ExpenseRecord::categoryInventoryLoss));
        QCOMPARE(loss.title(), QStringLiteral("Edit Expense"));
        QCOMPARE(loss.category().value_or(QString()), QStringLiteral("Inventory Loss"));
        QCOMPARE(loss.saveLabel(false), QStringLiteral("Update Inventory Loss Expense"));
        QVERIFY(loss.bookedNote().value_or(QString()).startsWith(QStringLiteral("This expense came from stock")));
        // The message for an edit quotes no amount, so an empty entry is enough to produce it.
        QCOMPARE(loss.savedMessage({}), QStringLiteral("Expense updated ✓"));
        // The note depends on the category of the expense being edited. "Payroll" gets one, as
        // "Inventory Loss" did, while "Fuel", an ordinary head, gets none.
        ExpenseForm payroll(anExpense(QStringLiteral("e-3"), "2025-03-01T09:00:00.000", 8, QStringLiteral("Payroll")));
        QVERIFY(payroll.bookedNote().has_value());
        ExpenseForm typedIn(anExpense(QStringLiteral("e-4"), "2025-03-01T09:00:00.000", 8, QStringLiteral("Fuel")));
        QVERIFY(!typedIn.bookedNote());
    }

    // The expected ids are newest first and include the voided expense, but the total leaves its
    // 5000 out. Every row reads the same six expenses, so the differences come from the period and
    // the search alone.
    void expenseListPeriodsSearchAndTotal_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<double>("total");
        // The voided expense is from 09:00 and the other from 08:00, hence the order. The total is
        // 1000, not 6000.
        QTest::newRow("today") << "today" << "" << QStringList{"today-void", "today"} << 1000.0;
        // Sunday's expense at exactly midnight belongs to the week, so its start is inclusive:
        // 1000 + 300 = 1300.
        QTest::newRow("week from Sunday") << "week" << "" << QStringList{"today-void", "today", "sunday"} << 1300.0;
        // The month reaches back to the 1st and adds its 400: 1000 + 300 + 400 = 1700.
        QTest::newRow("month") << "month" << "" << QStringList{"today-void", "today", "sunday", "first"} << 1700.0;
        // "sunday" has the category Repairs and matches through "Shop rent top-up"; "first"
        // matches through its category Rent. Together they make 300 + 400 = 700.
        QTest::newRow("rent by category or description, any case")
            << "month" << "rENT" << QStringList{"sunday", "first"} << 700.0;
        QTest::newRow("nothing matches") << "month" << "zzz" << QStringList{} << 0.0;
    }
    void expenseListPeriodsSearchAndTotal()
    {
        QFETCH(QString, period);
        QFETCH(QString, search);
        // Given out of order on purpose, so the result shows the sorting. The edges are covered
        // too: "tomorrow" starts at midnight after the fixed day and appears in no period, and
        // "last-month" ends one millisecond before March.
        const QList<ExpenseRecord> read{
            anExpense(QStringLiteral("tomorrow"), "2025-03-06T00:00:00.000", 9, QStringLiteral("Fuel")),
            anExpense(QStringLiteral("first"), "2025-03-01T08:00:00.000", 400, QStringLiteral("Rent")),
            anExpense(QStringLiteral("today"), "2025-03-05T08:00:00.000", 1000, QStringLiteral("Fuel")),
            anExpense(QStringLiteral("sunday"), "2025-03-02T00:00:00.000", 300, QStringLiteral("Repairs"),
                      QStringLiteral("Shop rent top-up")),
            anExpense(QStringLiteral("today-void"), "2025-03-05T09:00:00.000", 5000, QStringLiteral("Fuel"),
                      QStringLiteral("Paid"), true),
            anExpense(QStringLiteral("last-month"), "2025-02-28T23:59:59.999", 50, QStringLiteral("Rent")),
        };
        const QList<ExpenseRecord> shown = expenselist::shown(read, period, search);
        QTEST(idsOf(shown), "shown");
        // The total is taken from the filtered list, so it follows the search as well as the
        // period.
        QTEST(expenselist::total(shown), "total");
    }

    void emptyTextsAndVoidWording()
    {
        // The flag chooses between two cases: false for a business with no expenses at all, true
        // when there are some but none in the chosen period.
        QCOMPARE(expenselist::emptyText(false).title, QStringLiteral("No expenses yet"));
        QCOMPARE(expenselist::emptyText(false).message,
                 QStringLiteral("Click \"Add New Expense\" above to record your first one."));
        QCOMPARE(expenselist::emptyText(true).title, QStringLiteral("No expenses for this period"));
        // A void keeps the row (struck through) and takes it out of the
        // total: the question says so, and never that it is removed.
        const QString fuel = expenselist::voidMessage(
            anExpense(QStringLiteral("e"), "2025-03-05T08:00:00.000", 2500, QStringLiteral("Fuel"), QStringLiteral("Gen")));
        QVERIFY(fuel.contains(QStringLiteral("\"Gen\" (₦2,500)")));
        QVERIFY(fuel.contains(QStringLiteral("stays in this list")));
        QVERIFY(fuel.contains(QStringLiteral("expenses and profit")));
        QVERIFY(!fuel.contains(QStringLiteral("remove")));
        // A float was never counted as a cost, so voiding one must not promise a change in profit
        // as the question for fuel does.
        const QString floatVoid = expenselist::voidMessage(
            anExpense(QStringLiteral("e"), "2025-03-05T08:00:00.000", 50000, ExpenseRecord::categoryPosFloat));
        QVERIFY(floatVoid.contains(QStringLiteral("profit does not change")));
    }

    // Opening the accounts and voiding are separate rights. Any of the three keys in the passing
    // rows opens them, but each void key covers only its own side of the ledger.
    void whoOpensTheAccounts_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("voidsIncome");
        QTest::addColumn<bool>("voidsExpense");
        // The owner has an empty permission list and may still do everything: the role alone is
        // enough.
        QTest::newRow("owner") << int(UserRole::owner) << QStringList{} << true << true << true;
        // Being a manager is not enough, and editExpense is not one of the keys that open the
        // accounts.
        QTest::newRow("manager without the keys")
            << int(UserRole::manager) << QStringList{PermissionKey::editExpense} << false << false << false;
        QTest::newRow("delete supplier only")
            << int(UserRole::manager) << QStringList{PermissionKey::deleteSupplier} << true << false << false;
        QTest::newRow("void income only")
            << int(UserRole::cashier) << QStringList{PermissionKey::voidIncome} << true << true << false;
        QTest::newRow("void expense only")
            << int(UserRole::manager) << QStringList{PermissionKey::voidExpense} << true << false << true;
    }
    void whoOpensTheAccounts()
    {
        QFETCH(int, role);
        QFETCH(QStringList, permissions);
        const std::optional<AppUser> user = userWith(UserRole(role), permissions);
        QTEST(accounts::mayOpen(user), "opens");
        // The last value marks the entry as income. The copy below differs in that flag alone, so
        // any difference between the two answers comes from the side of the ledger, not from the
        // id, date or amount.
        accounts::LedgerEntry in{QStringLiteral("i"), QString(), QString(), at(kRulesNow), 1, true};
        accounts::LedgerEntry out = in;
        out.income = false;
        QTEST(accounts::mayVoid(user, in), "voidsIncome");
        QTEST(accounts::mayVoid(user, out), "voidsExpense");
        // A refund taken off a debt is listed without an id: nothing to void.
        accounts::LedgerEntry offDebt = out;
        offDebt.id.clear();
        // Checked for every row, including the owner and the holder of voidExpense, who may void
        // the same entry when it has an id. The missing id outweighs the right.
        QVERIFY(!accounts::mayVoid(user, offDebt));
        QVERIFY(!accounts::mayOpen(std::nullopt));
    }

    // Income mirrored from sales, the agent desk and debt payments is no
    // other income; "POS Float" is no cost; both are still in the ledger.
    void cardFiguresAndLedger()
    {
        const QString biz = QStringLiteral("biz");
        // Two units sold at 5000 that cost 3000 each: sales of 10000 and a profit of 2 × (5000 −
        // 3000) = 4000.
        Sale sold = salerows::sale(biz, QStringLiteral("s-1"), {salerows::stockLine(salerows::kRice, 2, 5000, 3000)},
                                   PaymentMode::cash, "2025-03-05T08:30:00.000");
        sold.total = 10000;
        MoneyBooks books;
        // Only "i-fees" is other income. The sale and the commission are already on the card
        // through the sale and the POS transaction, so counting their income records as well would
        // count the same money twice.
        books.income = {anIncome(QStringLiteral("i-sale"), "2025-03-05T08:30:00.000", 10000, IncomeRecord::categorySales,
                                 QStringLiteral("Counter sale — Cash")),
                        anIncome(QStringLiteral("i-pos"), "2025-03-05T08:40:00.000", 500,
                                 IncomeRecord::categoryPosCommission),
                        anIncome(QStringLiteral("i-credit"), "2025-03-05T08:50:00.000", 2000,
                                 IncomeRecord::categoryCreditReceived),
                        anIncome(QStringLiteral("i-fees"), "2025-03-05T09:00:00.000", 3000,
                                 IncomeRecord::categoryTrainingFees, QStringLiteral("Fees — Ada"))};
        books.expenses = {anExpense(QStringLiteral("e-float"), "2025-03-05T07:00:00.000", 50000,
                                    ExpenseRecord::categoryPosFloat),
                          anExpense(QStringLiteral("e-rent"), "2025-03-05T07:30:00.000", 20000, QStringLiteral("Rent"))};
        // Its commission equals the mirrored income "i-pos". The card must show 500 for the pair,
        // not 1000.
        POSTransaction t;
        t.id = QStringLiteral("t-1");
        t.type = POSTransaction::typeTransfer;
        t.amount = 10000;
        t.commission = 500;
        t.createdAt = at("2025-03-05T08:40:00.000");
        books.posTransactions = {t};

        // The net is 4000 profit from sales + 500 commission + 3000 other income − 20000 expenses
        // = −12500. The 50000 float and the 2000 debt payment enter nowhere.
        const accounts::Figures f = accounts::figures({sold}, books, {}, std::nullopt, QStringLiteral("today"));
        QCOMPARE(f.finance.sales, 10000.0);
        QCOMPARE(f.finance.grossProfit, 4000.0);
        QCOMPARE(f.finance.posCommission, 500.0);
        QCOMPARE(f.finance.otherIncome, 3000.0);
        QCOMPARE(f.finance.expenses, 20000.0);
        QCOMPARE(f.netProfit, -12500.0);

        QStringList labels, values;
        for (const accounts::PnlLine &line : accounts::pnlLines(f, true)) {
            labels << line.label;
            values << line.value;
        }
        QCOMPARE(labels, QStringList({"Total Sales", "Profit from Sales", "POS Commission Earned", "Other Income",
                                      "Total Expenses"}));
        QCOMPARE(values, QStringList({"₦10,000", "₦4,000", "₦500", "₦3,000", "₦20,000"}));
        QCOMPARE(accounts::pnlLines(f, false).size(), 4); // no commission line without the "pos" module
        // The sign is U+2212, the true minus, and not the hyphen on the keyboard. Text compared
        // with these amounts has to use the same character.
        QCOMPARE(accounts::signedNaira(f.netProfit), QStringLiteral("\u2212₦12,500"));

        // A refund taken off a customer's debt counts with the expenses.
        MoneyBooks withRefund = books;
        // Refunds off debts are a list of their own in the books, and the row has no id. The 1500
        // raises expenses from 20000 to 21500 and lowers the net from −12500 to −14000.
        withRefund.refundsOffDebts = {anExpense(QString(), "2025-03-05T09:30:00.000", 1500,
                                                ExpenseRecord::categoryCustomerRefunds)};
        const accounts::Figures refunded =
            accounts::figures({sold}, withRefund, {}, std::nullopt, QStringLiteral("today"));
        QCOMPARE(refunded.finance.expenses, 21500.0);
        QCOMPARE(refunded.netProfit, -14000.0);

        // A payment the service refused (its invoice was paid on another
        // computer) is money to hand back or keep as credit: no other
        // income and no profit, though it stays in the ledger.
        MoneyBooks withRefused = books;
        withRefused.income << anIncome(QStringLiteral("i-refused"), "2025-03-05T08:55:00.000", 2000,
                                       IncomeRecord::categoryRefusedPayment,
                                       QStringLiteral("Refused payment — Ada: hand the ₦2,000 back or keep it as credit"));
        const accounts::Figures refused =
            accounts::figures({sold}, withRefused, {}, std::nullopt, QStringLiteral("today"));
        QCOMPARE(refused.finance.otherIncome, 3000.0);
        QCOMPARE(refused.netProfit, -12500.0);
        // The four incomes of the day plus the refused payment make five, though the figures above
        // stayed as they were.
        QCOMPARE(accounts::ledger(withRefused.income, withRefused.expenses, QStringLiteral("today"),
                                  QStringLiteral("income"), {})
                     .size(),
                 5);

        // Sold below cost: the profit from sales carries its minus sign.
        Sale atLoss = sold;
        // The cost is now 6000 a unit, so the profit is 2 × (5000 − 6000) = −2000. The line at
        // index 1 is "Profit from Sales", with or without the commission line, which comes after
        // it.
        atLoss.items = {salerows::stockLine(salerows::kRice, 2, 5000, 6000)};
        const accounts::Figures loss = accounts::figures({atLoss}, {}, {}, std::nullopt, QStringLiteral("today"));
        QCOMPARE(accounts::pnlLines(loss, false).at(1).value, QStringLiteral("\u2212₦2,000"));

        // Every category is in the ledger, with the true minus for expenses.
        const QList<accounts::LedgerEntry> all = accounts::ledger(books.income, books.expenses,
                                                                  QStringLiteral("today"), QStringLiteral("all"), {});
        QCOMPARE(all.size(), 6);
        // Newest first across both kinds: the fees from 09:00 lead and the float from 07:00 closes
        // the list.
        QCOMPARE(all.first().id, QStringLiteral("i-fees"));
        QCOMPARE(all.last().id, QStringLiteral("e-float"));
        QCOMPARE(accounts::ledgerAmount(all.last()), QStringLiteral("\u2212₦50,000"));
        QCOMPARE(accounts::ledgerAmount(all.first()), QStringLiteral("+₦3,000"));
        QCOMPARE(accounts::ledgerSubLine(all.first()), QStringLiteral("Training Fees · 5 Mar 2025"));
        // The match comes from the category "Sales". The description says only "Counter sale",
        // which does not contain the searched word.
        const QList<accounts::LedgerEntry> sales = accounts::ledger(
            books.income, books.expenses, QStringLiteral("today"), QStringLiteral("income"), QStringLiteral("sales"));
        QCOMPARE(sales.size(), 1);
        QCOMPARE(sales.first().id, QStringLiteral("i-sale"));
        QCOMPARE(accounts::ledger(books.income, books.expenses, QStringLiteral("today"), QStringLiteral("expense"), {})
                     .size(),
                 2);
    }

    // What a keystroke or a chip picks from the period's ledger made once
    // is what the ledger gives for that filter and search, in its order
    // (entries sharing a time keep the income first), any case.
    void pickGivesWhatTheLedgerGives_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("search");
        // Three filters and six searches give eighteen rows, among them the empty search, mixed
        // case and a text that finds nothing. The row name shows both values, so a failure names
        // its combination.
        for (const char *filter : {"all", "income", "expense"}) {
            for (const char *search : {"", "sales", "RENT", "e", "nothing like it", "float"})
                QTest::addRow("%s, \"%s\"", filter, search) << QString::fromLatin1(filter) << QString::fromLatin1(search);
        }
    }
    void pickGivesWhatTheLedgerGives()
    {
        QFETCH(QString, filter);
        QFETCH(QString, search);
        MoneyBooks books;
        // "i-same" and "e-rent" share 07:30 and both match "RENT", one by description and the
        // other by category, so that search also tests the order of a tie. "i-old" is from the day
        // before and appears only in the week.
        books.income = {anIncome(QStringLiteral("i-sale"), "2025-03-05T08:30:00.000", 10000, IncomeRecord::categorySales,
                                 QStringLiteral("Counter sale — Cash")),
                        anIncome(QStringLiteral("i-same"), "2025-03-05T07:30:00.000", 700, QStringLiteral("Tips"),
                                 QStringLiteral("Rent share")),
                        anIncome(QStringLiteral("i-old"), "2025-03-04T09:00:00.000", 3000,
                                 IncomeRecord::categoryTrainingFees, QStringLiteral("Fees"))};
        books.expenses = {anExpense(QStringLiteral("e-float"), "2025-03-05T07:00:00.000", 50000,
                                    ExpenseRecord::categoryPosFloat),
                          anExpense(QStringLiteral("e-rent"), "2025-03-05T07:30:00.000", 20000, QStringLiteral("Rent"))};
        for (const char *period : {"today", "week"}) {
            const QString key = QString::fromLatin1(period);
            const QList<accounts::LedgerEntry> expected = accounts::ledger(books.income, books.expenses, key, filter, search);
            // The index is made from the whole period, with no filter or search, because pick()
            // can only choose from what is in it.
            const accounts::LedgerIndex index =
                accounts::ledgerIndex(accounts::ledger(books.income, books.expenses, key, QStringLiteral("all"), {}));
            QStringList picked, wanted;
            // pick() returns positions in index.all, not entries, so they are valid only for the
            // index they were picked from.
            for (const int i : accounts::pick(index, filter, search))
                picked << index.all.at(i).id;
            for (const accounts::LedgerEntry &entry : expected)
                wanted << entry.id;
            QCOMPARE(picked, wanted);
        }
    }

    // The two formats differ in more than the plus. signedNaira takes its sign from the amount
    // before rounding, so −0.2 keeps a minus before ₦0, while nairaWithMinus drops the minus once
    // nothing is left to show. Both round to whole naira: 99.5 becomes 100 and −1234.6 becomes
    // −1,235.
    void signedAmounts_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("signedText");
        QTest::addColumn<QString>("withMinus");
        QTest::newRow("zero") << 0.0 << "+₦0" << "₦0";
        QTest::newRow("loss rounds") << -1234.6 << "\u2212₦1,235" << "\u2212₦1,235";
        QTest::newRow("profit") << 99.5 << "+₦100" << "₦100";
        QTest::newRow("loss rounding to nothing") << -0.2 << "\u2212₦0" << "₦0";
    }
    void signedAmounts()
    {
        QFETCH(double, amount);
        QTEST(accounts::signedNaira(amount), "signedText");
        QTEST(accounts::nairaWithMinus(amount), "withMinus");
    }

    // What the void question says matches what the void does to the card.
    void ledgerVoidWording_data()
    {
        QTest::addColumn<bool>("income");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("says");
        QTest::newRow("sales income") << true << "Sales" << "Total Sales, Profit from Sales and Net Profit do not change";
        QTest::newRow("commission income") << true << "POS Commission" << "POS Commission Earned and Net Profit do not change";
        QTest::newRow("debt payment") << true << "Credit Received" << "the figures above do not change";
        QTest::newRow("refused payment") << true << "Refused Payment" << "counts in none of the figures above";
        QTest::newRow("other income") << true << "Training Fees" << "no longer counts in Other Income";
        QTest::newRow("float") << false << "POS Float" << "never counted as a cost";
        // Voiding a cost puts its amount back into the profit, so the text quotes the entry's own
        // 2000.
        QTest::newRow("rent") << false << "Rent" << "Net Profit rises by ₦2,000";
    }
    void ledgerVoidWording()
    {
        QFETCH(bool, income);
        QFETCH(QString, category);
        QFETCH(QString, says);
        // Everything but the category and the side is the same in each row, so the wording can
        // depend only on those two.
        const accounts::LedgerEntry entry{QStringLiteral("x"), QStringLiteral("Item"), category, at(kRulesNow), 2000,
                                          income};
        const QString message = accounts::voidMessage(entry);
        QVERIFY2(message.startsWith(QStringLiteral("This marks \"Item\" as voided.")), qPrintable(message));
        QVERIFY2(message.contains(says), qPrintable(message));
        QVERIFY(!message.contains(QStringLiteral("excluded from totals")));
    }

    void suppliersFormAndSearch()
    {
        const DateTime now = at(kRulesNow);
        try {
            supplierform::supplierOf(std::nullopt, {QStringLiteral("   ")}, QStringLiteral("biz"), now);
            QFAIL("a blank name was accepted");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("Enter supplier name"));
        }
        // The name is trimmed, and an optional field left blank or holding only a space is stored
        // as no value rather than as empty text.
        const Supplier added = supplierform::supplierOf(std::nullopt, {QStringLiteral(" Kano Foodstuff "), QStringLiteral(" "),
                                                                       QString(), QString(), QString()},
                                                        QStringLiteral("biz"), now);
        QCOMPARE(added.name, QStringLiteral("Kano Foodstuff"));
        QVERIFY(!added.contact && !added.phone && !added.items && !added.note && !added.lastOrder);
        QCOMPARE(added.createdAt, now);
        QVERIFY(!added.id.isEmpty());
        QCOMPARE(supplierform::savedMessage(added, false), QStringLiteral("Kano Foodstuff added"));

        // Gives the supplier an older createdAt and a lastOrder that the form does not show, so
        // the edit below can prove that both survive it.
        Supplier stored = added;
        stored.phone = QStringLiteral("0803");
        stored.contact = QStringLiteral("Musa");
        stored.items = QStringLiteral("Rice, beans");
        stored.lastOrder = at("2025-02-01T10:00:00.000");
        stored.createdAt = at("2025-01-01T10:00:00.000");
        supplierform::Fields fields = supplierform::fieldsOf(stored);
        QCOMPARE(fields.phone, QStringLiteral("0803"));
        // Clearing a field in an edit removes the stored value; it does not mean "leave it as it
        // was".
        fields.phone.clear();
        // The id, createdAt and lastOrder come from the stored supplier. Passing now must not
        // reset the creation date.
        const Supplier edited = supplierform::supplierOf(stored, fields, QStringLiteral("biz"), now);
        QCOMPARE(edited.id, stored.id);
        QCOMPARE(edited.createdAt, stored.createdAt);
        QCOMPARE(edited.lastOrder, stored.lastOrder);
        QVERIFY(!edited.phone);
        QCOMPARE(supplierform::savedMessage(edited, true), QStringLiteral("Kano Foodstuff updated"));
        QCOMPARE(accounts::contactLine(edited).value_or(QString()), QStringLiteral("Musa · "));

        Supplier other = added;
        other.name = QStringLiteral("Dangote Depot");
        // The search ignores case and looks beyond the name: "BEANS" is found in the items and
        // "musa" in the contact. An empty search keeps the whole list.
        QCOMPARE(accounts::matchingSuppliers({edited, other}, QStringLiteral("BEANS")).size(), 1);
        QCOMPARE(accounts::matchingSuppliers({edited, other}, QStringLiteral("musa")).first().id, edited.id);
        QCOMPARE(accounts::matchingSuppliers({edited, other}, QStringLiteral("nobody")).size(), 0);
        QCOMPARE(accounts::matchingSuppliers({edited, other}, QString()).size(), 2);
    }

    // The one road: a new expense for the business at the location the
    // computer works as (none for all locations), refused before anything
    // is stored; a correction keeps what an edit does not own.
    void recorderRecordsAndCorrects_data()
    {
        QTest::addColumn<std::optional<QString>>("location");
        QTest::newRow("all locations") << std::optional<QString>();
        QTest::newRow("a branch") << std::optional<QString>(QStringLiteral("loc-shop"));
    }
    void recorderRecordsAndCorrects()
    {
        QFETCH(std::optional<QString>, location);
        StoreFixture f;
        ExpenseRecorder recorder(*f.db);
        ExpenseSetting setting;
        Business business;
        business.id = f.bizId;
        setting.business = business;
        setting.user = userWith(UserRole::owner, {});
        setting.effectiveLocationId = location;
        // Three refusals in turn: no category, an amount of 0.5, which is above zero but still too
        // small, and a setting without business or user. The check after them shows that none left
        // a row behind.
        QVERIFY_THROWS_EXCEPTION(AppError, recorder.record({QStringLiteral("x"), QString(), 100}, setting));
        QVERIFY_THROWS_EXCEPTION(AppError, recorder.record({QStringLiteral("x"), QStringLiteral("Rent"), 0.5}, setting));
        QVERIFY_THROWS_EXCEPTION(AppError, recorder.record({QStringLiteral("x"), QStringLiteral("Rent"), 100},
                                                           ExpenseSetting{}));
        QVERIFY(!f.db->hasExpenses(f.bizId));

        std::optional<bool> told;
        // The callback writes to a local variable by reference, so the background work has to
        // finish before this function ends. Waiting first also makes it certain that "told" is
        // filled when it is compared.
        const ExpenseRecord saved = recorder.record({QStringLiteral("Shop rent"), QStringLiteral("Rent"), 2500.4},
                                                    setting, [&told](bool reached) { told = reached; });
        QCOMPARE(saved.date, at(kRulesNow));
        QCOMPARE(saved.createdAt, saved.date);
        QCOMPARE(saved.locationId, location);
        QVERIFY(f.waitForBackground());
        QCOMPARE(told, std::optional<bool>(true));
        const QList<ExpenseRecord> stored = f.db->getAllExpenses(f.bizId);
        QCOMPARE(stored.size(), 1);
        // The recorder stores the amount with its fraction: 2500.4 is not rounded to the whole
        // naira the texts show.
        QCOMPARE(stored.first().amount, 2500.4);
        QCOMPARE(stored.first().locationId, location);

        // The clock moves on a day before the correction. Without this, an update that wrongly
        // stamped the current time would give the same date and go unnoticed.
        fixClock(at("2025-03-06T10:00:00.000"));
        const ExpenseRecord corrected = recorder.update(saved, {QStringLiteral("Rent, March"), QStringLiteral("Rent"), 3000},
                                                        setting);
        QCOMPARE(corrected.date, saved.date);
        // Read back with no wait in between, so the correction must already be in the store when
        // update() returns.
        const ExpenseRecord again = f.db->getAllExpenses(f.bizId).first();
        QCOMPARE(again.amount, 3000.0);
        QCOMPARE(again.description, QStringLiteral("Rent, March"));
        QCOMPARE(again.date, saved.date);
        QCOMPARE(again.createdAt, saved.createdAt);
        QCOMPARE(again.locationId, location);
    }
};

// Supplies a main() with a QCoreApplication, so the tests need no display. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestAccountsRules)
#include "tst_accounts_rules.moc"
