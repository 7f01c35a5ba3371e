/*
 * Checks the readers, writers and small calculations of Customer, Invoice, CustomerPayment and
 * Debtor. Mostly a minimal base row is altered by changedRow, read by fromJson and written by
 * toJson, and one column of the result is compared; bad rows must throw ReadError. Round trips
 * build a record in code and pin its exact columns. The debt ageing tests depend on the clock:
 * they fix it, set debtSince against it and then ask for days and flags, and cleanup releases it
 * afterwards.
 */
#include "shared/models/customer.h"
#include "shared/models/json_read.h"

#include "support/record_rows.h"

#include <QTest>

namespace {

// Holds only the four required keys, so an unchanged row shows the defaults of the other columns.
const QJsonObject customerRow{
    {"id", "cus-1"},
    {"name", "Mama Nkechi"},
    {"created_at", "2025-03-05T09:07:00.000"},
    {"updated_at", "2025-03-06T10:00:00.000"},
};

// An invoice needs no customer or name. updated_at is here but optional: once it is removed, the
// reader falls back on the creation time.
const QJsonObject invoiceRow{
    {"id", "inv-1"},
    {"created_at", "2025-03-05T09:07:00.000"},
    {"updated_at", "2025-03-06T10:00:00.000"},
};

// Payments have no updated_at column, so created_at is the one time in this row.
const QJsonObject paymentRow{
    {"id", "pay-1"},
    {"created_at", "2025-03-05T09:07:00.000"},
};

// A debtor needs the same four keys as a customer; the payments list may be missing.
const QJsonObject debtorRow{
    {"id", "debt-1"},
    {"name", "Baba Tunde"},
    {"created_at", "2025-03-05T09:07:00.000"},
    {"updated_at", "2025-03-06T10:00:00.000"},
};

// 24 * 3600 * 1,000,000 microseconds. One day is already about forty times what a 32-bit int
// holds, so the constant is 64 bits wide, and products such as 365 * usecsPerDay are then computed
// in 64 bits too.
constexpr qint64 usecsPerDay = 86'400'000'000LL;

} // namespace

// Qt Test pairs a table slot x_data with the slot x and runs x once per row, so a rename has to
// cover both.
class TestCustomers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function and each table row, so ageing has to fix the clock anew for
    // every row and later tests do not see its fixed time.
    void cleanup() { setClockForTesting(nullptr); }

    // ---- Customer ----------------------------------------------------------

    void customerReader_data()
    {
        // QFETCH in customerReader finds these columns by name and type. set and removed alter the
        // base row; field names the written column to compare with expected.
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        const QStringList keep;
        QTest::newRow("biz default") << none << keep << "biz_id" << QJsonValue("");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b2");
        QTest::newRow("biz_id before bizId")
            << QJsonObject{{"biz_id", "b1"}, {"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b1");
        // Null does not count as a value: the reader goes on to bizId as if biz_id were missing.
        QTest::newRow("null biz_id falls to bizId")
            << QJsonObject{{"biz_id", QJsonValue::Null}, {"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b2");
        // The key must be written even without a phone: value() returns Undefined for a missing
        // key, and that is not equal to Null.
        QTest::newRow("phone absent is null") << none << keep << "phone" << QJsonValue(QJsonValue::Null);
        QTest::newRow("email kept") << QJsonObject{{"email", "a@b.ng"}} << keep << "email" << QJsonValue("a@b.ng");
        QTest::newRow("type default") << none << keep << "customer_type" << QJsonValue("retail");
        QTest::newRow("customerType")
            << QJsonObject{{"customerType", "wholesale"}} << keep << "customer_type" << QJsonValue("wholesale");
        QTest::newRow("customer_type before customerType")
            << QJsonObject{{"customer_type", "retail"}, {"customerType", "wholesale"}} << keep << "customer_type"
            << QJsonValue("retail");
        QTest::newRow("owed default") << none << keep << "total_owed" << QJsonValue(0);
        QTest::newRow("totalOwed") << QJsonObject{{"totalOwed", 2500.5}} << keep << "total_owed" << QJsonValue(2500.5);
        QTest::newRow("debt_since absent is null") << none << keep << "debt_since" << QJsonValue(QJsonValue::Null);
        QTest::newRow("debtSince")
            << QJsonObject{{"debtSince", "2025-02-01T08:00:00"}} << keep << "debt_since"
            << QJsonValue("2025-02-01T08:00:00.000");
        // The base row's created_at must go, or it would win over createdAt.
        QTest::newRow("createdAt")
            << QJsonObject{{"createdAt", "2025-01-02T03:04:05"}} << QStringList{"created_at"} << "created_at"
            << QJsonValue("2025-01-02T03:04:05.000");
        // A date without a time becomes midnight, written with milliseconds.
        QTest::newRow("updatedAt date alone")
            << QJsonObject{{"updatedAt", "2025-01-02"}} << QStringList{"updated_at"} << "updated_at"
            << QJsonValue("2025-01-02T00:00:00.000");

        // Consent is the number 1 or the boolean true; text never counts.
        QTest::newRow("consent missing") << none << keep << "marketing_consent" << QJsonValue(0);
        QTest::newRow("consent 1") << QJsonObject{{"marketing_consent", 1}} << keep << "marketing_consent" << QJsonValue(1);
        QTest::newRow("consent true")
            << QJsonObject{{"marketing_consent", true}} << keep << "marketing_consent" << QJsonValue(1);
        QTest::newRow("consent 0") << QJsonObject{{"marketing_consent", 0}} << keep << "marketing_consent" << QJsonValue(0);
        // Text is not refused here, it just reads as no consent, even when it looks like a yes.
        QTest::newRow("consent text 1")
            << QJsonObject{{"marketing_consent", "1"}} << keep << "marketing_consent" << QJsonValue(0);
        QTest::newRow("consent text 0")
            << QJsonObject{{"marketing_consent", "0"}} << keep << "marketing_consent" << QJsonValue(0);
        QTest::newRow("consent false")
            << QJsonObject{{"marketing_consent", false}} << keep << "marketing_consent" << QJsonValue(0);
        // biz_id, customer_type and total_owed have a camelCase fallback; consent has none, so a 1
        // under marketingConsent leaves it off.
        QTest::newRow("consent camelCase is not read")
            << QJsonObject{{"marketingConsent", 1}} << keep << "marketing_consent" << QJsonValue(0);
    }
    void customerReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = Customer::fromJson(changedRow(customerRow, set, removed)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    void customerReaderRefuses_data()
    {
        // Optional columns may be missing but may not hold the wrong kind of value: a numeric
        // phone or an amount given as text is refused, not converted.
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("null name") << QJsonObject{{"name", QJsonValue::Null}} << QStringList();
        QTest::newRow("name as number") << QJsonObject{{"name", 7}} << QStringList();
        QTest::newRow("phone as number") << QJsonObject{{"phone", 8031234567.0}} << QStringList();
        QTest::newRow("owed as text") << QJsonObject{{"total_owed", "2500"}} << QStringList();
        // debt_since may be absent, but a text that is no time is an error and does not quietly
        // become null.
        QTest::newRow("unreadable debt_since") << QJsonObject{{"debt_since", "last month"}} << QStringList();
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("no updated_at") << QJsonObject() << QStringList{"updated_at"};
    }
    void customerReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Customer::fromJson(changedRow(customerRow, set, removed)));
    }

    void customerRoundTrip()
    {
        // email is left unset, so this one record covers both filled and empty optional columns.
        Customer c;
        c.id = "cus-9";
        c.bizId = "biz-1";
        c.name = "Chidi Okafor";
        c.phone = "08031234567";
        c.note = "Pays on Fridays";
        c.customerType = Customer::typeWholesale;
        c.marketingConsent = true;
        c.totalOwed = 12500.75;
        // 250 microseconds past the second, which needs six fraction digits in the row. A writer
        // limited to milliseconds would give .000, and the check of debtSince further down would
        // fail.
        c.debtSince = at("2025-02-10T14:00:00.000250");
        c.createdAt = at("2025-01-05T09:00:00");
        c.updatedAt = at("2025-02-10T14:00:00.000250");

        // QJsonObject returns its keys in alphabetical order, so the expected list is sorted too.
        // An extra column fails the comparison just as a missing one does.
        const QJsonObject row = c.toJson();
        // The columns of the customers table except synced.
        QCOMPARE(row.keys(), (QStringList{"biz_id", "created_at", "customer_type", "debt_since", "email", "id",
                                          "marketing_consent", "name", "note", "phone", "total_owed", "updated_at"}));
        QCOMPARE(row.value("email"), QJsonValue(QJsonValue::Null));
        QCOMPARE(row.value("debt_since"), QJsonValue("2025-02-10T14:00:00.000250"));

        const Customer back = Customer::fromJson(row);
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.debtSince, c.debtSince);
        QVERIFY(!back.email.has_value());
    }

    void ageing_data()
    {
        // elapsedUsecs is how long before the fixed now the debt began. A days value of -1 means
        // that daysSince must give no value at all; the row with a future start expects 0, not a
        // negative count.
        QTest::addColumn<double>("owed");
        QTest::addColumn<bool>("hasDebtSince");
        QTest::addColumn<qint64>("elapsedUsecs");
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("critical");

        const qint64 sec = 1'000'000;
        QTest::newRow("fresh debt") << 500.0 << true << qint64(0) << 0 << false << false;
        QTest::newRow("29 days") << 500.0 << true << 29 * usecsPerDay << 29 << false << false;
        // Days are rounded down: 29 days, 23:59:59 is still 29, so there is no warning yet. One
        // second more reaches 30 and the warning.
        QTest::newRow("one second short of 30 days") << 500.0 << true << 30 * usecsPerDay - sec << 29 << false << false;
        QTest::newRow("exactly 30 days") << 500.0 << true << 30 * usecsPerDay << 30 << true << false;
        QTest::newRow("59 days and change") << 500.0 << true << 60 * usecsPerDay - 1 << 59 << true << false;
        // The two flags exclude each other: at 60 days critical takes over and warning goes back
        // to false. Warning therefore covers 30 to 59 and not everything from 30 up.
        QTest::newRow("exactly 60 days") << 500.0 << true << 60 * usecsPerDay << 60 << false << true;
        QTest::newRow("a year") << 500.0 << true << 365 * usecsPerDay << 365 << false << true;
        // A recorded start with nothing owed gives a day count but no flag.
        QTest::newRow("owes nothing, 45 days") << 0.0 << true << 45 * usecsPerDay << 45 << false << false;
        QTest::newRow("owes nothing, 90 days") << 0.0 << true << 90 * usecsPerDay << 90 << false << false;
        // An amount owed without a start has no age, so neither flag is raised.
        QTest::newRow("owes, no start") << 500.0 << false << qint64(0) << -1 << false << false;
        // A start a little in the future (another machine's clock) is 0 days.
        QTest::newRow("start in the future") << 500.0 << true << -3600 * sec << 0 << false << false;
    }
    void ageing()
    {
        QFETCH(double, owed);
        QFETCH(bool, hasDebtSince);
        QFETCH(qint64, elapsedUsecs);
        QFETCH(int, days);
        QFETCH(bool, warning);
        QFETCH(bool, critical);

        const DateTime now = at("2025-06-15T12:00:00");
        // daysSince measures against this clock, so it must stand at the same instant that
        // debtSince is counted back from. With a running clock the row one microsecond short of 60
        // days would not hold.
        fixClock(now);
        Customer c;
        c.totalOwed = owed;
        // Without a start debtSince stays unset. A negative elapsed value moves the start forward:
        // -3600 seconds puts it at 13:00, an hour after now.
        if (hasDebtSince)
            c.debtSince = now.addUsecs(-elapsedUsecs);

        QCOMPARE(c.daysSince().has_value(), days >= 0);
        // The optional may only be dereferenced when it holds a value, so the row with -1 skips
        // this comparison.
        if (days >= 0)
            QCOMPARE(*c.daysSince(), qint64(days));
        QCOMPARE(c.isWarning(), warning);
        QCOMPARE(c.isCritical(), critical);
    }

    void daysAreWholePeriodsNotCalendarDates()
    {
        // Start and now lie on different dates but only 15 hours apart, so the first count is 0.
        // Moving the start back to 08:59:59 makes it 24 hours and 1 second, and the count becomes
        // 1. Subtracting calendar dates would give 1 both times.
        fixClock(at("2025-06-15T09:00:00"));
        Customer c;
        c.totalOwed = 1000;
        c.debtSince = at("2025-06-14T18:00:00");
        QCOMPARE(c.daysSince(), std::optional<qint64>(0));
        c.debtSince = at("2025-06-14T08:59:59");
        QCOMPARE(c.daysSince(), std::optional<qint64>(1));
    }

    // ---- Invoice -----------------------------------------------------------

    void invoiceReader_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        const QStringList keep;
        QTest::newRow("customer default") << none << keep << "customer_id" << QJsonValue("");
        // The customer id is looked for in customer_id, then customerId, then customer, and the
        // first that is not null is used. The rows below show this with cus-1, cus-2 and cus-3.
        QTest::newRow("customer under customer")
            << QJsonObject{{"customer", "cus-3"}} << keep << "customer_id" << QJsonValue("cus-3");
        QTest::newRow("customerId before customer")
            << QJsonObject{{"customerId", "cus-2"}, {"customer", "cus-3"}} << keep << "customer_id" << QJsonValue("cus-2");
        QTest::newRow("customer_id first")
            << QJsonObject{{"customer_id", "cus-1"}, {"customerId", "cus-2"}, {"customer", "cus-3"}} << keep
            << "customer_id" << QJsonValue("cus-1");
        QTest::newRow("null customer_id falls through")
            << QJsonObject{{"customer_id", QJsonValue::Null}, {"customer", "cus-3"}} << keep << "customer_id"
            << QJsonValue("cus-3");
        QTest::newRow("customerName")
            << QJsonObject{{"customerName", "Ada"}} << keep << "customer_name" << QJsonValue("Ada");
        QTest::newRow("name default") << none << keep << "customer_name" << QJsonValue("");
        // An invoice without a sale has a null sale_id, while a missing customer id or ref turns
        // into an empty text.
        QTest::newRow("sale absent is null") << none << keep << "sale_id" << QJsonValue(QJsonValue::Null);
        QTest::newRow("saleId") << QJsonObject{{"saleId", "s-1"}} << keep << "sale_id" << QJsonValue("s-1");
        QTest::newRow("ref default") << none << keep << "ref" << QJsonValue("");
        QTest::newRow("total default") << none << keep << "total" << QJsonValue(0);
        QTest::newRow("amountPaid") << QJsonObject{{"amountPaid", 300}} << keep << "amount_paid" << QJsonValue(300);
        QTest::newRow("status default") << none << keep << "status" << QJsonValue("unpaid");
        QTest::newRow("status kept") << QJsonObject{{"status", "partial"}} << keep << "status" << QJsonValue("partial");
        QTest::newRow("bizId") << QJsonObject{{"bizId", "b2"}} << keep << "biz_id" << QJsonValue("b2");

        // Without a change time the creation time stands in.
        QTest::newRow("no updated_at takes created_at")
            << none << QStringList{"updated_at"} << "updated_at" << QJsonValue("2025-03-05T09:07:00.000");
        // The fallback takes the creation time in either spelling, so createdAt serves both
        // columns here.
        QTest::newRow("no updated_at takes createdAt")
            << QJsonObject{{"createdAt", "2025-01-01T07:00:00"}} << QStringList{"updated_at", "created_at"}
            << "updated_at" << QJsonValue("2025-01-01T07:00:00.000");
        // A camelCase updatedAt still comes before the fallback: April is kept and the March
        // creation time is not used.
        QTest::newRow("updatedAt before created_at")
            << QJsonObject{{"updatedAt", "2025-04-01T07:00:00"}} << QStringList{"updated_at"} << "updated_at"
            << QJsonValue("2025-04-01T07:00:00.000");
        QTest::newRow("null updated_at takes created_at")
            << QJsonObject{{"updated_at", QJsonValue::Null}} << keep << "updated_at"
            << QJsonValue("2025-03-05T09:07:00.000");
    }
    void invoiceReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = Invoice::fromJson(changedRow(invoiceRow, set, removed)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    void invoiceReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no times at all") << QJsonObject() << QStringList{"created_at", "updated_at"};
        // The fallback works one way. updated_at is still in the row, but it does not stand in for
        // a missing created_at.
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        QTest::newRow("total as text") << QJsonObject{{"total", "1000"}} << QStringList();
        QTest::newRow("customer as number") << QJsonObject{{"customer", 12}} << QStringList();
        // Only a missing or null updated_at falls back on created_at; one that cannot be read is
        // an error, so a damaged time is not covered up.
        QTest::newRow("unreadable updated_at") << QJsonObject{{"updated_at", "soon"}} << QStringList();
    }
    void invoiceReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Invoice::fromJson(changedRow(invoiceRow, set, removed)));
    }

    void invoiceRoundTrip()
    {
        Invoice i;
        i.id = "inv-7";
        i.bizId = "biz-1";
        i.customerId = "cus-1";
        i.customerName = "Mama Nkechi";
        i.saleId = "sale-1";
        i.ref = "QV12345678ABC";
        i.total = 15000;
        i.amountPaid = 5000;
        i.status = Invoice::statusPartial;
        i.createdAt = at("2025-03-05T09:07:00");
        // Later than createdAt, so a reader that wrongly took the creation time instead would be
        // caught by the last check.
        i.updatedAt = at("2025-03-07T16:45:12.345");

        const QJsonObject row = i.toJson();
        QCOMPARE(row.keys(), (QStringList{"amount_paid", "biz_id", "created_at", "customer_id", "customer_name", "id",
                                          "ref", "sale_id", "status", "total", "updated_at"}));
        const Invoice back = Invoice::fromJson(row);
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.updatedAt, i.updatedAt);
    }

    void invoiceBalance_data()
    {
        // The balance is total minus paid, but not below 0: 10000 - 2500.5 leaves 7499.5, while
        // 10000 - 12000 would be -2000 and gives 0.
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("balance");
        QTest::newRow("unpaid") << 10000.0 << 0.0 << 10000.0;
        QTest::newRow("partial") << 10000.0 << 2500.5 << 7499.5;
        QTest::newRow("paid") << 10000.0 << 10000.0 << 0.0;
        QTest::newRow("overpaid is 0") << 10000.0 << 12000.0 << 0.0;
        QTest::newRow("voided total") << 0.0 << 0.0 << 0.0;
    }
    void invoiceBalance()
    {
        QFETCH(double, total);
        QFETCH(double, paid);
        QFETCH(double, balance);
        Invoice i;
        i.total = total;
        i.amountPaid = paid;
        QCOMPARE(i.balance(), balance);
    }

    // ---- CustomerPayment ---------------------------------------------------

    void paymentReader_data()
    {
        // No removed column is needed, since the base row lacks the optional keys. The createdAt
        // row at the end hides created_at by setting it to null instead.
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QJsonValue>("expected");

        const QJsonObject none;
        QTest::newRow("customer default") << none << "customer_id" << QJsonValue("");
        QTest::newRow("customerId") << QJsonObject{{"customerId", "cus-2"}} << "customer_id" << QJsonValue("cus-2");
        // The server's short name is read for the invoice only.
        QTest::newRow("customer short name not read")
            << QJsonObject{{"customer", "cus-3"}} << "customer_id" << QJsonValue("");
        QTest::newRow("invoice absent") << none << "invoice_id" << QJsonValue(QJsonValue::Null);
        // For the invoice id the short key is read too, in third place after invoice_id and
        // invoiceId.
        QTest::newRow("invoice short name") << QJsonObject{{"invoice", "inv-3"}} << "invoice_id" << QJsonValue("inv-3");
        QTest::newRow("invoiceId before invoice")
            << QJsonObject{{"invoiceId", "inv-2"}, {"invoice", "inv-3"}} << "invoice_id" << QJsonValue("inv-2");
        QTest::newRow("invoice_id first")
            << QJsonObject{{"invoice_id", "inv-1"}, {"invoiceId", "inv-2"}} << "invoice_id" << QJsonValue("inv-1");
        QTest::newRow("amount default") << none << "amount" << QJsonValue(0);
        // A payment without a mode counts as cash.
        QTest::newRow("mode default") << none << "mode" << QJsonValue("cash");
        QTest::newRow("mode kept") << QJsonObject{{"mode", "transfer"}} << "mode" << QJsonValue("transfer");
        QTest::newRow("staffId") << QJsonObject{{"staffId", "u-1"}} << "staff_id" << QJsonValue("u-1");
        QTest::newRow("staffName") << QJsonObject{{"staffName", "Bola"}} << "staff_name" << QJsonValue("Bola");
        QTest::newRow("note absent") << none << "note" << QJsonValue(QJsonValue::Null);
        QTest::newRow("createdAt")
            << QJsonObject{{"created_at", QJsonValue::Null}, {"createdAt", "2025-05-01T10:00:00"}} << "created_at"
            << QJsonValue("2025-05-01T10:00:00.000");
    }
    void paymentReader()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QString, field);
        QFETCH(QJsonValue, expected);
        const QJsonObject written = CustomerPayment::fromJson(changedRow(paymentRow, set)).toJson();
        QCOMPARE(written.value(field), expected);
    }

    void paymentReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no id") << QJsonObject() << QStringList{"id"};
        QTest::newRow("no created_at") << QJsonObject() << QStringList{"created_at"};
        // amount may be missing and then reads as 0, but the text 500 is refused and not parsed.
        QTest::newRow("amount as text") << QJsonObject{{"amount", "500"}} << QStringList();
        QTest::newRow("mode as number") << QJsonObject{{"mode", 1}} << QStringList();
    }
    void paymentReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, CustomerPayment::fromJson(changedRow(paymentRow, set, removed)));
    }

    void paymentRoundTrip()
    {
        // Everything is filled except note, which has to appear in the row as null and be readable
        // again.
        CustomerPayment p;
        p.id = "pay-2";
        p.customerId = "cus-1";
        p.invoiceId = "inv-1";
        p.amount = 2500;
        p.mode = "transfer";
        p.staffId = "u-1";
        p.staffName = "Bola";
        p.createdAt = at("2025-03-08T11:00:00");

        const QJsonObject row = p.toJson();
        QCOMPARE(row.keys(), (QStringList{"amount", "created_at", "customer_id", "id", "invoice_id", "mode", "note",
                                          "staff_id", "staff_name"}));
        QCOMPARE(row.value("note"), QJsonValue(QJsonValue::Null));
        QCOMPARE(CustomerPayment::fromJson(row).toJson(), row);
    }

    // ---- Debtor ------------------------------------------------------------

    void debtorReader()
    {
        // Two payments, each lacking something: the first has a date without a time, the second no
        // amount. They must read as midnight on 10 March and as an amount of 0.
        const Debtor d = Debtor::fromJson(changedRow(
            debtorRow, {{"totalOwed", 4000},
                        {"payments", QJsonArray{QJsonObject{{"amount", 1000}, {"date", "2025-03-10"}},
                                                QJsonObject{{"date", "2025-03-11T15:30:00"}}}}}));
        QCOMPARE(d.bizId, QString());
        QCOMPARE(d.totalOwed, 4000.0);
        QVERIFY(!d.phone && !d.note);
        // QCOMPARE leaves the function when it fails, so the indexing below is not reached with
        // fewer than two payments.
        QCOMPARE(d.payments.size(), 2);
        QCOMPARE(d.payments[0].amount, 1000.0);
        QCOMPARE(d.payments[0].date, at("2025-03-10T00:00:00"));
        QCOMPARE(d.payments[1].amount, 0.0);
        QCOMPARE(d.payments[1].date, at("2025-03-11T15:30:00"));

        // A debtor without the payments key gets an empty list and writes an empty array, not
        // null.
        const Debtor empty = Debtor::fromJson(debtorRow);
        QVERIFY(empty.payments.isEmpty());
        QCOMPARE(empty.toJson().value("payments"), QJsonValue(QJsonArray()));
    }

    void debtorReaderRefuses_data()
    {
        QTest::addColumn<QJsonObject>("set");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("no name") << QJsonObject() << QStringList{"name"};
        QTest::newRow("no updated_at") << QJsonObject() << QStringList{"updated_at"};
        QTest::newRow("payments as text") << QJsonObject{{"payments", "[]"}} << QStringList();
        // Each element must be an object with its own date. One bad element refuses the whole
        // debtor instead of being skipped.
        QTest::newRow("payment not a map") << QJsonObject{{"payments", QJsonArray{1000}}} << QStringList();
        QTest::newRow("payment null") << QJsonObject{{"payments", QJsonArray{QJsonValue::Null}}} << QStringList();
        // A payment may lack its amount but not its date, for which there is no default.
        QTest::newRow("payment without date")
            << QJsonObject{{"payments", QJsonArray{QJsonObject{{"amount", 1000}}}}} << QStringList();
        QTest::newRow("payment amount as text")
            << QJsonObject{{"payments", QJsonArray{QJsonObject{{"amount", "1000"}, {"date", "2025-03-10"}}}}}
            << QStringList();
    }
    void debtorReaderRefuses()
    {
        QFETCH(QJsonObject, set);
        QFETCH(QStringList, removed);
        QVERIFY_THROWS_EXCEPTION(ReadError, Debtor::fromJson(changedRow(debtorRow, set, removed)));
    }

    void debtorRoundTrip()
    {
        Debtor d;
        d.id = "debt-2";
        d.bizId = "biz-1";
        d.name = "Baba Tunde";
        d.phone = "08055555555";
        d.totalOwed = 3000;
        // Each pair is an amount and a time. The first time ends in a single microsecond, the
        // smallest step that six fraction digits can show.
        d.payments = {{1500, at("2025-03-10T09:00:00.000001")}, {500, at("2025-03-12T18:20:00")}};
        d.createdAt = at("2025-03-01T08:00:00");
        d.updatedAt = at("2025-03-12T18:20:00");

        const QJsonObject row = d.toJson();
        QCOMPARE(row.keys(), (QStringList{"biz_id", "created_at", "id", "name", "note", "payments", "phone",
                                          "total_owed", "updated_at"}));
        const QJsonArray lines = row.value("payments").toArray();
        QCOMPARE(lines.size(), 2);
        // The whole object is compared, so a payment line may hold amount and date and nothing
        // else.
        QCOMPARE(lines[0].toObject(), (QJsonObject{{"amount", 1500}, {"date", "2025-03-10T09:00:00.000001"}}));

        const Debtor back = Debtor::fromJson(row);
        QCOMPARE(back.toJson(), row);
        QCOMPARE(back.payments[0].date, d.payments[0].date);
    }
};

// Supplies main with a QCoreApplication and no GUI, then runs the slots of the class. The moc
// include must stay, as the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestCustomers)
#include "tst_customers.moc"
