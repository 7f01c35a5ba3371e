/*
 * Gives the shop's stock of one phone model two more units that have been sold, and records what
 * followed from each sale. The units are added to the item found by name, then each gets a sale
 * and an income entry, and the second also gets a return and a refund expense. The two loops use
 * the same index and the same time formula, which is what makes a unit and its sale agree. The
 * phone item must already be in the inventory; without it nothing is written.
 */
#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace {

// Compared exactly with the item names in the inventory, so it must be spelled as the shop's
// records spell it.
const QString kPhonesName = QStringLiteral("Samsung Galaxy A15");

// The same kind and number give the same id, which is how units, sales and the return refer to
// each other: ("sale-r", 2) gives demo-sale-r-2.
QString returnsDemoId(const char *kind, int n)
{
    return QStringLiteral("demo-%1-%2").arg(QLatin1String(kind)).arg(n);
}

// Builds a unit that has been sold, whatever its status: a returned one still names its sale and
// the time it was sold, so the return can be traced back. The number n becomes part of the id that
// the sale line and the return repeat.
QJsonObject returnsDemoUnit(int n, const char *serial, const char *status, const QString &locationId,
                            const QString &saleId, const QString &created, const QString &soldAt)
{
    return {{QStringLiteral("id"), returnsDemoId("device-unit-r", n)},
            {QStringLiteral("location"), locationId},
            {QStringLiteral("serial_no"), QString::fromLatin1(serial)},
            {QStringLiteral("model_no"), QStringLiteral("SM-A155F")},
            {QStringLiteral("specs"), QJsonObject{{QStringLiteral("storage"), QStringLiteral("128GB")}}},
            {QStringLiteral("condition"), QStringLiteral("new")},
            {QStringLiteral("cost_price"), 185000},
            {QStringLiteral("selling_price"), 215000},
            {QStringLiteral("status"), QString::fromLatin1(status)},
            {QStringLiteral("sale"), saleId},
            {QStringLiteral("sold_at"), soldAt},
            {QStringLiteral("received_at"), created},
            {QStringLiteral("created_at"), created},
            {QStringLiteral("updated_at"), soldAt}};
}

} // namespace

// Two phones sold this week: one still with its customer (to refund, swap
// or exchange), one already refunded and shown in the returns log.
void seedDemoReturns(FakeService &service, const QString &ownerId)
{
    const DateTime now = nowLocal();
    // Thirty days back, so both phones were received well before they were sold.
    const QString created = now.addDays(-30).toIso();
    // Written out instead of looked up, so it has to match the id of the shop's location.
    const QString locationId = QStringLiteral("demo-location-1");

    // A working copy; the changes reach the service only through setCollection below.
    QList<QJsonObject> items = service.collection(QStringLiteral("/api/inventory/"));
    QString phoneId;
    // Taken by reference, so that the insert at the end of the loop body changes the list and not
    // a copy of the item.
    for (QJsonObject &item : items) {
        if (item.value(QStringLiteral("name")).toString() != kPhonesName)
            continue;
        phoneId = item.value(QStringLiteral("id")).toString();
        // Starts from the units the item already has, or from an empty array if it has none, so
        // the shop's other phones are kept.
        QJsonArray units = item.value(QStringLiteral("units")).toArray();
        // The sales below repeat these serial numbers in the same order; change them in both
        // places.
        const char *serials[] = {"356938035643833", "356938035643841"};
        const char *statuses[] = {"sold", "returned"};
        for (int i = 0; i < 2; ++i) {
            // The first phone was sold yesterday, 13 hours into the day, and the second two days
            // ago, 14 hours in. Counting from the start of a past day keeps both sales in the past
            // at whatever hour the demo is made.
            const QString soldAt = now.addDays(-(i + 1)).startOfDay().addSecs(qint64(13 + i) * 3600).toIso();
            units.append(returnsDemoUnit(i + 1, serials[i], statuses[i], locationId, returnsDemoId("sale-r", i + 1),
                                         created, soldAt));
        }
        // The array was read out as a copy, so it must be put back into the item.
        item.insert(QStringLiteral("units"), units);
    }
    // Leaves before the first write, so no sale or return can point at a phone that is not in
    // stock.
    if (phoneId.isEmpty())
        return;
    service.setCollection(QStringLiteral("/api/inventory/"), items);

    for (int i = 0; i < 2; ++i) {
        // The same formula as for the units, so the sale's created_at equals the unit's sold_at;
        // change both together.
        const QString at = now.addDays(-(i + 1)).startOfDay().addSecs(qint64(13 + i) * 3600).toIso();
        const QString saleId = returnsDemoId("sale-r", i + 1);
        // Appears on the sale and in the income description, S-DEMO-R1 for the first, so the two
        // can be matched by eye.
        const QString ref = QStringLiteral("S-DEMO-R%1").arg(i + 1);
        service.addToCollection(
            QStringLiteral("/api/sales/"),
            {{QStringLiteral("id"), saleId},
             {QStringLiteral("ref"), ref},
             {QStringLiteral("items"),
              QJsonArray{QJsonObject{{QStringLiteral("id"), phoneId},
                                     {QStringLiteral("name"), kPhonesName},
                                     {QStringLiteral("qty"), 1},
                                     {QStringLiteral("price"), 215000},
                                     {QStringLiteral("total"), 215000},
                                     {QStringLiteral("cost_price"), 185000},
                                     {QStringLiteral("unit_id"), returnsDemoId("device-unit-r", i + 1)},
                                     {QStringLiteral("serial_no"), i == 0 ? QStringLiteral("356938035643833")
                                                                          : QStringLiteral("356938035643841")},
                                     {QStringLiteral("model_no"), QStringLiteral("SM-A155F")}}}},
             {QStringLiteral("total"), 215000},
             {QStringLiteral("discount"), 0},
             {QStringLiteral("vat_amount"), 0},
             {QStringLiteral("type"), QStringLiteral("transfer")},
             {QStringLiteral("payments"),
              QJsonArray{QJsonObject{{QStringLiteral("mode"), QStringLiteral("transfer")}, {QStringLiteral("amount"), 215000}}}},
             {QStringLiteral("customer_name"), i == 0 ? QStringLiteral("Aisha Bello") : QStringLiteral("Tunde Adeyemi")},
             {QStringLiteral("location"), locationId},
             {QStringLiteral("location_name"), QStringLiteral("Main Shop")},
             {QStringLiteral("staff"), ownerId},
             {QStringLiteral("staff_name"), QStringLiteral("Demo Owner")},
             {QStringLiteral("voided"), false},
             {QStringLiteral("created_at"), at}});
        // Both sales bring in the full 215000, the refunded one too: the refund is booked as an
        // expense of its own and this entry is not voided.
        service.addToCollection(QStringLiteral("/api/finance/income/"),
                                {{QStringLiteral("id"), returnsDemoId("income-r", i + 1)},
                                 {QStringLiteral("description"), QStringLiteral("Sale %1").arg(ref)},
                                 {QStringLiteral("category"), QStringLiteral("Sales")},
                                 {QStringLiteral("amount"), 215000},
                                 {QStringLiteral("date"), at},
                                 {QStringLiteral("location"), locationId},
                                 {QStringLiteral("voided"), false},
                                 {QStringLiteral("created_at"), at}});
    }

    // The second phone came back with a dead battery and was refunded.
    const QString refundedAt = now.addDays(-1).startOfDay().addSecs(16 * 3600).toIso();
    // Number 2 is the unit with the status returned, and its sale. The refund comes yesterday, 16
    // hours into the day, after the sale of the day before. 200000 of the 215000 paid is given
    // back, so 15000 stays with the shop, and cost_reversed is the unit's full cost price.
    service.addToCollection(QStringLiteral("/api/inventory/returns/"),
                            {{QStringLiteral("id"), returnsDemoId("device-return", 1)},
                             {QStringLiteral("original_unit"), returnsDemoId("device-unit-r", 2)},
                             {QStringLiteral("original_sale"), returnsDemoId("sale-r", 2)},
                             {QStringLiteral("kind"), QStringLiteral("refund")},
                             {QStringLiteral("refund_amount"), 200000},
                             {QStringLiteral("cost_reversed"), 185000},
                             {QStringLiteral("reason"), QStringLiteral("Defective")},
                             {QStringLiteral("note"), QStringLiteral("Battery would not charge")},
                             {QStringLiteral("staff_id"), ownerId},
                             {QStringLiteral("staff_name"), QStringLiteral("Demo Owner")},
                             {QStringLiteral("created_at"), refundedAt}});
    // Repeats the amount and time of the return, so that the money paid out agrees with the
    // returns log.
    service.addToCollection(QStringLiteral("/api/finance/expenses/"),
                            {{QStringLiteral("id"), returnsDemoId("expense-r", 1)},
                             {QStringLiteral("description"), QStringLiteral("Refund — Samsung Galaxy A15 (Defective)")},
                             {QStringLiteral("category"), QStringLiteral("Customer Refunds")},
                             {QStringLiteral("amount"), 200000},
                             {QStringLiteral("date"), refundedAt},
                             {QStringLiteral("location"), locationId},
                             {QStringLiteral("voided"), false},
                             {QStringLiteral("created_at"), refundedAt}});
}
