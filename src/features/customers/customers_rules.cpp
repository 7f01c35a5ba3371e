/*
 * Holds the decisions and wordings behind the customer, message, promotion, debt and invoice views
 * as plain functions: records or service replies go in, and filtered lists, sums, labels or
 * notices come out. Nothing here touches a widget or writes to the store; the message checks
 * refuse by throwing AppError. The single SMS and the campaign share smsrules::undelivered(), so
 * both judge by the same rule whether a message really went out. For debts, debtors() picks and
 * orders the list and aging() then counts it by grade().
 */
#include "features/customers/customers_rules.h"
#include "shared/utils/number_text.h"

#include "features/customers/customers_style.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/sale.h"
#include "shared/models/server_records.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <algorithm>

namespace customerlist {

// The name is matched without regard to case, the phone exactly as typed, and either one is
// enough. A customer without a phone can still be found by name.
bool passes(const Customer &customer, const QString &search, const QString &filter)
{
    const bool found = search.isEmpty() || customer.name.toLower().contains(search.toLower())
                       || customer.phone.value_or(QString()).contains(search);
    if (!found)
        return false;
    // The filter's label in lower case must equal the stored type, so a new label has to be
    // spelled like its type.
    return filter == filterAll || customer.customerType == filter.toLower();
}

QList<Customer> visible(const QList<Customer> &customers, const QString &search, const QString &filter)
{
    QList<Customer> out;
    for (const Customer &customer : customers) {
        if (passes(customer, search, filter))
            out.append(customer);
    }
    return out;
}

// One wholesale customer is enough to show the filter; with none, or an empty list, it would have
// nothing to separate.
bool showsTypeFilter(const QList<Customer> &customers)
{
    return std::any_of(customers.begin(), customers.end(),
                       [](const Customer &c) { return c.customerType == Customer::typeWholesale; });
}

QString badgeLetter(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

} // namespace customerlist

namespace customerhistory {

namespace {

// A row carries its time only as text such as timeAgo() gives, which cannot be sorted, so the real
// time travels beside it until the order is settled.
struct Timed
{
    DateTime at;
    Row row;
};

} // namespace

// Merges sales and payments into one list, the newest first. The keys carry a prefix, so a sale
// and a payment with the same id stay apart. A sale's amount is marked with a minus sign and a
// payment's with a plus.
QList<Row> rows(const QList<Sale> &sales, const QList<CustomerPayment> &payments)
{
    QList<Timed> all;
    for (const Sale &sale : sales) {
        Row row;
        row.key = QStringLiteral("sale:") + sale.id;
        row.icon = sale.type == PaymentMode::credit ? QStringLiteral("📋")
                   : sale.type == PaymentMode::split ? QStringLiteral("➗")
                                                     : QStringLiteral("🧾");
        row.title = paymentTypeLabel(sale.type) + QStringLiteral(" sale — ") + sale.ref;
        row.sub = timeAgo(sale.createdAt);
        row.amount = QStringLiteral("\u2212") + formatNaira(sale.total);
        all.append({sale.createdAt, row});
    }
    for (const CustomerPayment &payment : payments) {
        Row row;
        row.key = QStringLiteral("payment:") + payment.id;
        row.icon = QStringLiteral("💰");
        row.title = QStringLiteral("Payment received (") + paymentTypeLabel(payment.mode) + QStringLiteral(")");
        row.sub = timeAgo(payment.createdAt);
        row.amount = QStringLiteral("+") + formatNaira(payment.amount);
        row.payment = true;
        all.append({payment.createdAt, row});
    }
    // Stable, so entries of the same moment keep the order they were added in: a sale stands
    // before the payment made with it.
    std::stable_sort(all.begin(), all.end(), [](const Timed &a, const Timed &b) { return b.at < a.at; });
    QList<Row> out;
    out.reserve(all.size());
    for (const Timed &t : all)
        out.append(t.row);
    return out;
}

// Finds the sum and the newest sale in one pass, so the sales may come in any order. Two sales of
// 2,000 and 3,500 give a total of 5,500 and a count of 2. No sales give no insights at all, rather
// than a row of zeros.
std::optional<Insights> insights(const QList<Sale> &sales)
{
    if (sales.isEmpty())
        return std::nullopt;
    double spent = 0;
    const Sale *newest = nullptr;
    for (const Sale &sale : sales) {
        spent += sale.total;
        if (!newest || newest->createdAt < sale.createdAt)
            newest = &sale;
    }
    return Insights{formatNaira(spent), QString::number(sales.size()),
                    newest ? timeAgo(newest->createdAt) : QStringLiteral("—")};
}

} // namespace customerhistory

namespace smsrules {

QString greeting(const QString &name)
{
    return QStringLiteral("Hi ") + name + QStringLiteral(", ");
}

// The phone is checked before the text, so a customer without one gets that reason even when the
// message is empty too. Callers rely on it: once this returns, the phone holds a value. What they
// send is the trimmed text.
QString checkedMessage(const std::optional<QString> &phone, const QString &message)
{
    if (!phone || phone->isEmpty())
        throw AppError(noPhone);
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty())
        throw AppError(QStringLiteral("Enter a message."));
    return trimmed;
}

namespace {

QString valueText(const QJsonValue &value)
{
    // Format 'f' with no decimals writes a number as plain digits, without a fraction or an
    // exponent. Other values go through their own text, and a missing one comes out empty.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    return value.toVariant().toString();
}

} // namespace

// An empty reply means that usage was not read, and gives no line. With 12 used, a quota of 50 and
// 38 remaining it reads "12 of 50 free SMS used this month".
std::optional<QString> usageLine(const QJsonObject &usage)
{
    if (usage.isEmpty())
        return std::nullopt;
    QString line = valueText(usage.value(QLatin1String("used"))) + QStringLiteral(" of ")
                   + valueText(usage.value(QLatin1String("quota"))) + QStringLiteral(" free SMS used this month");
    const QJsonValue remaining = usage.value(QLatin1String("remaining"));
    // A remaining count that is missing or null is treated like zero: the user is told of the
    // extra cost rather than left to assume there are free sends.
    if (remaining.isUndefined() || remaining.isNull() || remaining.toDouble() == 0)
        line += QStringLiteral(" — extra sends cost more");
    return line;
}

// Only an explicit false counts for "delivered". A reply without that field is not a stub on that
// ground, as a missing value does not equal false.
bool isStubProvider(const QJsonObject &reply)
{
    return reply.value(QLatin1String("provider")).toString() == QLatin1String("stub")
           || reply.value(QLatin1String("delivered")) == QJsonValue(false);
}

// What a reply says of its own delivery wins over what the usage said.
bool undelivered(const QJsonObject &reply, bool stubKnown)
{
    // One of the two fields is enough to let the reply decide, even against a usage that named a
    // stub. With neither, the earlier knowledge stands.
    if (reply.contains(QLatin1String("provider")) || reply.contains(QLatin1String("delivered")))
        return isStubProvider(reply);
    return stubKnown;
}

// The order decides the wording. A blocked send is looked at first, or one not marked as sent
// would be told to try again, which cannot help against a quota. A send that was accepted but not
// delivered comes before the success. Missing fields read as false, so an empty reply is a
// failure.
Notice sendOutcome(const QJsonObject &reply, bool stubKnown)
{
    if (reply.value(QLatin1String("blocked")).toBool())
        return {QStringLiteral("Monthly SMS quota used up (") + valueText(reply.value(QLatin1String("quota")))
                    + QStringLiteral("/month) — nothing was sent. Contact us to raise it."),
                Notice::Kind::error};
    if (!reply.value(QLatin1String("sent")).toBool())
        return {QStringLiteral("Could not send SMS. Try again."), Notice::Kind::error};
    if (undelivered(reply, stubKnown))
        return {QStringLiteral("Not delivered: SMS isn't connected yet, so the message did not go out."),
                Notice::Kind::info};
    return {QStringLiteral("SMS sent!"), Notice::Kind::success};
}

} // namespace smsrules

namespace promorules {

const QList<Segment> &segments()
{
    static const QList<Segment> list{{QStringLiteral("All customers"), Campaign::segmentAll},
                                     {QStringLiteral("Bought an item"), Campaign::segmentItem},
                                     {QStringLiteral("Gone quiet"), Campaign::segmentInactive}};
    return list;
}

// The way back from a shown label to its key. A label not in segments() gives the segment of all
// customers.
QString keyOf(const QString &label)
{
    for (const Segment &segment : segments()) {
        if (segment.label == label)
            return segment.key;
    }
    return Campaign::segmentAll;
}

// The names written here are the ones historyLabel() reads back from a campaign, so both must
// change together. The segment of all customers needs no parameters.
QJsonObject params(const QString &segmentKey, const QString &itemName, const QString &daysText)
{
    if (segmentKey == Campaign::segmentItem)
        return {{QStringLiteral("item_name"), itemName.trimmed()}};
    if (segmentKey == Campaign::segmentInactive) {
        bool ok = false;
        const int days = daysText.trimmed().toInt(&ok);
        // Text that is not a whole number, an empty field included, falls back to 30 days; " 45 "
        // is trimmed and gives 45.
        return {{QStringLiteral("days"), ok ? days : 30}};
    }
    return {};
}

QString checkedMessage(const QString &message, const QString &segmentKey, const QString &itemName)
{
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty())
        throw AppError(QStringLiteral("Write a message first."));
    // The item name matters for the item segment alone; under another segment a blank one is no
    // reason to refuse.
    if (segmentKey == Campaign::segmentItem && itemName.trimmed().isEmpty())
        throw AppError(QStringLiteral("Enter the item name."));
    return trimmed;
}

namespace {

// The days are stored as a number and the item name as text, so both kinds are read: 30 gives "30"
// without decimals, and a missing key gives an empty text.
QString paramText(const QJsonObject &params, const char *key)
{
    const QJsonValue value = params.value(QLatin1String(key));
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0);
    return value.toString();
}

// JSON numbers are read as doubles, hence the conversion. A count the reply leaves out is 0, which
// sendOutcome() takes as none.
qint64 count(const QJsonObject &reply, const char *key)
{
    return qint64(reply.value(QLatin1String(key)).toDouble());
}

} // namespace

QString historyLabel(const Campaign &campaign)
{
    if (campaign.segment == Campaign::segmentItem)
        return QStringLiteral("Bought \"") + paramText(campaign.segmentParams, "item_name") + QStringLiteral("\"");
    if (campaign.segment == Campaign::segmentInactive)
        return QStringLiteral("Quiet ") + paramText(campaign.segmentParams, "days") + QStringLiteral("+ days");
    return QStringLiteral("All opted-in");
}

QString sentLabel(const Campaign &campaign, bool stubKnown)
{
    // With a stub known nothing went out, so the campaign's own sent count is passed over and 0 is
    // shown.
    if (stubKnown)
        return QStringLiteral("0/%1 sent (SMS not connected)").arg(campaign.recipientCount);
    return QStringLiteral("%1/%2 sent").arg(campaign.sentCount).arg(campaign.recipientCount);
}

QString previewLabel(qint64 count)
{
    return QString::number(count) + QStringLiteral(" will receive this — click Send Campaign below");
}

// The first case that fits wins. With 10 recipients, 7 sent, 2 failed and 1 blocked the notice is
// "Sent to 7 of 10 — 2 failed to send. Check your SMS setup." and the blocked one is not
// mentioned. Failures come before the quota, and an undelivered campaign before both the quota and
// the success.
Notice sendOutcome(const QJsonObject &reply, bool stubKnown)
{
    const qint64 recipients = count(reply, "recipient_count");
    const qint64 sent = count(reply, "sent_count");
    const qint64 blocked = count(reply, "blocked_count");
    const qint64 failed = count(reply, "failed_count");
    const QString ofAll = QStringLiteral("Sent to %1 of %2").arg(sent).arg(recipients);
    if (recipients == 0)
        return {QStringLiteral("No opted-in customers match this yet — nothing sent."), Notice::Kind::info};
    if (failed >= 1)
        return {ofAll + QStringLiteral(" — %1 failed to send. Check your SMS setup.").arg(failed), Notice::Kind::error};
    if (smsrules::undelivered(reply, stubKnown))
        return {QStringLiteral("Not delivered: SMS isn't connected yet, so none of the %1 messages went out.")
                    .arg(recipients),
                Notice::Kind::info};
    if (blocked >= 1)
        return {ofAll + QStringLiteral(" — the rest hit your monthly SMS quota."), Notice::Kind::info};
    // The second mark takes the plural: 1 gives "customer", any other count "customers".
    return {QStringLiteral("Sent to %1 customer%2!").arg(sent).arg(sent == 1 ? QString() : QStringLiteral("s")),
            Notice::Kind::success};
}

} // namespace promorules

namespace debtorrules {

Grade grade(const Customer &customer)
{
    // The worse grade is asked first, so a customer who meets both conditions is critical.
    if (customer.isCritical())
        return Grade::critical;
    if (customer.isWarning())
        return Grade::warning;
    return Grade::fresh;
}

QString emoji(Grade grade)
{
    switch (grade) {
    case Grade::critical:
        return QStringLiteral("🔴");
    case Grade::warning:
        return QStringLiteral("🟡");
    // Fresh leaves the switch for the return below it. Without a default case the compiler can
    // point out a grade added later and forgotten here.
    case Grade::fresh:
        break;
    }
    return QStringLiteral("🟢");
}

// Keeps those who owe more than zero, the longest open first. A debt without a day count sorts as
// 0 days: 3, none and 40 come out as 40, 3, none. Equal counts keep the order they came in.
QList<Customer> debtors(const QList<Customer> &customers)
{
    QList<Customer> out;
    for (const Customer &customer : customers) {
        if (customer.totalOwed > 0)
            out.append(customer);
    }
    std::stable_sort(out.begin(), out.end(), [](const Customer &a, const Customer &b) {
        return a.daysSince().value_or(0) > b.daysSince().value_or(0);
    });
    return out;
}

// Expects the result of debtors(): each entry is added to the total and counted under one grade,
// with no look at whether it owes anything.
Aging aging(const QList<Customer> &debtors)
{
    Aging out;
    for (const Customer &customer : debtors) {
        out.total += customer.totalOwed;
        switch (grade(customer)) {
        case Grade::critical:
            ++out.critical;
            break;
        case Grade::warning:
            ++out.warning;
            break;
        case Grade::fresh:
            ++out.fresh;
            break;
        }
    }
    return out;
}

QString daysText(const Customer &customer)
{
    return emoji(grade(customer)) + QStringLiteral(" ") + countedNoun(customer.daysSince().value_or(0), QStringLiteral("day"));
}

// Without a business the sentence still reads whole: "you owe us" takes the place of the name. The
// amount is the customer's full balance, not that of one invoice.
QString reminder(const Customer &customer, const std::optional<Business> &business)
{
    return QStringLiteral("Hello ") + customer.name + QStringLiteral(", you owe ")
           + (business ? business->name : QStringLiteral("us")) + QStringLiteral(" ") + formatNaira(customer.totalOwed)
           + QStringLiteral(". Please make payment at your earliest convenience. Thank you!");
}

} // namespace debtorrules

namespace invoicerules {

const QList<std::pair<QString, QString>> &filters()
{
    static const QList<std::pair<QString, QString>> list{{QStringLiteral("All"), filterAll},
                                                         {QStringLiteral("Unpaid"), Invoice::statusUnpaid},
                                                         {QStringLiteral("Partial"), Invoice::statusPartial},
                                                         {QStringLiteral("Paid"), Invoice::statusPaid}};
    return list;
}

QList<RecordRef<Invoice>> visible(const QList<Invoice> &invoices, const QString &filter)
{
    return records::refsWhere(invoices, [&filter](const Invoice &invoice) {
        // A voided invoice is dropped before the filter is looked at, so it does not appear under
        // "All" either.
        return invoice.status != Invoice::statusVoided && (filter == filterAll || invoice.status == filter);
    });
}

// Only unpaid and partly paid invoices count, each with what is left on it. One unpaid at 5,000,
// one partial with 1,500 left and one paid give 6,500 outstanding and 2 open.
Summary summary(const QList<Invoice> &invoices)
{
    Summary out;
    for (const Invoice &invoice : invoices) {
        if (invoice.status == Invoice::statusUnpaid || invoice.status == Invoice::statusPartial) {
            out.outstanding += invoice.balance();
            ++out.open;
        }
    }
    return out;
}

Badge badge(const QString &status)
{
    if (status == Invoice::statusPaid)
        return {QStringLiteral("Paid"), theme::success, customersStyle::paidFill};
    if (status == Invoice::statusPartial)
        return {QStringLiteral("Partially Paid"), customersStyle::partialText, customersStyle::partialFill};
    // Any status but paid and partial ends here, so a new status would be shown as unpaid until it
    // gets a case of its own.
    return {QStringLiteral("Unpaid"), theme::error, customersStyle::unpaidFill};
}

// An invoice without a reference shows a dash, so the date keeps its place after the separator.
QString refLine(const Invoice &invoice)
{
    return (invoice.ref.isEmpty() ? QStringLiteral("—") : invoice.ref) + QStringLiteral(" · ")
           + formatDate(invoice.createdAt);
}

} // namespace invoicerules
