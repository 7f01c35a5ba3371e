/*
 * Fills the fake service's finance collections with demo expenses, other income and suppliers.
 * Small rows of plain values pass through one lambda that makes them JSON records, so expenses and
 * income have the same fields. The shop's own expenses have to be in the service beforehand,
 * because the branch is read from the first of them. All dates are reckoned from a single reading
 * of the clock.
 */
#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QString>

#include <algorithm>

namespace {

const QString kDemoExpensesPath = QStringLiteral("/api/finance/expenses/");
const QString kDemoIncomePath = QStringLiteral("/api/finance/income/");

struct DemoMoney
{
    // Goes behind "demo-acc-" to form the record's id. Expenses and income share that prefix, so
    // an id should not be used in both tables.
    const char *id;
    int daysAgo;
    int hour;
    const char *category;
    // Read as UTF-8, since the payroll text holds a long dash; the id is read as Latin-1 and has
    // to stay plain ASCII.
    const char *description;
    double amount;
};

} // namespace

// The month's running costs under the built-in heads (and one booked by a
// paid payslip, one float moved into the agent desk), money that came in
// besides sales, and two suppliers, so that the expense book, the accounts
// view and its ledger have something to show in every period.
void seedDemoAccounts(FakeService &service, const QString &ownerId)
{
    (void)ownerId;
    const DateTime now = nowLocal();
    // The shop's branch, as the shop's own expenses carry it.
    QJsonValue locationId;
    // With no shop expenses yet, the branch stays null in the records below. If the first expense
    // has no "location" key, the value is undefined and the records are built without that key.
    const QList<QJsonObject> shopExpenses = service.collection(kDemoExpensesPath);
    if (!shopExpenses.isEmpty())
        locationId = shopExpenses.first().value(QStringLiteral("location"));

    const auto money = [&](const DemoMoney &m) {
        // The hour is handed over as seconds: 9 becomes 32400.
        const QString at = demoTime(now, m.daysAgo, qint64(m.hour) * 3600).toIso();
        return QJsonObject{{QStringLiteral("id"), QStringLiteral("demo-acc-%1").arg(QLatin1String(m.id))},
                           {QStringLiteral("description"), QString::fromUtf8(m.description)},
                           {QStringLiteral("category"), QString::fromUtf8(m.category)},
                           {QStringLiteral("amount"), m.amount},
                           {QStringLiteral("date"), at},
                           {QStringLiteral("location"), locationId},
                           {QStringLiteral("voided"), false},
                           {QStringLiteral("created_at"), at}};
    };
    // Within the month so far whatever the day: today, yesterday and the
    // days before, at most as far back as the 1st.
    const int monthDays = now.date().day() - 1;
    // On the 5th monthDays is 4, so back(20) gives 4, which is the 1st, while back(2) stays 2. On
    // the 1st every row falls on the current day.
    const auto back = [monthDays](int days) { return std::min(days, monthDays); };
    // Rows with a plain 0 are today's and need no limit.
    const DemoMoney expenses[] = {
        {"rent", back(20), 9, "Rent", "Monthly shop rent", 150000},
        {"power", back(9), 10, "Electricity", "NEPA/PHCN prepaid units", 25000},
        {"fuel", 0, 8, "Fuel", "Generator fuel, 20 litres", 17000},
        {"transport", back(2), 14, "Transport", "Market run to Balogun", 4500},
        {"bags", back(4), 11, "Packaging", "Nylon bags, 2 bundles", 6000},
        {"float", 0, 7, "POS Float", "Cash loaded for POS", 50000},
        {"payroll", back(6), 17, "Payroll", "Payroll — Chinedu Okafor", 45000},
    };
    for (const DemoMoney &m : expenses)
        service.addToCollection(kDemoExpensesPath, money(m));
    const DemoMoney income[] = {
        {"delivery", 0, 13, "Delivery Fees", "Delivery to Lekki customer", 3500},
        {"scrap", back(5), 16, "Other", "Sold empty cartons", 2000},
    };
    for (const DemoMoney &m : income)
        service.addToCollection(kDemoIncomePath, money(m));

    const QString created = now.addDays(-40).toIso();
    // The second supplier has null for contact, note and last order, so that views also meet a
    // supplier with only the basics. These dates are not held within the month as the expenses
    // are.
    service.setCollection(QStringLiteral("/api/finance/suppliers/"),
                          {QJsonObject{{QStringLiteral("id"), QStringLiteral("demo-acc-supplier-1")},
                                       {QStringLiteral("name"), QStringLiteral("Kano Foodstuff Dealers")},
                                       {QStringLiteral("contact"), QStringLiteral("Alhaji Kelu")},
                                       {QStringLiteral("phone"), QStringLiteral("08034567890")},
                                       {QStringLiteral("items"), QStringLiteral("Indomie, Sugar, Semovita")},
                                       {QStringLiteral("note"), QStringLiteral("Min order ₦50,000")},
                                       {QStringLiteral("last_order"), now.addDays(-3).toIso()},
                                       {QStringLiteral("created_at"), created}},
                           QJsonObject{{QStringLiteral("id"), QStringLiteral("demo-acc-supplier-2")},
                                       {QStringLiteral("name"), QStringLiteral("Lagos Drinks Depot")},
                                       {QStringLiteral("contact"), QJsonValue()},
                                       {QStringLiteral("phone"), QStringLiteral("08098765432")},
                                       {QStringLiteral("items"), QStringLiteral("Coca-Cola, Eva Water, Hollandia")},
                                       {QStringLiteral("note"), QJsonValue()},
                                       {QStringLiteral("last_order"), QJsonValue()},
                                       {QStringLiteral("created_at"), created}}});
}
