/*
 * Adds customers, invoices, payments, message usage and a campaign to the fake service. Three
 * lambdas build the records, and small numbers tie them together: a payment names its invoice and
 * customer by number, and an invoice names its customer. Debts, paid amounts and payments are
 * given separately and not worked out from each other here, so they have to be kept in step by
 * hand.
 */
#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/utils/date_time.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace {

// The same pattern has to hold for the demo shop's own customers, since an invoice and a payment
// below refer to customer 2, who is not added here.
QString demoCustomerId(int n)
{
    return QStringLiteral("demo-customer-%1").arg(n);
}

} // namespace

// Beside the four customers of the demo shop: a wholesale buyer, two older
// debts (one partly paid, one open for over two months and without a
// phone), the text-message usage of a service without a real provider and
// one past campaign, so that every customer screen has something to show.
void seedDemoCustomers(FakeService &service, const QString &ownerId)
{
    const DateTime now = nowLocal();
    // Earlier than the oldest debt below, which is 75 days old, so no customer owes before being
    // on record.
    const QString created = now.addDays(-120).toIso();
    const QString customers = QStringLiteral("/api/messaging/customers/");
    const auto customer = [&](int n, const QString &name, const QString &phone, const QString &type, bool consent,
                              double owed, int debtDays, const QString &note) {
        // A debtDays of 0 means no debt and gives a null debt_since; 45 gives the moment 45 days
        // before now.
        QJsonObject o{{QStringLiteral("id"), demoCustomerId(n)},
                      {QStringLiteral("name"), name},
                      {QStringLiteral("customer_type"), type},
                      {QStringLiteral("marketing_consent"), consent},
                      {QStringLiteral("total_owed"), owed},
                      {QStringLiteral("debt_since"), debtDays > 0 ? QJsonValue(now.addDays(-debtDays).toIso()) : QJsonValue()},
                      {QStringLiteral("created_at"), created},
                      {QStringLiteral("updated_at"), created}};
        // A missing phone or note leaves the key out altogether instead of sending an empty text.
        if (!phone.isEmpty())
            o.insert(QStringLiteral("phone"), phone);
        if (!note.isEmpty())
            o.insert(QStringLiteral("note"), note);
        service.addToCollection(customers, o);
    };
    // Numbering goes on from the shop's four customers, so that no id is used twice.
    customer(5, QStringLiteral("Emeka Wholesale Ventures"), QStringLiteral("0805 666 7777"), QStringLiteral("wholesale"),
             true, 0, 0, QStringLiteral("Buys drinks by the carton every Friday"));
    // Owes what invoice 2 leaves open, 20000 - 7500 = 12500, for as many days as that invoice is
    // old.
    customer(6, QStringLiteral("Bisi Adebayo"), QStringLiteral("08127778888"), QStringLiteral("retail"), true, 12500, 45,
             QString());
    // Owes the whole of invoice 3, and has neither a phone nor marketing consent.
    customer(7, QStringLiteral("Musa Ibrahim"), QString(), QStringLiteral("retail"), false, 8000, 75,
             QStringLiteral("Pays at month end"));

    const QString invoices = QStringLiteral("/api/messaging/invoices/");
    // The status follows from the amounts: nothing paid is unpaid, at least the total is paid, and
    // anything between is partial. As nothing paid is tested first, an invoice with a total of 0
    // would count as unpaid.
    const auto invoice = [&](int n, int customerN, const QString &name, const QString &ref, double total, double paid,
                             int daysAgo) {
        const QString at = now.addDays(-daysAgo).toIso();
        service.addToCollection(invoices,
                                {{QStringLiteral("id"), QStringLiteral("demo-invoice-%1").arg(n)},
                                 {QStringLiteral("customer"), demoCustomerId(customerN)},
                                 {QStringLiteral("customer_name"), name},
                                 {QStringLiteral("ref"), ref},
                                 {QStringLiteral("total"), total},
                                 {QStringLiteral("amount_paid"), paid},
                                 {QStringLiteral("status"), paid <= 0 ? QStringLiteral("unpaid")
                                                            : paid >= total ? QStringLiteral("paid")
                                                                            : QStringLiteral("partial")},
                                 {QStringLiteral("created_at"), at},
                                 {QStringLiteral("updated_at"), at}});
    };
    // 7500 of 20000 is paid, so the status is partial.
    invoice(2, 6, QStringLiteral("Bisi Adebayo"), QStringLiteral("S-DEMO-101"), 20000, 7500, 45);
    // The reference is empty here, but its key stays in the record, unlike a customer's empty
    // phone.
    invoice(3, 7, QStringLiteral("Musa Ibrahim"), QString(), 8000, 0, 75);
    // Paid in full, 4500 of 4500, so it adds nothing to what customer 2 owes.
    invoice(4, 2, QStringLiteral("Aisha Bello"), QStringLiteral("S-DEMO-102"), 4500, 4500, 20);

    // The amounts have to add up to the amount_paid given to the same invoice above.
    const auto payment = [&](int n, int customerN, int invoiceN, double amount, const QString &mode, int daysAgo) {
        service.addToCollection(QStringLiteral("/api/messaging/payments/"),
                                {{QStringLiteral("id"), QStringLiteral("demo-payment-%1").arg(n)},
                                 {QStringLiteral("customer"), demoCustomerId(customerN)},
                                 {QStringLiteral("invoice"), QStringLiteral("demo-invoice-%1").arg(invoiceN)},
                                 {QStringLiteral("amount"), amount},
                                 {QStringLiteral("mode"), mode},
                                 {QStringLiteral("staff_id"), ownerId},
                                 {QStringLiteral("staff_name"), QStringLiteral("Demo Owner")},
                                 {QStringLiteral("created_at"), now.addDays(-daysAgo).toIso()}});
    };
    // Paid 30 days ago on an invoice 45 days old; a payment should not be older than its invoice.
    payment(1, 6, 2, 7500, QStringLiteral("transfer"), 30);
    payment(2, 2, 4, 4500, QStringLiteral("cash"), 18);

    // The 3 messages used are those of the campaign below, whose 3 recipients are 3 sent, 0
    // blocked and 0 failed.
    service.setObject(QStringLiteral("/api/messaging/sms-usage/"),
                      {{QStringLiteral("used"), 3}, {QStringLiteral("quota"), 50}, {QStringLiteral("provider"), QStringLiteral("stub")}});
    service.addToCollection(QStringLiteral("/api/messaging/campaigns/"),
                            {{QStringLiteral("id"), QStringLiteral("demo-campaign-1")},
                             {QStringLiteral("message"), QStringLiteral("Fresh Peak Milk and Indomie in stock — come get yours!")},
                             {QStringLiteral("segment"), QStringLiteral("all")},
                             {QStringLiteral("segment_params"), QJsonObject{}},
                             {QStringLiteral("recipient_count"), 3},
                             {QStringLiteral("sent_count"), 3},
                             {QStringLiteral("blocked_count"), 0},
                             {QStringLiteral("failed_count"), 0},
                             {QStringLiteral("created_at"), now.addDays(-10).toIso()}});
}
