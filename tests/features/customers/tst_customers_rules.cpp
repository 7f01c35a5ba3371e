/*
 * Checks the rules behind the customer screens: list filtering, purchase history, SMS and campaign
 * results, debtor ageing, invoices and payment amounts. Small builders make plain records, the
 * rule functions turn them into values or display text, and the tests compare these with exact
 * expected wording. Qt Test runs each private slot as a test and feeds it one row at a time from
 * the slot of the same name ending in _data, where there is one. The clock is pinned around every
 * run, so ages counted in days do not depend on the real date.
 */
#include "features/customers/customer_payments.h"
#include "features/customers/customers_rules.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/sale.h"
#include "shared/models/server_records.h"
#include "shared/utils/app_error.h"
#include "shared/utils/date_time.h"

#include <QTest>

namespace {

// Noon keeps whole-day offsets well away from midnight, so an hour's daylight-saving shift cannot
// push a record onto a neighbouring date.
const DateTime kNow = DateTime::fromLocal(2025, 6, 1, 12, 0);

// An omitted or empty phone leaves the field at its default instead of assigning an empty string,
// which is how a customer without a number is built.
Customer person(const QString &id, const QString &name, const QString &phone = {},
                const QString &type = Customer::typeRetail)
{
    Customer c;
    c.id = id;
    c.name = name;
    if (!phone.isEmpty())
        c.phone = phone;
    c.customerType = type;
    return c;
}

// Uses the id as the name too. The debt start is counted back from the pinned clock: 61 days open
// gives 1 April 2025. With nullopt the customer has a balance but no start date.
Customer owing(const QString &id, double owed, std::optional<int> daysOpen)
{
    Customer c = person(id, id);
    c.totalOwed = owed;
    if (daysOpen)
        c.debtSince = kNow.addDays(-*daysOpen);
    return c;
}

// Status and amounts are stored as given, with no check that they agree, so each test must pick a
// consistent set itself.
Invoice invoice(const QString &id, const QString &status, double total, double paid)
{
    Invoice i;
    i.id = id;
    i.status = status;
    i.total = total;
    i.amountPaid = paid;
    return i;
}

// Keeps the list's order, so comparing the result checks sorting as well as which customers were
// kept.
QStringList idsOf(const QList<Customer> &customers)
{
    QStringList ids;
    for (const Customer &c : customers)
        ids << c.id;
    return ids;
}

// Runs the call and returns the text of the AppError it throws. A call that is accepted gives an
// empty string, which differs from any expected message and so fails the comparison. Other
// exception types are not caught here and pass through.
QString refusal(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AppError &error) {
        return error.message();
    }
    return QString();
}

} // namespace

class TestCustomersRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so no row can inherit
    // another's clock. The lambda needs no capture because kNow has static storage.
    void init() { setClockForTesting([] { return kNow; }); }
    // Also runs when a QCOMPARE has failed and returned early from the test, so the pinned clock
    // is withdrawn either way.
    void cleanup() { setClockForTesting(nullptr); }

    // Values are streamed in the order the columns are added, and QFETCH looks them up by column
    // name and type, so a change here must be matched in the test below.
    void searchAndTypeFilter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("everyone") << "" << "All" << QStringList{"a", "b", "c"};
        QTest::newRow("name, any case") << "ADA" << "All" << QStringList{"a"};
        QTest::newRow("phone digits") << "0805" << "All" << QStringList{"b"};
        // The stored number 08051234567 contains 08051, but the search text has a space in it. No
        // match is expected, which pins that the text is not reduced to digits first.
        QTest::newRow("phone as typed, not its digits") << "0805 1" << "All" << QStringList{};
        QTest::newRow("wholesale only") << "" << "Wholesale" << QStringList{"b"};
        // Chioma matches "chi" and is retail, so she is found here and lost in the next row:
        // search and type must both hold.
        QTest::newRow("retail and a search") << "chi" << "Retail" << QStringList{"c"};
        QTest::newRow("wholesale and a search") << "chi" << "Wholesale" << QStringList{};
        QTest::newRow("no match") << "zzz" << "All" << QStringList{};
    }
    void searchAndTypeFilter()
    {
        QFETCH(QString, search);
        QFETCH(QString, filter);
        QFETCH(QStringList, ids);
        const QList<Customer> all{person("a", "Ada Obi", "08031112222"),
                                  person("b", "Bayo", "08051234567", Customer::typeWholesale),
                                  person("c", "Chioma", QString())};
        QCOMPARE(idsOf(customerlist::visible(all, search, filter)), ids);
    }

    // One retail customer alone does not bring up the type filter; adding a wholesale one does.
    // The badge is the upper-cased first letter, or a question mark for an empty name.
    void typeFilterAndBadge()
    {
        QList<Customer> all{person("a", "ada")};
        QVERIFY(!customerlist::showsTypeFilter(all));
        all.append(person("b", "Bayo", {}, Customer::typeWholesale));
        QVERIFY(customerlist::showsTypeFilter(all));
        QCOMPARE(customerlist::badgeLetter(QStringLiteral("ada")), QStringLiteral("A"));
        QCOMPARE(customerlist::badgeLetter(QString()), QStringLiteral("?"));
    }

    void historyInterleavesSalesAndPaymentsNewestFirst()
    {
        Sale credit;
        credit.id = "s1";
        credit.ref = "QV-1";
        credit.type = PaymentMode::credit;
        credit.total = 5000;
        credit.createdAt = kNow.addDays(-3);
        // Copies the credit sale, so every field that should differ has to be overwritten below.
        Sale split = credit;
        split.id = "s2";
        split.ref = "QV-2";
        split.type = PaymentMode::split;
        split.total = 1000;
        split.createdAt = kNow.addDays(-1);
        CustomerPayment paid;
        paid.id = "p1";
        paid.amount = 2000;
        paid.mode = PaymentMode::transfer;
        paid.createdAt = kNow.addDays(-2);

        // Sales go in oldest first and the payment separately, so the expected order of split (1
        // day ago), payment (2) and credit (3) can only come from sorting by createdAt.
        const auto rows = customerhistory::rows({credit, split}, {paid});
        // A failed QCOMPARE returns from the test, so this also guards the indexing that follows.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].icon, QStringLiteral("➗"));
        QCOMPARE(rows[1].title, QStringLiteral("Payment received (Transfer)"));
        QCOMPARE(rows[1].amount, QStringLiteral("+₦2,000"));
        QVERIFY(rows[1].payment);
        QCOMPARE(rows[2].icon, QStringLiteral("📋"));
        QCOMPARE(rows[2].title, QStringLiteral("Credit sale — QV-1"));
        // The sign is the typographic minus, not a hyphen; the two look alike but would not
        // compare equal.
        QCOMPARE(rows[2].amount, QStringLiteral("−₦5,000"));

        // Only sales are passed: 5000 + 1000 gives 6,000 over two purchases, and the newer sale,
        // one day old, sets the last purchase.
        const auto insights = customerhistory::insights({credit, split});
        QVERIFY(insights);
        QCOMPARE(insights->totalSpent, QStringLiteral("₦6,000"));
        QCOMPARE(insights->purchases, QStringLiteral("2"));
        QCOMPARE(insights->lastPurchase, QStringLiteral("1 day ago"));
        // Payments alone: a history without insights.
        QVERIFY(!customerhistory::insights({}));
        QCOMPARE(customerhistory::rows({}, {paid}).size(), 1);
    }

    void usageLine_data()
    {
        QTest::addColumn<QJsonObject>("usage");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("stub");
        QTest::newRow("free left") << QJsonObject{{"used", 3}, {"quota", 50}, {"remaining", 47}, {"provider", "termii"}}
                                   << "3 of 50 free SMS used this month" << false;
        QTest::newRow("none left") << QJsonObject{{"used", 50}, {"quota", 50}, {"remaining", 0}}
                                   << "50 of 50 free SMS used this month — extra sends cost more" << false;
        // Nine messages are left by subtraction, yet the extra-cost wording is expected: the line
        // depends on the "remaining" key, and a missing key reads as none left.
        QTest::newRow("no remaining key") << QJsonObject{{"used", 1}, {"quota", 10}, {"provider", "stub"}}
                                          << "1 of 10 free SMS used this month — extra sends cost more" << true;
        QTest::newRow("no reply") << QJsonObject{} << "" << false;
    }
    void usageLine()
    {
        QFETCH(QJsonObject, usage);
        QFETCH(QString, line);
        QFETCH(bool, stub);
        // A missing line becomes an empty string, so the "no reply" row can use the same text
        // column.
        QCOMPARE(smsrules::usageLine(usage).value_or(QString()), line);
        QCOMPARE(smsrules::isStubProvider(usage), stub);
    }

    void smsOutcome_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("stubKnown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        // Kinds travel as int, so the column needs no metatype for the enum; the test casts the
        // result the same way.
        const int success = int(Notice::Kind::success), error = int(Notice::Kind::error), info = int(Notice::Kind::info);
        QTest::newRow("sent") << QJsonObject{{"sent", true}, {"blocked", false}} << false << "SMS sent!" << success;
        // The 50 in the expected text comes from the reply's own quota.
        QTest::newRow("quota") << QJsonObject{{"blocked", true}, {"quota", 50}} << false
                               << "Monthly SMS quota used up (50/month) — nothing was sent. Contact us to raise it."
                               << error;
        QTest::newRow("not sent") << QJsonObject{{"sent", false}} << false << "Could not send SMS. Try again." << error;
        const QString notDelivered = "Not delivered: SMS isn't connected yet, so the message did not go out.";
        QTest::newRow("stub in the reply") << QJsonObject{{"sent", true}, {"provider", "stub"}} << false << notDelivered
                                           << info;
        QTest::newRow("not delivered") << QJsonObject{{"sent", true}, {"delivered", false}} << false << notDelivered
                                       << info;
        // What is known from the usage decides only when the reply names no provider. With
        // "termii" in the next row, the reply wins over the same flag and the message counts as
        // sent.
        QTest::newRow("stub from the usage") << QJsonObject{{"sent", true}} << true << notDelivered << info;
        QTest::newRow("the reply says delivered") << QJsonObject{{"sent", true}, {"provider", "termii"}} << true
                                                  << "SMS sent!" << success;
    }
    void smsOutcome()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, stubKnown);
        QFETCH(QString, text);
        QFETCH(int, kind);
        const Notice notice = smsrules::sendOutcome(reply, stubKnown);
        QCOMPARE(notice.text, text);
        QCOMPARE(int(notice.kind), kind);
    }

    // Each refusal has just one thing wrong, so the message shows which check fired: a missing and
    // an empty phone read the same, and a message of spaces counts as empty. An accepted message
    // comes back trimmed, losing the trailing space and newline.
    void messageChecks()
    {
        QCOMPARE(refusal([] { smsrules::checkedMessage(std::nullopt, "Hi"); }),
                 QStringLiteral("This customer has no phone number."));
        QCOMPARE(refusal([] { smsrules::checkedMessage(QString(), "Hi"); }),
                 QStringLiteral("This customer has no phone number."));
        QCOMPARE(refusal([] { smsrules::checkedMessage(QStringLiteral("0803"), "   "); }),
                 QStringLiteral("Enter a message."));
        QCOMPARE(smsrules::checkedMessage(QStringLiteral("0803"), QStringLiteral("  Hi Ada, \n")),
                 QStringLiteral("Hi Ada,"));
        QCOMPARE(smsrules::greeting(QStringLiteral("Ada")), QStringLiteral("Hi Ada, "));
    }

    void campaignParamsAndLabels()
    {
        // The extra parentheses around the object are needed: the preprocessor ignores braces and
        // would split the macro's arguments at the comma. An empty or non-numeric day count falls
        // back to 30.
        QCOMPARE(promorules::params("inactive", {}, ""), (QJsonObject{{"days", 30}}));
        QCOMPARE(promorules::params("inactive", {}, "ab"), (QJsonObject{{"days", 30}}));
        QCOMPARE(promorules::params("inactive", {}, " 45 "), (QJsonObject{{"days", 45}}));
        // Each segment takes only its own input: "item" ignores the 9, and "all" ignores both the
        // name and the days.
        QCOMPARE(promorules::params("item", " Rice ", "9"), (QJsonObject{{"item_name", "Rice"}}));
        QCOMPARE(promorules::params("all", "Rice", "9"), QJsonObject());
        QCOMPARE(promorules::keyOf("Gone quiet"), QStringLiteral("inactive"));
        QCOMPARE(refusal([] { promorules::checkedMessage("  ", "all", {}); }), QStringLiteral("Write a message first."));
        QCOMPARE(refusal([] { promorules::checkedMessage("Hi", "item", "  "); }), QStringLiteral("Enter the item name."));
        QCOMPARE(promorules::previewLabel(12), QStringLiteral("12 will receive this — click Send Campaign below"));

        Campaign c;
        c.segment = "inactive";
        c.segmentParams = {{"days", 45}};
        QCOMPARE(promorules::historyLabel(c), QStringLiteral("Quiet 45+ days"));
        c.segment = "item";
        c.segmentParams = {{"item_name", "Rice"}};
        QCOMPARE(promorules::historyLabel(c), QStringLiteral("Bought \"Rice\""));
        // Without an item name the label keeps its empty quotes, while an unknown segment such as
        // "vip" falls back to the opted-in wording.
        c.segmentParams = {};
        QCOMPARE(promorules::historyLabel(c), QStringLiteral("Bought \"\""));
        c.segment = "vip";
        QCOMPARE(promorules::historyLabel(c), QStringLiteral("All opted-in"));
    }

    void campaignOutcome_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("stubKnown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        const int success = int(Notice::Kind::success), error = int(Notice::Kind::error), info = int(Notice::Kind::info);
        // All four arguments are plain ints in the order recipients, sent, blocked, failed, so a
        // swapped pair would compile unnoticed.
        const auto counts = [](int r, int s, int b, int f) {
            return QJsonObject{{"recipient_count", r}, {"sent_count", s}, {"blocked_count", b}, {"failed_count", f}};
        };
        // The other counts are filled in on purpose: zero recipients must win over them.
        QTest::newRow("nobody") << counts(0, 2, 1, 1) << false
                                << "No opted-in customers match this yet — nothing sent." << info;
        // Both blocked (2) and failed (3) are set; failures are reported first and the quota is
        // not mentioned.
        QTest::newRow("failures before quota") << counts(10, 5, 2, 3) << false
                                               << "Sent to 5 of 10 — 3 failed to send. Check your SMS setup." << error;
        QTest::newRow("quota") << counts(10, 8, 2, 0) << false
                               << "Sent to 8 of 10 — the rest hit your monthly SMS quota." << info;
        QTest::newRow("one") << counts(1, 1, 0, 0) << false << "Sent to 1 customer!" << success;
        QTest::newRow("two") << counts(2, 2, 0, 0) << false << "Sent to 2 customers!" << success;
        QJsonObject stub = counts(2, 2, 0, 0);
        stub.insert("provider", "stub");
        const QString notDelivered = "Not delivered: SMS isn't connected yet, so none of the 2 messages went out.";
        QTest::newRow("stub in the reply") << stub << false << notDelivered << info;
        QTest::newRow("stub from the usage") << counts(2, 2, 0, 0) << true << notDelivered << info;
    }
    void campaignOutcome()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, stubKnown);
        QFETCH(QString, text);
        QFETCH(int, kind);
        const Notice notice = promorules::sendOutcome(reply, stubKnown);
        QCOMPARE(notice.text, text);
        QCOMPARE(int(notice.kind), kind);
    }

    // The rows sit on both sides of each limit: 29 is fresh, 30 starts warning, 59 is still
    // warning and 60 starts critical.
    void debtorGrades_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("grade");
        QTest::newRow("29") << 29 << "🟢 29 days" << int(debtorrules::Grade::fresh);
        QTest::newRow("30") << 30 << "🟡 30 days" << int(debtorrules::Grade::warning);
        QTest::newRow("59") << 59 << "🟡 59 days" << int(debtorrules::Grade::warning);
        QTest::newRow("60") << 60 << "🔴 60 days" << int(debtorrules::Grade::critical);
        QTest::newRow("no start") << -1 << "🟢 0 days" << int(debtorrules::Grade::fresh);
    }
    void debtorGrades()
    {
        QFETCH(int, days);
        QFETCH(QString, text);
        QFETCH(int, grade);
        // The int column cannot hold "no date", so a negative number stands for it and becomes
        // nullopt. Such a debt is expected to read as 0 days and fresh.
        const Customer c = owing("x", 100, days < 0 ? std::nullopt : std::optional<int>(days));
        QCOMPARE(int(debtorrules::grade(c)), grade);
        QCOMPARE(debtorrules::daysText(c), text);
    }

    void debtorsOldestFirstWithAging()
    {
        // "paid" has the oldest date but owes nothing, so it must drop out. "new" owes the most
        // yet has no start date, so it must come last; this shows that age, not amount, sets the
        // order.
        const QList<Customer> all{owing("paid", 0, 90), owing("new", 1000, std::nullopt), owing("old", 500, 61),
                                  owing("mid", 250, 45), owing("recent", 100, 3)};
        const QList<Customer> debtors = debtorrules::debtors(all);
        QCOMPARE(idsOf(debtors), (QStringList{"old", "mid", "recent", "new"}));
        // By the limits of 30 and 60 days, 61 is critical, 45 is warning, and 3 and the undated
        // debt are fresh. The total is 500 + 250 + 100 + 1000 = 1850.
        const debtorrules::Aging aging = debtorrules::aging(debtors);
        QCOMPARE(aging.fresh, 2);
        QCOMPARE(aging.warning, 1);
        QCOMPARE(aging.critical, 1);
        QCOMPARE(aging.total, 1850.0);
    }

    // Without a business the text says "us" in place of the name; the amount is grouped in
    // thousands either way.
    void reminderNamesTheBusinessOrUs()
    {
        Customer c = owing("x", 3300, 2);
        c.name = QStringLiteral("Chinedu");
        Business b;
        b.name = QStringLiteral("Ada Stores");
        QCOMPARE(debtorrules::reminder(c, b),
                 QStringLiteral("Hello Chinedu, you owe Ada Stores ₦3,300. Please make payment at your earliest "
                                "convenience. Thank you!"));
        QVERIFY(debtorrules::reminder(c, std::nullopt).startsWith(QStringLiteral("Hello Chinedu, you owe us ₦3,300.")));
    }

    void invoiceFiltersAndSummary()
    {
        const QList<Invoice> all{invoice("u", "unpaid", 5000, 0), invoice("p", "partial", 5000, 2000),
                                 invoice("d", "paid", 1000, 1000), invoice("v", "voided", 0, 0)};
        // The filter returns RecordRef items rather than plain records, hence the arrow access and
        // a collector of its own beside idsOf.
        const auto ids = [](const QList<RecordRef<Invoice>> &list) {
            QStringList out;
            for (const RecordRef<Invoice> &i : list)
                out << i->id;
            return out;
        };
        // "all" still leaves the voided invoice out.
        QCOMPARE(ids(invoicerules::visible(all, "all")), (QStringList{"u", "p", "d"}));
        QCOMPARE(ids(invoicerules::visible(all, "paid")), (QStringList{"d"}));
        QCOMPARE(ids(invoicerules::visible(all, "partial")), (QStringList{"p"}));
        // Outstanding is what remains unpaid: 5000 from "u" plus 5000 - 2000 from "p" gives 8000.
        // Those two are the open ones; the paid and voided invoices add nothing.
        const invoicerules::Summary summary = invoicerules::summary(all);
        QCOMPARE(summary.outstanding, 8000.0);
        QCOMPARE(summary.open, 2);
        QCOMPARE(invoicerules::badge("partial").label, QStringLiteral("Partially Paid"));
        QCOMPARE(invoicerules::badge("voided").label, QStringLiteral("Unpaid"));
        // With no reference set, a dash takes its place before the date.
        Invoice noRef = invoice("n", "unpaid", 1, 0);
        noRef.createdAt = DateTime::fromLocal(2025, 3, 5, 9, 0);
        QCOMPARE(invoicerules::refLine(noRef), QStringLiteral("— · 5 Mar 2025"));
    }

    void paymentAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount"); // 0: refused
        QTest::newRow("whole") << "2000" << 2000.0;
        QTest::newRow("one") << "1" << 1.0;
        QTest::newRow("decimal") << "1500.50" << 1500.5;
        // Together with the row for "1", this fixes the smallest accepted amount at 1.
        QTest::newRow("below 1") << "0.5" << 0.0;
        QTest::newRow("thousands comma") << "1,000" << 1000.0; // as the field groups it
        QTest::newRow("grouped decimal") << "1,300.50" << 1300.5;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("letters") << "ten" << 0.0;
        QTest::newRow("negative") << "-5" << 0.0;
        // Qt's number parsing accepts "inf" as a valid double, so a successful conversion alone is
        // not enough to accept an amount.
        QTest::newRow("infinity") << "inf" << 0.0;
    }
    void paymentAmounts()
    {
        QFETCH(QString, text);
        QFETCH(double, amount);
        // Zero can mark refusal because no accepted amount is below 1. The refusal text is the
        // same for every bad input.
        if (amount == 0)
            QCOMPARE(refusal([text] { customerpay::parseAmount(text); }), QStringLiteral("Enter amount"));
        else
            QCOMPARE(customerpay::parseAmount(text), amount);
        QCOMPARE(customerpay::receivedText(2000, "Ada"), QStringLiteral("₦2,000 from Ada!"));
        QCOMPARE(customerpay::clearedText("Ada"), QStringLiteral("Ada cleared! 🎉"));
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include must stay below the class,
// since the generated code needs its full definition.
QTEST_GUILESS_MAIN(TestCustomersRules)
#include "tst_customers_rules.moc"
