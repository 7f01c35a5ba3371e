#pragma once

// The rules of the customer screens without pixels: which customers a
// search shows, a customer's history, what a text message's or a
// campaign's reply means to the user, how debtors are graded and reminded,
// and which invoices the list shows with their summary.

#include "shared/utils/record_ref.h"

#include <QJsonObject>
#include <QList>
#include <QRgb>
#include <QString>

#include <optional>
#include <utility>

struct Business;
struct Campaign;
struct Customer;
struct CustomerPayment;
struct Invoice;
struct Sale;

// A toast to show: its text and its kind (the values of ToastType).
struct Notice
{
    enum class Kind { success, error, info };
    QString text;
    Kind kind = Kind::success;
};

namespace customerlist {

inline const QString filterAll = QStringLiteral("All");
inline const QString filterRetail = QStringLiteral("Retail");
inline const QString filterWholesale = QStringLiteral("Wholesale");

// The name lower-cased holds the search lower-cased, or the phone holds it
// as typed; then the filter ("All", "Retail", "Wholesale") lets it pass.
bool passes(const Customer &customer, const QString &search, const QString &filter);
QList<Customer> visible(const QList<Customer> &customers, const QString &search, const QString &filter);
// The filter is offered once any customer is wholesale.
bool showsTypeFilter(const QList<Customer> &customers);
// The first character of the name upper-cased, "?" for none.
QString badgeLetter(const QString &name);

} // namespace customerlist

namespace customerhistory {

struct Row
{
    QString key;
    QString icon;
    QString title;
    QString sub;    // when, as a relative time
    QString amount; // "-₦5,000" for a sale, "+₦2,000" for a payment
    bool payment = false;
};

// The customer's sales and payments together, newest first.
QList<Row> rows(const QList<Sale> &sales, const QList<CustomerPayment> &payments);

struct Insights
{
    QString totalSpent;
    QString purchases;
    QString lastPurchase;
};
// Total spent, count and last purchase of the sales; none without a sale.
std::optional<Insights> insights(const QList<Sale> &sales);

} // namespace customerhistory

namespace smsrules {

// "Hi <name>, "
QString greeting(const QString &name);
// Refuses a missing phone or an empty message (AppError with the sentence
// to show) and returns the trimmed message.
QString checkedMessage(const std::optional<QString> &phone, const QString &message);
// "3 of 50 free SMS used this month" (+ " — extra sends cost more" when
// nothing free remains); none for a reply without the counts.
std::optional<QString> usageLine(const QJsonObject &usage);
// The service has no real text-message provider: what it calls sent never
// leaves it.
bool isStubProvider(const QJsonObject &reply);
// Nothing went out: the reply says so ("provider": "stub", "delivered":
// false), or, when it says nothing of its delivery, the usage did.
bool undelivered(const QJsonObject &reply, bool stubKnown);
// What a send's reply means: blocked by the quota, sent, sent but not
// delivered (the stub provider: `stubKnown` when the usage said so), or
// not sent.
Notice sendOutcome(const QJsonObject &reply, bool stubKnown);

inline const QString stubWarning =
    QStringLiteral("⚠️ SMS isn't connected yet — this will show as sent but won't actually deliver.");
inline const QString noPhone = QStringLiteral("This customer has no phone number.");
inline const QString connectionFailure = QStringLiteral("Could not send SMS. Check your connection and try again.");

} // namespace smsrules

namespace promorules {

struct Segment
{
    QString label;
    QString key;
};
// "All customers", "Bought an item", "Gone quiet" with their keys.
const QList<Segment> &segments();
QString keyOf(const QString &label);

// The parameters sent for a segment: "item_name" (trimmed) for "item",
// "days" (the whole number typed, else 30) for "inactive", none otherwise.
QJsonObject params(const QString &segmentKey, const QString &itemName, const QString &daysText);
// Refuses an empty message or an item segment without an item (AppError);
// returns the trimmed message.
QString checkedMessage(const QString &message, const QString &segmentKey, const QString &itemName);
// The campaign's segment as the history shows it.
QString historyLabel(const Campaign &campaign);
// A past campaign's count: "5/5 sent"; with a provider that delivers
// nothing (the stub), what went out: "0/5 sent (SMS not connected)".
QString sentLabel(const Campaign &campaign, bool stubKnown);
// "12 will receive this — tap to send below"
QString previewLabel(qint64 count);
// What a campaign's reply means (see the counts); a campaign the stub
// provider "sent" is not announced as sent.
Notice sendOutcome(const QJsonObject &reply, bool stubKnown);

inline const QString stubWarning = QStringLiteral(
    "SMS isn't connected yet — campaigns will show as sent but no message actually goes out. Contact us to get "
    "texting switched on.");

} // namespace promorules

namespace debtorrules {

enum class Grade { fresh, warning, critical };

Grade grade(const Customer &customer);
// "🟢", "🟡" or "🔴".
QString emoji(Grade grade);
// Customers who owe, the oldest debt first (no start counts as 0 days).
QList<Customer> debtors(const QList<Customer> &customers);

struct Aging
{
    int fresh = 0;
    int warning = 0;
    int critical = 0;
    double total = 0;
};
Aging aging(const QList<Customer> &debtors);
// "🟡 45 days"
QString daysText(const Customer &customer);
// The WhatsApp reminder; the business is named "us" when there is none.
QString reminder(const Customer &customer, const std::optional<Business> &business);

} // namespace debtorrules

namespace invoicerules {

inline const QString filterAll = QStringLiteral("all");

// "All", "Unpaid", "Partial", "Paid" with their keys.
const QList<std::pair<QString, QString>> &filters();
// Voided invoices never; otherwise all, or those of the filter's status:
// the records of `invoices` themselves, by pointer (not copies).
QList<RecordRef<Invoice>> visible(const QList<Invoice> &invoices, const QString &filter);

struct Summary
{
    double outstanding = 0;
    int open = 0;
};
// What the unpaid and partly paid invoices still hold, whatever the filter.
Summary summary(const QList<Invoice> &invoices);

struct Badge
{
    QString label;
    QRgb colour = 0;
    QRgb fill = 0;
};
Badge badge(const QString &status);
// "QV-1 · 5 Mar 2025" ("—" for no reference).
QString refLine(const Invoice &invoice);

} // namespace invoicerules
