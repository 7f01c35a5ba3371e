/*
 * Builds a short history for the agent desk by replaying a fixed table of transactions through the
 * application's own float rule. Each row becomes one transaction and one matching income record
 * for its commission, and the float left by one row is the float the next one starts from. Once
 * the records are in, the desk's rates, opening count and accounts are written into the business
 * settings by saving the service's state, changing it and loading it back.
 */
#include "support/demo_records.h"

#include "support/fake_service.h"

#include "shared/models/pos_transaction.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace {

struct DemoAgentTxn
{
    // Also the key that groups the rows into days. Rows of a day must stand together and in order
    // of time, because the float starts afresh whenever this value changes.
    int daysAgo;
    int hour;
    const char *type;
    double amount;
    double commission;
    // The text fields may be empty but not null, as the code looks at their first character to
    // tell whether they are set.
    const char *subType; // network or biller, or empty
    const char *account;
    const char *via;     // transfers only
};

// Two past days of the desk and a little of today. The float before and
// after follow the float rule from each day's opening float.
const DemoAgentTxn kAgentTxns[] = {
    {2, 9, "transfer", 20000, 300, "", "Moniepoint", "bank"},
    {2, 11, "withdrawal", 15000, 100, "", "Cash Float", ""},
    {2, 13, "airtime", 2000, 50, "MTN", "Cash Float", ""},
    {2, 16, "bills", 12500, 150, "DSTV", "Moniepoint", ""},
    {1, 10, "withdrawal", 30000, 100, "", "Cash Float", ""},
    {1, 12, "transfer", 8000, 120, "", "Opay", "cash"},
    {1, 14, "card_transfer", 50000, 750, "", "Moniepoint", ""},
    {1, 15, "atm", 10000, 100, "", "Cash Float", ""},
    {0, 9, "transfer", 5000, 75, "", "Moniepoint", "bank"},
    {0, 10, "airtime", 1000, 50, "Glo", "Cash Float", ""},
};

} // namespace

void seedDemoAgentDesk(FakeService &service, const QString &ownerId)
{
    const DateTime now = nowLocal();
    const QString locationId = QStringLiteral("demo-location-1");
    // Used both as the start of each replayed day and as the counted float in the settings, so the
    // two agree.
    const double openingFloat = 150000;

    QList<QJsonObject> transactions;
    int n = 0;
    double floatNow = openingFloat;
    // No row has a negative day, so the first row always sets the opening float.
    int day = -1;
    for (const DemoAgentTxn &d : kAgentTxns) {
        if (d.daysAgo != day) {
            day = d.daysAgo;
            floatNow = openingFloat;
        }
        const QString id = generateId();
        // Every transaction is put at 17 minutes past its hour: 9 gives 33420 seconds, or 09:17.
        const QString at = demoTime(now, d.daysAgo, qint64(d.hour) * 3600 + 17 * 60).toIso();
        const QString type = QString::fromUtf8(d.type);
        // An empty text becomes "no value" for the float rule, not an empty string.
        const std::optional<QString> via = *d.via ? std::optional<QString>(QString::fromUtf8(d.via)) : std::nullopt;
        const double after = POSTransaction::applyFloatRule(type, d.amount, d.commission, via, floatNow);
        // float_before reads floatNow, so floatNow may only move on to the new value after this
        // record is built. The counter is raised before use, which makes the first reference
        // QV70001001AGT.
        QJsonObject txn{{QStringLiteral("id"), id},
                        {QStringLiteral("location"), locationId},
                        {QStringLiteral("ref"), QStringLiteral("QV%1AGT").arg(70001000 + ++n)},
                        {QStringLiteral("type"), type},
                        {QStringLiteral("amount"), d.amount},
                        {QStringLiteral("commission"), d.commission},
                        {QStringLiteral("float_before"), floatNow},
                        {QStringLiteral("float_after"), after},
                        {QStringLiteral("staff"), ownerId},
                        {QStringLiteral("staff_name"), QStringLiteral("Demo Owner")},
                        {QStringLiteral("account_name"), QString::fromUtf8(d.account)},
                        {QStringLiteral("voided"), false},
                        {QStringLiteral("created_at"), at}};
        QString description = QStringLiteral("POS ") + POSTransaction::typeLabel(type);
        // The income text ends in the network or biller, as in "(MTN)", or else in "commission".
        // The transaction gets the sub_type key only in the first case.
        if (*d.subType) {
            txn.insert(QStringLiteral("sub_type"), QString::fromUtf8(d.subType));
            description += QStringLiteral(" (") + QString::fromUtf8(d.subType) + QStringLiteral(")");
        } else {
            description += QStringLiteral(" commission");
        }
        if (*d.via)
            txn.insert(QStringLiteral("commission_via"), QString::fromUtf8(d.via));
        transactions.append(txn);
        floatNow = after;

        // The commission is booked as income under the transaction's linked id.
        service.addToCollection(QStringLiteral("/api/finance/income/"),
                                {{QStringLiteral("id"), deriveRelatedId(id)},
                                 {QStringLiteral("description"), description},
                                 {QStringLiteral("category"), QStringLiteral("POS Commission")},
                                 {QStringLiteral("amount"), d.commission},
                                 {QStringLiteral("date"), at},
                                 {QStringLiteral("location"), locationId},
                                 {QStringLiteral("voided"), false},
                                 {QStringLiteral("created_at"), at}});
    }
    // The transactions are set as one list, while the income records are added one by one beside
    // those that other demo data put there.
    service.setCollection(QStringLiteral("/api/pos/"), transactions);

    // The desk's rates and float accounts live in the business settings. The
    // agent days and the network and biller names stay on each computer, so
    // a restored computer starts with no day open and the starting names.
    QJsonObject state = service.saveState();
    // This is a copy: changes reach the service only once it is put back into the state and the
    // state is loaded. Settings not named below keep their values.
    QJsonObject settings = state.value(QStringLiteral("settings")).toObject();
    // The rates match the commissions in the table: 1.5 percent of 20000 is 300, and a withdrawal
    // of 15000 costs the flat 100. Change both together.
    settings.insert(QStringLiteral("pos_commission"), 1.5);
    settings.insert(QStringLiteral("flat_withdrawal"), 100);
    settings.insert(QStringLiteral("flat_airtime"), 50);
    settings.insert(QStringLiteral("flat_bills"), 150);
    settings.insert(QStringLiteral("flat_atm"), 100);
    // Today's opening count, before today's first transaction: the float on
    // hand is that count moved by today's transactions.
    settings.insert(QStringLiteral("current_float"), openingFloat);
    // The count is set at 08:00, ahead of today's first row at 09:17.
    settings.insert(QStringLiteral("float_counted_at"), demoTime(now, 0, 8 * 3600).toIso());
    // These are the account names used in the table; a new name there belongs here too.
    settings.insert(QStringLiteral("accounts"),
                    QJsonArray{QStringLiteral("Cash Float"), QStringLiteral("Moniepoint"), QStringLiteral("Opay")});
    state.insert(QStringLiteral("settings"), settings);
    service.loadState(state);
}
