/*
 * Exercises how the store keeps customers with their credits, payments and invoices, both in the
 * local database and against a fake service. A test acts through f.db, then reads rows back,
 * mostly by raw SQL through f.sql(), and inspects what the service received through f.fake. Pushes
 * run in the background, so waitForBackground() has to come before any check on requests or on a
 * synced flag that a push sets. Requests recorded during set-up are cleared where a later count
 * must cover only the step under test. Failures come from scripted replies on the service side and
 * from triggers on the database side.
 */
#include "core/storage/device_settings.h"
#include "core/storage/sync_result.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/json_read.h"
#include "shared/models/sale.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "support/record_rows.h"
#include "support/store_fixture.h"

#include <QMap>
#include <QTest>

namespace {

// The helpers and the default arguments of the two path functions share this id, so a test that
// needs a second customer changes the id on its own copy, as with c-new and c-0.
const QString kCustomerId = QStringLiteral("c-1");

// The same text is used to script a reply, to hold an answer and to count requests, so a failure
// set up for a path and the check on its attempts cannot drift apart.
QString creditPath(const QString &customerId = kCustomerId)
{
    return QStringLiteral("/api/messaging/customers/%1/credit/").arg(customerId);
}

QString paymentPath(const QString &customerId = kCustomerId)
{
    return QStringLiteral("/api/messaging/customers/%1/payment/").arg(customerId);
}

// Email and note stay unset, which is what lets the push test check how missing values are sent.
// The fixed dates keep the request body comparable word for word.
Customer sampleCustomer(const QString &bizId, double owed = 0, std::optional<DateTime> debtSince = std::nullopt)
{
    Customer c;
    c.id = kCustomerId;
    c.bizId = bizId;
    c.name = QStringLiteral("Mama Chidi");
    c.phone = QStringLiteral("08031234567");
    c.customerType = Customer::typeWholesale;
    c.marketingConsent = true;
    c.totalOwed = owed;
    c.debtSince = debtSince;
    c.createdAt = DateTime::fromLocal(2025, 1, 10, 8, 0);
    // Equal to the creation time, so a later change of updatedAt can be told from the seeded
    // value, as the first credit's check does.
    c.updatedAt = c.createdAt;
    return c;
}

// The customer stored and pushed, with the service's record of it cleared.
void seedCustomer(StoreFixture &f, double owed = 0, std::optional<DateTime> debtSince = std::nullopt)
{
    // The balance goes straight into the row with no credit or invoice behind it. A test seeded
    // with a debt therefore still starts with 0 invoices and 0 logged credits.
    f.db->upsertCustomer(sampleCustomer(f.bizId, owed, debtSince));
    // Waiting comes before clearing: a push that landed after the clear would be counted as the
    // test's own request.
    QVERIFY(f.waitForBackground());
    f.fake.clearRequests();
}

// The invoice id set here is part of the payment record; recordCustomerPayment takes the invoice
// as a separate argument, so tests that pay an invoice pass the id in both places. The default
// time is fixed so that the created_at sent can be compared exactly.
CustomerPayment payment(const QString &id, double amount, std::optional<QString> invoiceId = std::nullopt,
                        DateTime at = DateTime::fromLocal(2025, 3, 6, 10, 0))
{
    CustomerPayment p;
    p.id = id;
    p.customerId = kCustomerId;
    p.invoiceId = invoiceId;
    p.amount = amount;
    p.mode = QStringLiteral("transfer");
    p.createdAt = at;
    return p;
}

// Reads the table itself instead of asking the store, so a check sees what was written. Column
// names serve as the JSON keys. A missing row ends the whole run, as there is no customer to hand
// back and later checks would mean nothing.
Customer storedCustomer(StoreFixture &f)
{
    const auto row = f.sql().selectOne(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {kCustomerId});
    if (!row)
        qFatal("customer row missing");
    return Customer::fromJson(*row);
}

// A credit that opens an invoice gives it its own id, so a credit id works here as well as an
// invoice id.
Invoice storedInvoice(StoreFixture &f, const QString &id)
{
    const auto row = f.sql().selectOne(QStringLiteral("SELECT * FROM invoices WHERE id = ?"), {id});
    if (!row)
        qFatal("invoice row missing");
    return Invoice::fromJson(*row);
}

// A credit sale of 700 ("sale-1", "QV1") pushed: its invoice's id.
QString creditSalePushed(StoreFixture &f)
{
    // The customer has to be seeded first: a credit for an unknown customer writes nothing, and
    // the id returned would be empty.
    f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 700, QStringLiteral("QV1"));
    // QVERIFY expands to a bare return, which does not compile in a function that returns a value,
    // so a wait that runs out is only reported here.
    if (!f.waitForBackground())
        qWarning("the credit's push did not end");
    return f.sql().scalar(QStringLiteral("SELECT id FROM invoices WHERE sale_id = 'sale-1'")).toString();
}

// The service's copy of invoice `id`; empty when it has none.
QJsonObject servedInvoice(StoreFixture &f, const QString &id)
{
    // Searches by id instead of taking the first entry, so the result does not depend on the order
    // in which the service keeps its invoices.
    for (const QJsonObject &invoice : f.fake.collection(QStringLiteral("/api/messaging/invoices/"))) {
        if (invoice.value(QStringLiteral("id")).toString() == id)
            return invoice;
    }
    return {};
}

// Checks that both copies of invoice `id` hold the same figures.
void compareWithServed(StoreFixture &f, const QString &id)
{
    const Invoice here = storedInvoice(f, id);
    const QJsonObject served = servedInvoice(f, id);
    QCOMPARE(served.value(QStringLiteral("total")).toDouble(), here.total);
    QCOMPARE(served.value(QStringLiteral("amount_paid")).toDouble(), here.amountPaid);
    // When the service has no such invoice, the empty object gives 0 for both figures, which would
    // match a voided invoice of 0 and 0. The status still differs then, empty against voided, so
    // this comparison is the one that catches it.
    QCOMPARE(served.value(QStringLiteral("status")).toString(), here.status);
}

// The table name is put into the text because SQL placeholders stand for values, not for table
// names.
int count(StoreFixture &f, const QString &table)
{
    return f.sql().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

// Makes every write of `statement` on `table` fail the way a full disk would.
void breakWrites(StoreFixture &f, const QString &table, const QString &statement)
{
    // ABORT undoes only the statement that hit the trigger and leaves earlier writes of the same
    // transaction in place. Whatever else has gone when a test looks was therefore rolled back by
    // the store. The trigger's name is built from both arguments, for example break_income_INSERT,
    // and a test that lifts the fault must drop it by that name.
    f.sql().exec(QStringLiteral("CREATE TRIGGER break_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
                   .arg(table, statement));
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after. Each test builds its own StoreFixture, so the order of the tests does
// not matter; the clock override is the one thing that outlives a test, and cleanup() takes care
// of it.
class TestStoreCustomers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test and every data row, also when a failed check made the test return
    // early, so a clock fixed by one test does not reach the next.
    void cleanup() { setClockForTesting(nullptr); }

    // The balance and the start of the debt are kept in the local row but are not part of what is
    // pushed. The service learns of those through credits and payments.
    void upsertWritesTheWholeRowAndPushesOnlyTheCustomersFields()
    {
        StoreFixture f;
        const DateTime since = DateTime::fromLocal(2025, 2, 1, 12, 0);
        f.db->upsertCustomer(sampleCustomer(f.bizId, 2500, since));
        QVERIFY(f.waitForBackground());

        const Customer stored = storedCustomer(f);
        QCOMPARE(stored.totalOwed, 2500.0);
        QCOMPARE(stored.debtSince, std::optional<DateTime>(since));
        QCOMPARE(f.value(QStringLiteral("customers"), kCustomerId, QStringLiteral("synced")).toInt(), 1);

        const auto sent = f.fake.requestsTo(QStringLiteral("/api/messaging/customers/"), "POST");
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().jsonObject();
        // Comparing the whole object also catches keys that should not be there, such as the
        // balance or the business id. The unset email and note are expected as explicit nulls,
        // which is not the same as leaving the keys out.
        QCOMPARE(body,
                 (QJsonObject{{"id", kCustomerId},
                              {"name", "Mama Chidi"},
                              {"phone", "08031234567"},
                              {"email", QJsonValue()},
                              {"note", QJsonValue()},
                              {"customer_type", "wholesale"},
                              {"marketing_consent", true},
                              {"created_at", "2025-01-10T08:00:00.000"}}));

        // An edit that keeps the balance is pending again until its push lands.
        f.fake.scriptReply(QStringLiteral("/api/messaging/customers/"), {.status = 503});
        // Starts from the row as stored, so the balance and the debt's start go back in as they
        // were and only the name differs.
        Customer edited = stored;
        edited.name = QStringLiteral("Mama Chidi Stores");
        f.db->upsertCustomer(edited);
        QVERIFY(f.waitForBackground());
        // The 503 does not undo the local edit. The new name stays, and synced at 0 is what keeps
        // it in line for a later push.
        QCOMPARE(storedCustomer(f).name, QStringLiteral("Mama Chidi Stores"));
        QCOMPARE(f.value(QStringLiteral("customers"), kCustomerId, QStringLiteral("synced")).toInt(), 0);
    }

    // Follows one balance through four movements: 0 + 5000 = 5000, + 3000 = 8000, - 9000 stops at
    // 0, + 1000 = 1000. The clock is set before each one, so the debt's start, the stamps and the
    // order by created_at are all known in advance.
    void creditsRaiseAndLowerTheBalanceWithInvoices()
    {
        StoreFixture f;
        seedCustomer(f);

        // First credit: the debt starts now, with its own invoice.
        const DateTime first = DateTime::fromLocal(2025, 3, 5, 9, 7);
        // Has to precede the credit: the credit, the customer's updatedAt, the debt's start and
        // the invoice's creation time are all taken from this clock.
        fixClock(first);
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 5000, QStringLiteral("QV12345678ABC"));
        Customer c = storedCustomer(f);
        QCOMPARE(c.totalOwed, 5000.0);
        QCOMPARE(c.debtSince, std::optional<DateTime>(first));
        QCOMPARE(c.updatedAt, first);
        auto credits = f.sql().select(QStringLiteral("SELECT * FROM customer_credits ORDER BY created_at"));
        QCOMPARE(credits.size(), 1);
        // Kept because the invoice opened by this credit carries the same id, which is how it is
        // looked up here and again after the reduction.
        const QString firstCreditId = credits.at(0).value(QStringLiteral("id")).toString();
        QCOMPARE(credits.at(0).value(QStringLiteral("amount")).toDouble(), 5000.0);
        Invoice inv = storedInvoice(f, firstCreditId);
        QCOMPARE(inv.total, 5000.0);
        QCOMPARE(inv.amountPaid, 0.0);
        QCOMPARE(inv.status, QStringLiteral("unpaid"));
        QCOMPARE(inv.customerName, QStringLiteral("Mama Chidi"));
        QCOMPARE(inv.bizId, f.bizId);
        QCOMPARE(inv.saleId, std::optional<QString>(QStringLiteral("sale-1")));
        QCOMPARE(inv.ref, QStringLiteral("QV12345678ABC"));
        QCOMPARE(inv.createdAt, first);

        // A week later: the debt keeps its start, a second invoice opens.
        fixClock(first.addDays(7));
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-2"), 3000);
        c = storedCustomer(f);
        QCOMPARE(c.totalOwed, 8000.0);
        QCOMPARE(c.debtSince, std::optional<DateTime>(first));
        // Newest comes first, so index 0 is the second sale's invoice of 3000. That holds because
        // the clock was moved a week between the two credits.
        const auto invoices = f.db->getInvoices(f.bizId);
        QCOMPARE(invoices.size(), 2);
        QCOMPARE(invoices.at(0).total, 3000.0);
        QCOMPARE(invoices.at(0).ref, QString()); // no reference given

        // Taking back more than is owed clears the debt.
        fixClock(first.addDays(8));
        // 8000 - 9000 would be -1000, so the balance stops at 0 and the debt's start is cleared
        // with it. The log keeps the -9000 that was asked for, not the 8000 that was taken off, so
        // the logged amounts need not add up to the balance.
        f.db->addCustomerCredit(kCustomerId, std::nullopt, -9000);
        c = storedCustomer(f);
        QCOMPARE(c.totalOwed, 0.0);
        QVERIFY(!c.debtSince.has_value());
        credits = f.sql().select(QStringLiteral("SELECT amount FROM customer_credits ORDER BY created_at"));
        QCOMPARE(credits.size(), 3);
        QCOMPARE(credits.at(2).value(QStringLiteral("amount")).toDouble(), -9000.0);
        QCOMPARE(count(f, QStringLiteral("invoices")), 2); // no sale: invoices untouched
        // The invoice still shows its 5000 though the customer now owes nothing. Without a sale id
        // there is no invoice to match the reduction to.
        QCOMPARE(storedInvoice(f, firstCreditId).total, 5000.0);

        // A new debt after a cleared one starts at its own time.
        fixClock(first.addDays(9));
        // The previous reduction cleared debtSince, so this credit sets it afresh to day 9 instead
        // of bringing back the first date.
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-3"), 1000);
        QCOMPARE(storedCustomer(f).debtSince, std::optional<DateTime>(first.addDays(9)));
        // Lets the pushes started by the credits end while the fixture still exists.
        QVERIFY(f.waitForBackground());
    }

    // Each row starts from an invoice of 5000. The new total is the old one plus the reduction,
    // but not below what has been paid: 5000 - 5000 = 0 rises to 2000 when 2000 was paid, and the
    // invoice counts as paid. Only when nothing is left and nothing was paid does it become
    // voided, and 5000 - 7000 ends at 0 in the same way.
    void reductionForASaleLowersItsInvoice_data()
    {
        QTest::addColumn<double>("paidBefore");
        QTest::addColumn<double>("reduction");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("status");

        QTest::newRow("paid part covers what is left") << 2000.0 << -5000.0 << 2000.0 << "paid";
        QTest::newRow("part taken back, nothing paid") << 0.0 << -1000.0 << 4000.0 << "unpaid";
        QTest::newRow("part taken back, some paid") << 500.0 << -1000.0 << 4000.0 << "partial";
        QTest::newRow("all taken back, nothing paid") << 0.0 << -5000.0 << 0.0 << "voided";
        QTest::newRow("more than the invoice taken back") << 0.0 << -7000.0 << 0.0 << "voided";
        // The 5000 already paid holds the total at 5000, so neither the figures nor the status
        // move, yet the test still expects the invoice to be pending afterwards.
        QTest::newRow("all taken back after full payment") << 5000.0 << -5000.0 << 5000.0 << "paid";
    }

    void reductionForASaleLowersItsInvoice()
    {
        QFETCH(double, paidBefore);
        QFETCH(double, reduction);
        QFETCH(double, total);
        QFETCH(QString, status);

        StoreFixture f;
        seedCustomer(f);
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 5000);
        // Taking the first is enough because this credit opened the only invoice; the reduction
        // further down must not add a second.
        const QString invoiceId = f.db->getInvoices(f.bizId).first().id;
        if (paidBefore > 0)
            f.db->recordCustomerPayment(payment(QStringLiteral("p-1"), paidBefore, invoiceId), invoiceId);
        // Lets the credit and the payment settle first, so the pending mark checked below comes
        // from the reduction and not from an earlier push still under way.
        QVERIFY(f.waitForBackground());

        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), reduction);
        const Invoice inv = storedInvoice(f, invoiceId);
        QCOMPARE(inv.total, total);
        QCOMPARE(inv.amountPaid, paidBefore);
        QCOMPARE(inv.status, status);
        // Read before waiting for the background work, so this is the mark the reduction itself
        // left and not the outcome of its push.
        QCOMPARE(f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("synced")).toInt(), 0);
        QCOMPARE(count(f, QStringLiteral("invoices")), 1); // a reduction opens no invoice
        // The balance falls by the whole reduction even where the invoice could not. With 2000
        // paid, 5000 - 2000 - 5000 is -2000 and stops at 0; with 500 paid and 1000 taken back,
        // 3500 remains.
        QCOMPARE(storedCustomer(f).totalOwed, std::max(5000.0 - paidBefore + reduction, 0.0));
        QVERIFY(f.waitForBackground());
    }

    // Voided is final for reductions: a further one is still logged as a movement, making three
    // with the credit and the first reduction, but the invoice row is left alone.
    void voidedInvoiceIsNotReducedAgain()
    {
        StoreFixture f;
        seedCustomer(f);
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 5000);
        const QString invoiceId = f.db->getInvoices(f.bizId).first().id;
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), -5000);
        QCOMPARE(storedInvoice(f, invoiceId).status, QStringLiteral("voided"));
        // Taken after the voiding. The figures alone could not show a second write, since 0
        // lowered again is still 0, so the stamp is compared as well.
        const QString updatedAt = f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("updated_at")).toString();

        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), -1000);
        const Invoice inv = storedInvoice(f, invoiceId);
        QCOMPARE(inv.total, 0.0);
        QCOMPARE(inv.status, QStringLiteral("voided"));
        QCOMPARE(inv.updatedAt.toIso(), updatedAt);
        QCOMPARE(count(f, QStringLiteral("customer_credits")), 3);
        QVERIFY(f.waitForBackground());
    }

    // A credit of 0 neither opens an invoice, which takes an amount above 0, nor reduces one. The
    // debt's start stays empty too, because the balance has not gone above 0.
    void zeroCreditLogsOnlyTheMovement()
    {
        StoreFixture f;
        seedCustomer(f);
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 0);
        QCOMPARE(count(f, QStringLiteral("customer_credits")), 1);
        QCOMPARE(count(f, QStringLiteral("invoices")), 0);
        const Customer c = storedCustomer(f);
        QCOMPARE(c.totalOwed, 0.0);
        QVERIFY(!c.debtSince.has_value());
        QVERIFY(f.waitForBackground());
    }

    // The opposite of a payment, which is kept and sent even when its customer is not stored here,
    // as paymentOfUnknownCustomerOrInvoiceIsStillKeptAndSent shows.
    void creditForUnknownCustomerWritesAndSendsNothing()
    {
        StoreFixture f;
        // Done by hand because seedCustomer, which otherwise clears the record, is not called. The
        // count at the end covers every path, not only the credit one.
        f.fake.clearRequests();
        f.db->addCustomerCredit(QStringLiteral("nobody"), QStringLiteral("sale-1"), 5000, QStringLiteral("QV1"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(count(f, QStringLiteral("customer_credits")), 0);
        QCOMPARE(count(f, QStringLiteral("invoices")), 0);
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void creditIsSentAndSettlesTheCreditAndTheCustomer_data()
    {
        QTest::addColumn<std::optional<QString>>("saleId");
        QTest::addColumn<std::optional<QString>>("saleRef");
        QTest::addColumn<double>("amount");
        // The expected keys are written in alphabetical order because QJsonObject::keys() returns
        // them sorted. Listing them all also proves that an absent sale or reference is left out
        // of the body, where a customer's missing email is sent as null.
        QTest::addColumn<QStringList>("keys");

        // The optionals are spelled out because the type streamed into a row must be exactly the
        // type of its column; a plain QString would not match.
        QTest::newRow("from a sale") << std::optional<QString>(QStringLiteral("sale-1"))
                                     << std::optional<QString>(QStringLiteral("QV1")) << 5000.0
                                     << QStringList{"amount", "id", "sale_id", "sale_ref"};
        QTest::newRow("without a sale") << std::optional<QString>() << std::optional<QString>() << 1500.5
                                        << QStringList{"amount", "id"};
        QTest::newRow("taken back for a sale, no reference")
            << std::optional<QString>(QStringLiteral("sale-1")) << std::optional<QString>() << -200.0
            << QStringList{"amount", "id", "sale_id"};
    }

    void creditIsSentAndSettlesTheCreditAndTheCustomer()
    {
        QFETCH(std::optional<QString>, saleId);
        QFETCH(std::optional<QString>, saleRef);
        QFETCH(double, amount);
        QFETCH(QStringList, keys);

        StoreFixture f;
        // Seeded with a debt so that the row of -200 has something to come off (1000 - 200 = 800),
        // and with the customer already marked as synced.
        seedCustomer(f, 1000, DateTime::fromLocal(2025, 1, 1));
        f.db->addCustomerCredit(kCustomerId, saleId, amount, saleRef);
        QVERIFY(f.waitForBackground());

        // No id is needed in the query, since this call logged the only credit in a new database.
        const QString creditId = f.sql().scalar(QStringLiteral("SELECT id FROM customer_credits")).toString();
        const auto sent = f.fake.requestsTo(creditPath(), "POST");
        QCOMPARE(sent.size(), 1);
        const QJsonObject body = sent.first().jsonObject();
        QCOMPARE(body.keys(), keys);
        QCOMPARE(body.value(QStringLiteral("id")).toString(), creditId);
        QCOMPARE(body.value(QStringLiteral("amount")).toDouble(), amount);
        if (saleId)
            QCOMPARE(body.value(QStringLiteral("sale_id")).toString(), *saleId);
        if (saleRef)
            QCOMPARE(body.value(QStringLiteral("sale_ref")).toString(), *saleRef);

        // The credit left both rows pending. Its one accepted request settles the customer as
        // well, because the service applies the amount to the balance there; no separate push of
        // the customer is needed.
        QCOMPARE(f.value(QStringLiteral("customer_credits"), creditId, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(f.value(QStringLiteral("customers"), kCustomerId, QStringLiteral("synced")).toInt(), 1);
        // The service opens the same invoice from the credit: it waits no
        // more, so what is done to it elsewhere reaches it.
        if (amount > 0)
            QCOMPARE(f.value(QStringLiteral("invoices"), creditId, QStringLiteral("synced")).toInt(), 1);
    }

    // A credit sale's invoice paid in part on another computer: the pull
    // brings the payment to the invoice here, and no more than is still
    // owed is taken for it afterwards.
    void anInvoicePaidElsewhereIsPulledHere()
    {
        StoreFixture f;
        seedCustomer(f);
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 700, QStringLiteral("QV1"));
        QVERIFY(f.waitForBackground());
        const QString invoiceId = f.sql().scalar(QStringLiteral("SELECT id FROM invoices")).toString();
        // Calls the API client directly, past the store, so the service learns of the payment
        // while the local database does not. This is how the tests play a second computer.
        waitTask(f.api->pushCustomerPayment(kCustomerId, QJsonObject{{"id", "p-elsewhere"},
                                                                      {"amount", 300.0},
                                                                      {"mode", "cash"},
                                                                      {"note", ""},
                                                                      {"invoice_id", invoiceId}}));
        // The service now holds 300 paid of 700. The pull has to bring both sides of that: the
        // balance at 400 and the invoice as partial, with the sale and reference it was opened
        // with still in place.
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QCOMPARE(storedCustomer(f).totalOwed, 400.0);
        const Invoice pulled = storedInvoice(f, invoiceId);
        QCOMPARE(pulled.amountPaid, 300.0);
        QCOMPARE(pulled.balance(), 400.0);
        QCOMPARE(pulled.status, Invoice::statusPartial);
        QCOMPARE(pulled.saleId, std::optional<QString>(QStringLiteral("sale-1")));
        QCOMPARE(pulled.ref, QStringLiteral("QV1"));

        // Stays empty when nothing is thrown, so an accepted payment fails the comparison with the
        // message below.
        QString refused;
        try {
            // 700 is the invoice's full total and would have been within bounds before the pull.
            // It is the pulled 300 that brings the limit down to 400.
            f.db->recordCustomerPayment(payment(QStringLiteral("p-here"), 700, invoiceId), invoiceId);
        } catch (const AppError &error) {
            refused = error.message();
        }
        QCOMPARE(refused, QStringLiteral("That is more than the ₦400 still owed on this invoice. Enter ₦400 or less."));
        // The id of the refused attempt can be used again because the refusal stored nothing. Had
        // it left a row, this call would count as a repeat and return false.
        QVERIFY(f.db->recordCustomerPayment(payment(QStringLiteral("p-here"), 400, invoiceId), invoiceId));
        QVERIFY(f.waitForBackground());
        // A second pull after both payments: 300 + 400 covers the 700, and the local payment must
        // not be added again when the service sends it back.
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QCOMPARE(storedInvoice(f, invoiceId).status, Invoice::statusPaid);
        QCOMPARE(f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(storedCustomer(f).totalOwed, 0.0);
    }

    // A payment goes with the time it was taken, which the service keeps;
    // one it stamps itself comes with its offset and is kept in local time
    // without a zone; the pull keeps the time the computer that took the
    // payment wrote.
    void aPaymentKeepsTheTimeItWasTakenAt()
    {
        StoreFixture f;
        seedCustomer(f);
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 700, QStringLiteral("QV1"));
        QVERIFY(f.waitForBackground());
        const QString invoiceId = f.sql().scalar(QStringLiteral("SELECT id FROM invoices")).toString();
        // Uses the default time of payment(), 10:00 on 6 March 2025, which the checks below expect
        // to find unchanged on both sides.
        QVERIFY(f.db->recordCustomerPayment(payment(QStringLiteral("p-here"), 300, invoiceId), invoiceId));
        QVERIFY(f.waitForBackground());
        // Pushed without created_at, so the service has to put its own time on it.
        waitTask(f.api->pushCustomerPayment(kCustomerId, QJsonObject{{"id", "p-elsewhere"},
                                                                      {"amount", 100.0},
                                                                      {"mode", "cash"},
                                                                      {"note", ""},
                                                                      {"invoice_id", invoiceId}}));
        // Keyed by payment id, so the checks do not depend on the order in which the service lists
        // the payments. The size of 2 also shows that the ids are distinct.
        QMap<QString, QString> stamped;
        for (const QJsonObject &p : f.fake.collection(QStringLiteral("/api/messaging/payments/")))
            stamped.insert(p.value(QStringLiteral("id")).toString(), p.value(QStringLiteral("created_at")).toString());
        QCOMPARE(stamped.size(), 2);
        // The time it was taken goes with the payment; one pushed without
        // it gets the service's own, with its offset (Lagos: UTC+1).
        QCOMPARE(stamped.value(QStringLiteral("p-here")), QStringLiteral("2025-03-06T10:00:00.000"));
        // Only the offset can be checked, since the rest of the stamp is the moment the test ran.
        QVERIFY2(stamped.value(QStringLiteral("p-elsewhere")).endsWith(QStringLiteral("+01:00")),
                 qPrintable(stamped.value(QStringLiteral("p-elsewhere"))));

        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QCOMPARE(f.value(QStringLiteral("customer_payments"), QStringLiteral("p-here"), QStringLiteral("created_at"))
                     .toString(),
                 QStringLiteral("2025-03-06T10:00:00.000"));
        const QString elsewhere =
            f.value(QStringLiteral("customer_payments"), QStringLiteral("p-elsewhere"), QStringLiteral("created_at"))
                .toString();
        // The expected text is derived from the service's stamp, as its value is not known
        // beforehand. Parsing and writing it again turns the form with an offset into the local
        // form without one.
        QCOMPARE(elsewhere, DateTime::parse(stamped.value(QStringLiteral("p-elsewhere")))->toIso());
        // Both payments count once each: 700 - 300 - 100 = 300.
        QCOMPARE(storedCustomer(f).totalOwed, 300.0);
    }

    // A credit sale and a payment of its invoice made while the service was
    // out of reach: the retry sends the credit first, so the service has
    // the invoice to pay, and both copies of it agree after a pull.
    void aCreditAndItsPaymentSentLaterAgree()
    {
        StoreFixture f;
        seedCustomer(f);
        // One refusal, for the first POST only, so the retry further down gets the service's
        // ordinary answer.
        f.fake.scriptReply(creditPath(), {.status = 503}, 1, "POST");
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 700, QStringLiteral("QV1"));
        QVERIFY(f.waitForBackground());
        const QString invoiceId = f.sql().scalar(QStringLiteral("SELECT id FROM invoices")).toString();
        // Taken locally straight away. The store does not make the user wait for the service; only
        // the push of the payment is held back.
        QVERIFY(f.db->recordCustomerPayment(payment(QStringLiteral("p-1"), 300, invoiceId), invoiceId));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("synced")).toInt(), 0);
        // The service has no invoice to pay yet: the payment waits for it.
        QCOMPARE(f.fake.requestsTo(paymentPath(), "POST").size(), 0);
        QCOMPARE(f.value(QStringLiteral("customer_payments"), QStringLiteral("p-1"), QStringLiteral("synced")).toInt(), 0);

        // One run of the queue has to send both the credit and the payment. If they went in the
        // wrong order, the service would have no invoice for the 300 and the figures below would
        // not match.
        const SyncResult retried = waitTask(f.db->retryPendingSync(f.bizId));
        QVERIFY2(retried.errors.isEmpty(), qPrintable(retried.errors.join(u'|')));
        const QList<QJsonObject> served = f.fake.collection(QStringLiteral("/api/messaging/invoices/"));
        QCOMPARE(served.size(), 1);
        QCOMPARE(served.first().value(QStringLiteral("amount_paid")).toDouble(), 300.0);
        QCOMPARE(f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("synced")).toInt(), 1);
        // The pull returns a payment this computer already holds, so the invoice must stay at 300
        // and the balance at 700 - 300 = 400, not count it twice.
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QCOMPARE(storedInvoice(f, invoiceId).amountPaid, 300.0);
        QCOMPARE(storedInvoice(f, invoiceId).status, Invoice::statusPartial);
        QCOMPARE(storedCustomer(f).totalOwed, 400.0);
    }

    // A payment, or credit taken back, on a credit sale's invoice while the
    // credit's first push is still on its way: it reaches the service only
    // after the credit (which opens the invoice there), and the invoice is
    // marked once both are there, so the pull brings later changes to it.
    // When the credit did not get through, neither goes before the retry
    // queue sends them in turn.
    void anInvoiceChangedWhileItsCreditIsOnItsWayIsSettled_data()
    {
        // Two choices cross to make four rows: what happens while the credit is in flight, and
        // whether the service takes the credit. The final figures depend on the first alone, 700
        // with 300 paid or 0 and voided, so a refused push must end in the same state as an
        // accepted one.
        QTest::addColumn<bool>("pays"); // false: the sale is voided
        QTest::addColumn<bool>("creditTaken");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("status");
        QTest::newRow("payment, credit taken") << true << true << 700.0 << 300.0 << "partial";
        QTest::newRow("payment, credit refused") << true << false << 700.0 << 300.0 << "partial";
        QTest::newRow("void, credit taken") << false << true << 0.0 << 0.0 << "voided";
        QTest::newRow("void, credit refused") << false << false << 0.0 << 0.0 << "voided";
    }
    void anInvoiceChangedWhileItsCreditIsOnItsWayIsSettled()
    {
        QFETCH(bool, pays);
        QFETCH(bool, creditTaken);
        QFETCH(double, total);
        QFETCH(double, paid);
        QFETCH(QString, status);

        StoreFixture f;
        seedCustomer(f);
        // Set before the answers are held, so the answer being held is the refusal itself.
        if (!creditTaken)
            f.fake.scriptReply(creditPath(), {.status = 503}, 1, "POST");
        // Holding the answer fixes the moment the test is about. The service has the request, the
        // store does not know the outcome, and no timing is left to chance.
        f.fake.holdAnswers(creditPath(), "POST");
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 700, QStringLiteral("QV1"));
        // Runs the event loop until the request has arrived. Without this wait the change below
        // might be made before the credit was even on its way.
        QVERIFY(QTest::qWaitFor([&f] { return f.fake.heldAnswers() == 1; }));
        const QString invoiceId = f.sql().scalar(QStringLiteral("SELECT id FROM invoices")).toString();
        if (pays)
            QVERIFY(f.db->recordCustomerPayment(payment(QStringLiteral("p-1"), 300, invoiceId), invoiceId));
        else
            f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), -700);
        // Released only after the payment or the reduction has been recorded, so the store meets
        // the credit's outcome with a later change already waiting.
        f.fake.releaseAnswers();
        QVERIFY(f.waitForBackground());

        if (!creditTaken) {
            // Nothing went after the refused credit.
            QCOMPARE(f.fake.requestsTo(paymentPath(), "POST").size(), 0);
            // A reduction goes to the same path as the credit, so a count of 1 shows that in the
            // void rows it was held back as well.
            QCOMPARE(f.fake.requestsTo(creditPath(), "POST").size(), 1);
            QCOMPARE(f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("synced")).toInt(), 0);
            // The scripted refusal has been used up, so this run can deliver the credit and then
            // whatever waited behind it.
            const SyncResult retried = waitTask(f.db->retryPendingSync(f.bizId));
            QVERIFY2(retried.errors.isEmpty(), qPrintable(retried.errors.join(u'|')));
        }
        // A payment marks the invoice it paid; credit taken back by the
        // retry queue leaves that to the pull, which finds both copies level.
        if (pays || creditTaken)
            QCOMPARE(f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("synced")).toInt(), 1);
        const Invoice here = storedInvoice(f, invoiceId);
        QCOMPARE(here.total, total);
        QCOMPARE(here.amountPaid, paid);
        QCOMPARE(here.status, status);
        compareWithServed(f, invoiceId);

        // After the pull the invoice is marked in all four rows, including the refused void that
        // the check above left out, and the figures are compared again to show that the pull
        // changed none of them.
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QCOMPARE(f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("synced")).toInt(), 1);
        compareWithServed(f, invoiceId);
        QCOMPARE(storedInvoice(f, invoiceId).total, total);
        // 700 - 300 = 400 after the payment, 700 - 700 = 0 after the void.
        QCOMPARE(storedCustomer(f).totalOwed, pays ? 400.0 : 0.0);
    }

    // Credit taken back on a sale whose first push failed: the retry queue
    // sends what the first push sent, sale included, so the service lowers
    // the sale's invoice as this computer did.
    void creditTakenBackIsSentAgainWithItsSale_data()
    {
        // The two rows follow the rule for lowering an invoice: 700 - 500 = 200 with nothing paid
        // stays unpaid, while 700 - 700 = 0 rises to the 300 already paid and so counts as paid.
        QTest::addColumn<double>("paidBefore");
        QTest::addColumn<double>("takenBack");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("status");
        QTest::newRow("part refunded") << 0.0 << 500.0 << 200.0 << "unpaid";
        QTest::newRow("voided after a part payment") << 300.0 << 700.0 << 300.0 << "paid";
    }
    void creditTakenBackIsSentAgainWithItsSale()
    {
        QFETCH(double, paidBefore);
        QFETCH(double, takenBack);
        QFETCH(double, total);
        QFETCH(QString, status);

        StoreFixture f;
        seedCustomer(f);
        // The sale's own credit goes through first, so the service has the invoice and the only
        // thing left pending later is the reduction.
        const QString invoiceId = creditSalePushed(f);
        if (paidBefore > 0) {
            QVERIFY(f.db->recordCustomerPayment(payment(QStringLiteral("p-1"), paidBefore, invoiceId), invoiceId));
            QVERIFY(f.waitForBackground());
        }
        // Clears the set-up's requests, as the sale's credit went to the same path and would spoil
        // the count of 1.
        f.fake.clearRequests();
        f.fake.scriptReply(creditPath(), {.status = 503}, 1, "POST");
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), -takenBack);
        QVERIFY(f.waitForBackground());
        const auto first = f.fake.requestsTo(creditPath(), "POST");
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.first().jsonObject().value(QStringLiteral("sale_id")).toString(), QStringLiteral("sale-1"));

        f.fake.clearRequests();
        const SyncResult retried = waitTask(f.db->retryPendingSync(f.bizId));
        QVERIFY2(retried.errors.isEmpty(), qPrintable(retried.errors.join(u'|')));
        const auto again = f.fake.requestsTo(creditPath(), "POST");
        QCOMPARE(again.size(), 1);
        // Compared whole, so the id is the same as well: the retry repeats the first movement and
        // does not make up a new one. The sale id matters most, since without it the service would
        // lower the balance but not the invoice.
        QCOMPARE(again.first().jsonObject(), first.first().jsonObject());
        QCOMPARE(storedInvoice(f, invoiceId).total, total);
        QCOMPARE(storedInvoice(f, invoiceId).status, status);
        compareWithServed(f, invoiceId);

        // Both copies level: the pull marks it, and brings what comes later.
        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QCOMPARE(f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("synced")).toInt(), 1);
    }

    // A file written when a credit's push left its invoice unmarked: an
    // invoice still as its credit (which the service took) opened it is
    // marked by the next pull, which reads the invoices whole that once and
    // so brings a payment made elsewhere long before. One that changed here,
    // or whose credit has not gone, keeps what it holds.
    void anInvoiceLeftUnmarkedIsSettledByThePull_data()
    {
        // Only the first row meets both conditions for being marked: the invoice is as its credit
        // opened it, and that credit was sent. It then takes the 300 paid elsewhere. The other two
        // keep their own figure, 100 or 0, and stay pending.
        QTest::addColumn<QString>("here"); // what else happened on this computer
        QTest::addColumn<int>("synced");
        QTest::addColumn<double>("paid");
        QTest::newRow("nothing") << "" << 1 << 300.0;
        QTest::newRow("paid here too") << "paid" << 0 << 100.0;
        QTest::newRow("credit not sent") << "unsent" << 0 << 0.0;
    }
    void anInvoiceLeftUnmarkedIsSettledByThePull()
    {
        QFETCH(QString, here);
        QFETCH(int, synced);
        QFETCH(double, paid);

        StoreFixture f;
        seedCustomer(f);
        const QString invoiceId = creditSalePushed(f);
        if (here == QLatin1String("paid")) {
            // Pushed and settled, so the payment itself is not pending. What sets this invoice
            // apart afterwards is that its 100 paid no longer matches how the credit opened it.
            QVERIFY(f.db->recordCustomerPayment(payment(QStringLiteral("p-here"), 100, invoiceId), invoiceId));
            QVERIFY(f.waitForBackground());
        }
        // As an earlier build left it.
        f.sql().exec(QStringLiteral("UPDATE invoices SET synced = 0"));
        if (here == QLatin1String("unsent"))
            f.sql().exec(QStringLiteral("UPDATE customer_credits SET synced = 0"));
        // Paid elsewhere, and pulled by that build before this one (which
        // kept the invoice as it was).
        waitTask(f.api->pushCustomerPayment(kCustomerId, QJsonObject{{"id", "p-elsewhere"},
                                                                      {"amount", 300.0},
                                                                      {"mode", "cash"},
                                                                      {"note", ""},
                                                                      {"invoice_id", invoiceId}}));
        // Puts the last pull a minute ahead of now, so the payment made elsewhere counts as
        // already fetched. A pull that asked only for later changes would miss it; reading the
        // invoices whole is what brings it in.
        f.db->setMeta(DeviceSettings::lastPullAt, nowLocal().addSecs(60).toIso());
        const Invoice before = storedInvoice(f, invoiceId);

        QVERIFY(waitTask(f.db->pullRecentChanges(f.bizId)).complete);
        QCOMPARE(f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("synced")).toInt(), synced);
        const Invoice after = storedInvoice(f, invoiceId);
        QCOMPARE(after.amountPaid, paid);
        // For the rows that keep their invoice, the stamp shows that the pull did not rewrite it
        // with the same figures.
        if (synced == 0)
            QCOMPARE(after.updatedAt, before.updatedAt);
        else
            compareWithServed(f, invoiceId);
    }

    // The credit, the customer and the balance stay as recorded when the service answers with an
    // error; only the synced marks show that the push is still due.
    void failedCreditPushLeavesEverythingPending()
    {
        StoreFixture f;
        seedCustomer(f);
        f.fake.scriptReply(creditPath(), {.status = 500, .body = QJsonObject{{"detail", "down"}}});
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 5000);
        QVERIFY(f.waitForBackground());
        QCOMPARE(storedCustomer(f).totalOwed, 5000.0);
        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT synced FROM customer_credits")).toInt(), 0);
        QCOMPARE(f.value(QStringLiteral("customers"), kCustomerId, QStringLiteral("synced")).toInt(), 0);
        // One request and no more: the background work does not try again by itself, and the
        // credit waits for retryPendingSync.
        QCOMPARE(f.fake.requestsTo(creditPath()).size(), 1);
    }

    void customerChangedWhileCreditWasInFlightStaysPending()
    {
        StoreFixture f;
        seedCustomer(f);
        // The credit is accepted slowly; the customer's own push fails.
        f.fake.scriptReply(creditPath(), {.status = 200, .delay = std::chrono::milliseconds(300)});
        f.fake.scriptReply(QStringLiteral("/api/messaging/customers/"), {.status = 503});
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 5000);
        // Read after the credit, so the copy carries the new balance of 5000. upsertCustomer
        // writes the whole row, and an older copy would put the balance back to 0.
        Customer edited = storedCustomer(f);
        edited.phone = QStringLiteral("08099999999");
        f.db->upsertCustomer(edited);
        QVERIFY(f.waitForBackground());

        QCOMPARE(f.sql().scalar(QStringLiteral("SELECT synced FROM customer_credits")).toInt(), 1);
        // The new phone number never reached the service: the credit's
        // success must not hide it from the retry queue.
        QCOMPARE(f.value(QStringLiteral("customers"), kCustomerId, QStringLiteral("synced")).toInt(), 0);
    }

    // An edit of the customer that never reached the service stays pending
    // through a later credit or payment that the service takes: those bring
    // only the balance up to date there, and the retry queue then sends the
    // edit.
    void earlierUnsentEditOutlivesACreditOrPayment_data()
    {
        QTest::addColumn<bool>("credit"); // false: a payment
        QTest::newRow("credit sale") << true;
        QTest::newRow("payment") << false;
    }
    void earlierUnsentEditOutlivesACreditOrPayment()
    {
        QFETCH(bool, credit);
        StoreFixture f;
        // The debt of 8000 is there for the payment row, as a payment of 3000 on a balance of 0
        // would be refused.
        seedCustomer(f, 8000, DateTime::fromLocal(2025, 3, 1, 9, 0));
        const QString customers = QStringLiteral("/api/messaging/customers/");
        // Fails one push only. The edit is thus left pending while the later credit or payment,
        // and then the retry, are answered normally.
        f.fake.scriptReply(customers, {.status = 503}, 1, "POST");
        Customer renamed = storedCustomer(f);
        renamed.name = QStringLiteral("Mama Chidinma");
        f.db->upsertCustomer(renamed);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("customers"), kCustomerId, QStringLiteral("synced")).toInt(), 0);

        if (credit)
            f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 5000, QStringLiteral("QV-1"));
        else
            f.db->recordCustomerPayment(payment(QStringLiteral("p-1"), 3000), std::nullopt);
        QVERIFY(f.waitForBackground());
        // Confirms that the credit or payment did go out, so the 0 below means its success left
        // the edit pending and not that nothing was sent.
        QCOMPARE(f.fake.requestsTo(credit ? creditPath() : paymentPath(), "POST").size(), 1);
        QCOMPARE(f.value(QStringLiteral("customers"), kCustomerId, QStringLiteral("synced")).toInt(), 0);

        f.fake.clearRequests();
        const SyncResult result = waitTask(f.db->retryPendingSync(f.bizId));
        QCOMPARE(result.errors, QStringList());
        // The new name has to travel in a push of the customer itself, since the body of a credit
        // or payment has no place for it.
        const auto sent = f.fake.requestsTo(customers, "POST");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject().value("name").toString(), QStringLiteral("Mama Chidinma"));
        QCOMPARE(f.value(QStringLiteral("customers"), kCustomerId, QStringLiteral("synced")).toInt(), 1);
    }

    // The credit, the balance and the invoice are one unit: when the invoice cannot be written,
    // the other two go as well, and no push starts for a credit that is not stored.
    void creditThatFailsHalfwayLeavesNothingAndSendsNothing()
    {
        StoreFixture f;
        seedCustomer(f, 1000, DateTime::fromLocal(2025, 1, 1));
        breakWrites(f, QStringLiteral("invoices"), QStringLiteral("INSERT"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 5000));
        QVERIFY(f.waitForBackground());
        QCOMPARE(storedCustomer(f).totalOwed, 1000.0);
        // The customer was synced before the attempt and still is, so the pending mark was undone
        // along with the balance.
        QCOMPARE(f.value(QStringLiteral("customers"), kCustomerId, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(count(f, QStringLiteral("customer_credits")), 0);
        QCOMPARE(f.fake.requests().size(), 0);
    }

    // Paid goes up by the amount but not below 0, and the balance goes down by it. For the
    // correction of -3000 with 1000 paid, the invoice stops at 0 instead of -2000, while the
    // balance takes the full 3000 and rises from 5000 to 8000.
    void paymentsSettleTheInvoiceAndTheBalance_data()
    {
        QTest::addColumn<double>("owed");
        QTest::addColumn<double>("paidBefore");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("paidAfter");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("owedAfter");

        // Invoice of 5,000 in every row.
        QTest::newRow("the rest of the invoice") << 9000.0 << 4000.0 << 1000.0 << 5000.0 << "paid" << 8000.0;
        // More is taken from no one (paymentBeyondWhatIsOwedIsRefused).
        QTest::newRow("all the customer owes, below the invoice's balance")
            << 500.0 << 4000.0 << 500.0 << 4500.0 << "partial" << 0.0;
        QTest::newRow("part payment") << 5000.0 << 0.0 << 2000.0 << 2000.0 << "partial" << 3000.0;
        QTest::newRow("exact payment") << 5000.0 << 0.0 << 5000.0 << 5000.0 << "paid" << 0.0;
        QTest::newRow("nothing paid") << 5000.0 << 0.0 << 0.0 << 0.0 << "unpaid" << 5000.0;
        QTest::newRow("correction below 0 stops at 0") << 5000.0 << 1000.0 << -3000.0 << 0.0 << "unpaid" << 8000.0;
    }

    void paymentsSettleTheInvoiceAndTheBalance()
    {
        QFETCH(double, owed);
        QFETCH(double, paidBefore);
        QFETCH(double, amount);
        QFETCH(double, paidAfter);
        QFETCH(QString, status);
        QFETCH(double, owedAfter);

        StoreFixture f;
        const DateTime since = DateTime::fromLocal(2025, 1, 1, 9, 0);
        seedCustomer(f, owed, since);
        // Inserted directly because the rows need a balance and a paid amount that do not follow
        // from each other, such as 500 owed with 1000 still open on the invoice. It starts as
        // synced, so the payment is what makes it pending.
        f.sql().exec(QStringLiteral("INSERT INTO invoices (id, biz_id, customer_id, customer_name, sale_id, ref, total, "
                                  "amount_paid, status, synced, created_at, updated_at) VALUES ('inv-1', ?, ?, "
                                  "'Mama Chidi', 'sale-1', 'QV1', 5000, ?, ?, 1, ?, ?)"),
                   {f.bizId, kCustomerId, paidBefore, paidBefore > 0 ? "partial" : "unpaid", since.toIso(),
                    since.toIso()});

        f.db->recordCustomerPayment(payment(QStringLiteral("p-1"), amount, QStringLiteral("inv-1")),
                                    QStringLiteral("inv-1"));
        const Invoice inv = storedInvoice(f, QStringLiteral("inv-1"));
        QCOMPARE(inv.amountPaid, paidAfter);
        QCOMPARE(inv.total, 5000.0);
        QCOMPARE(inv.status, status);
        const Customer c = storedCustomer(f);
        QCOMPARE(c.totalOwed, owedAfter);
        // The debt keeps its original start while something is still owed, after a part payment or
        // an increase, and loses it once the balance is exactly 0.
        QCOMPARE(c.debtSince, owedAfter > 0 ? std::optional<DateTime>(since) : std::nullopt);

        QVERIFY(f.waitForBackground());
        const auto sent = f.fake.requestsTo(paymentPath(), "POST");
        QCOMPARE(sent.size(), 1);
        // The note was not set and goes as an empty string, unlike a customer's missing note,
        // which goes as null. The same body is expected for the amounts 0 and -3000, so those are
        // sent too.
        QCOMPARE(sent.first().jsonObject(), (QJsonObject{{"id", "p-1"},
                                                         {"amount", amount},
                                                         {"mode", "transfer"},
                                                         {"note", ""},
                                                         {"invoice_id", "inv-1"},
                                                         {"created_at", "2025-03-06T10:00:00.000"}}));
        QCOMPARE(f.value(QStringLiteral("customer_payments"), QStringLiteral("p-1"), QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(f.value(QStringLiteral("customers"), kCustomerId, QStringLiteral("synced")).toInt(), 1);
        QCOMPARE(f.value(QStringLiteral("invoices"), QStringLiteral("inv-1"), QStringLiteral("synced")).toInt(), 1);
    }

    // Money received without naming an invoice lowers the balance, 5000 - 1500 = 3500, but is not
    // spread over open invoices: the only one stays unpaid with its old stamp.
    void paymentWithoutInvoiceTouchesOnlyTheLogAndTheCustomer()
    {
        StoreFixture f;
        seedCustomer(f);
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 5000);
        QVERIFY(f.waitForBackground());
        const QString invoiceId = f.db->getInvoices(f.bizId).first().id;
        const QString before = f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("updated_at")).toString();

        CustomerPayment p = payment(QStringLiteral("p-1"), 1500);
        p.note = QStringLiteral("Paid at the shop");
        f.db->recordCustomerPayment(p);
        QCOMPARE(storedCustomer(f).totalOwed, 3500.0);
        const Invoice inv = storedInvoice(f, invoiceId);
        QCOMPARE(inv.amountPaid, 0.0);
        QCOMPARE(inv.status, QStringLiteral("unpaid"));
        QCOMPARE(inv.updatedAt.toIso(), before);
        QVERIFY(f.waitForBackground());

        const QJsonObject body = f.fake.requestsTo(paymentPath(), "POST").first().jsonObject();
        // The key is left out altogether, not sent as null, when the payment names no invoice.
        QVERIFY(!body.contains(QStringLiteral("invoice_id")));
        QCOMPARE(body.value(QStringLiteral("note")).toString(), QStringLiteral("Paid at the shop"));
        QCOMPARE(f.db->getCustomerPayments(kCustomerId).size(), 1);
    }

    // Money taken is not turned away because its customer or invoice is not stored here. With no
    // row to read a balance from, no limit applies; the payment is logged and sent, and no
    // customer row is made for it.
    void paymentOfUnknownCustomerOrInvoiceIsStillKeptAndSent()
    {
        StoreFixture f;
        CustomerPayment p = payment(QStringLiteral("p-1"), 700, QStringLiteral("no-invoice"));
        f.db->recordCustomerPayment(p, QStringLiteral("no-invoice"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(count(f, QStringLiteral("customer_payments")), 1);
        QCOMPARE(count(f, QStringLiteral("customers")), 0);
        QCOMPARE(f.value(QStringLiteral("customer_payments"), QStringLiteral("p-1"), QStringLiteral("synced")).toInt(), 1);
        const auto sent = f.fake.requestsTo(paymentPath(), "POST");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject().value(QStringLiteral("invoice_id")).toString(), QStringLiteral("no-invoice"));
    }

    void failedPaymentPushLeavesEverythingPending()
    {
        StoreFixture f;
        seedCustomer(f, 5000, DateTime::fromLocal(2025, 1, 1));
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 1000);
        QVERIFY(f.waitForBackground());
        const QString invoiceId = f.db->getInvoices(f.bizId).first().id;
        // Sets a known starting point, so the 0 found on the invoice below was put there by the
        // payment.
        f.db->markSynced(QStringLiteral("invoices"), invoiceId);

        // The connection drops instead of returning an error status, so no answer tells whether
        // the service took the payment. It has to stay pending in that case too.
        f.fake.scriptReply(paymentPath(), {.dropConnection = true}, -1);
        f.db->recordCustomerPayment(payment(QStringLiteral("p-1"), 1000, invoiceId), invoiceId);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.value(QStringLiteral("customer_payments"), QStringLiteral("p-1"), QStringLiteral("synced")).toInt(), 0);
        QCOMPARE(f.value(QStringLiteral("customers"), kCustomerId, QStringLiteral("synced")).toInt(), 0);
        QCOMPARE(f.value(QStringLiteral("invoices"), invoiceId, QStringLiteral("synced")).toInt(), 0);
        // The invoice is paid as far as this computer is concerned: 1000 against its total of
        // 1000, whatever became of the push.
        QCOMPARE(storedInvoice(f, invoiceId).status, QStringLiteral("paid"));
    }

    void paymentThatFailsHalfwayLeavesNothingAndSendsNothing()
    {
        StoreFixture f;
        seedCustomer(f);
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 5000);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();
        const QString invoiceId = f.db->getInvoices(f.bizId).first().id;
        // Paying changes an existing invoice, so it is UPDATE that is made to fail. The trigger
        // comes after the wait because the credit's own push also updates the invoice when it
        // marks it as synced.
        breakWrites(f, QStringLiteral("invoices"), QStringLiteral("UPDATE"));

        // The payment row and the new balance belong to the same unit as the invoice, so the
        // checks below expect 0 payments and the full 5000 still owed.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db->recordCustomerPayment(
                                                         payment(QStringLiteral("p-1"), 2000, invoiceId), invoiceId));
        QVERIFY(f.waitForBackground());
        QCOMPARE(count(f, QStringLiteral("customer_payments")), 0);
        QCOMPARE(storedCustomer(f).totalOwed, 5000.0);
        QCOMPARE(f.fake.requests().size(), 0);
    }

    // Two limits apply and the lower one decides: the invoice's balance, 5000 - 4000 = 1000, and
    // what the customer owes. An amount equal to the limit is taken. In the last row 1000 fits the
    // invoice but not the 600 owed, so the message names the customer and not the invoice.
    void paymentBeyondWhatIsOwedIsRefused_data()
    {
        QTest::addColumn<double>("owed");
        QTest::addColumn<bool>("withInvoice");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("refusal"); // empty: taken
        // The invoice of 5,000 has 4,000 paid.
        QTest::newRow("invoice: its balance") << 9000.0 << true << 1000.0 << "";
        QTest::newRow("invoice: more than its balance") << 9000.0 << true << 1001.0
            << "That is more than the ₦1,000 still owed on this invoice. Enter ₦1,000 or less.";
        QTest::newRow("no invoice: the balance") << 9000.0 << false << 9000.0 << "";
        QTest::newRow("no invoice: more than the balance") << 9000.0 << false << 9500.0
            << "That is more than the ₦9,000 Mama Chidi owes. Enter ₦9,000 or less.";
        // The rest was paid elsewhere and only the balance shows it yet.
        QTest::newRow("invoice: what the customer owes, below its balance") << 600.0 << true << 600.0 << "";
        QTest::newRow("invoice: its balance, more than the customer owes") << 600.0 << true << 1000.0
            << "That is more than the ₦600 Mama Chidi owes. Enter ₦600 or less.";
    }
    void paymentBeyondWhatIsOwedIsRefused()
    {
        QFETCH(double, owed);
        QFETCH(bool, withInvoice);
        QFETCH(double, amount);
        QFETCH(QString, refusal);
        StoreFixture f;
        const DateTime since = DateTime::fromLocal(2025, 1, 1, 9, 0);
        seedCustomer(f, owed, since);
        f.sql().exec(QStringLiteral("INSERT INTO invoices (id, biz_id, customer_id, customer_name, sale_id, ref, total, "
                                    "amount_paid, status, synced, created_at, updated_at) VALUES ('inv-1', ?, ?, "
                                    "'Mama Chidi', 'sale-1', 'QV1', 5000, 4000, 'partial', 1, ?, ?)"),
                     {f.bizId, kCustomerId, since.toIso(), since.toIso()});
        // Used both in the payment and as the argument, so the rows without an invoice leave it
        // out of both.
        const std::optional<QString> invoiceId =
            withInvoice ? std::optional<QString>(QStringLiteral("inv-1")) : std::nullopt;
        // Left empty when the payment is taken, which matches the empty refusal in the data, so
        // one comparison serves both outcomes.
        QString refused;
        try {
            QVERIFY(f.db->recordCustomerPayment(payment(QStringLiteral("p-1"), amount, invoiceId), invoiceId));
        } catch (const AppError &error) {
            refused = error.message();
        }
        QCOMPARE(refused, refusal);
        QCOMPARE(count(f, QStringLiteral("customer_payments")), refusal.isEmpty() ? 1 : 0);
        // A refusal must leave the log, the balance and the invoice as they were. When taken, 9000
        // - 1000 leaves 8000 owed, and the invoice reaches 4000 + 1000 = 5000.
        QCOMPARE(storedCustomer(f).totalOwed, refusal.isEmpty() ? owed - amount : owed);
        QCOMPARE(storedInvoice(f, QStringLiteral("inv-1")).amountPaid,
                 refusal.isEmpty() && withInvoice ? 4000.0 + amount : 4000.0);
    }

    void paymentOnAVoidedInvoiceIsRefused()
    {
        StoreFixture f;
        seedCustomer(f, 2000, DateTime::fromLocal(2025, 1, 1));
        f.sql().exec(QStringLiteral("INSERT INTO invoices (id, biz_id, customer_id, customer_name, sale_id, ref, total, "
                                    "amount_paid, status, synced, created_at, updated_at) VALUES ('inv-v', ?, ?, "
                                    "'Mama Chidi', 'sale-1', 'QV1', 0, 0, 'voided', 1, ?, ?)"),
                     {f.bizId, kCustomerId, nowLocal().toIso(), nowLocal().toIso()});
        QString refused;
        try {
            // An amount of 0 breaks no limit on what is owed, so only the invoice's voided status
            // can be the reason for the refusal.
            f.db->recordCustomerPayment(payment(QStringLiteral("p-1"), 0, QStringLiteral("inv-v")),
                                        QStringLiteral("inv-v"));
        } catch (const AppError &error) {
            refused = error.message();
        }
        QCOMPARE(refused, QStringLiteral("This invoice was voided, so it takes no payments."));
        // A total of 0 with 0 paid could otherwise pass for a settled invoice; the status has to
        // stay voided.
        QCOMPARE(storedInvoice(f, QStringLiteral("inv-v")).status, QStringLiteral("voided"));
        QCOMPARE(count(f, QStringLiteral("customer_payments")), 0);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requests().size(), 0);
    }

    // The payment's id makes the call repeatable. The second one finds p-1 stored, returns false
    // instead of throwing, and leaves the balance at 5000 - 2000 = 3000. Nothing more is sent
    // either.
    void aRetriedPaymentChangesNothing()
    {
        StoreFixture f;
        seedCustomer(f);
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 5000);
        const QString invoiceId = f.db->getInvoices(f.bizId).first().id;
        const CustomerPayment p = payment(QStringLiteral("p-1"), 2000, invoiceId);
        QVERIFY(f.db->recordCustomerPayment(p, invoiceId));
        QVERIFY(!f.db->recordCustomerPayment(p, invoiceId));
        QCOMPARE(storedCustomer(f).totalOwed, 3000.0);
        QCOMPARE(storedInvoice(f, invoiceId).amountPaid, 2000.0);
        QCOMPARE(storedInvoice(f, invoiceId).status, QStringLiteral("partial"));
        QCOMPARE(count(f, QStringLiteral("customer_payments")), 1);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requestsTo(paymentPath(), "POST").size(), 1);
    }

    // The payment and its income entry are kept or dropped together, so the books cannot show one
    // without the other.
    void aPaymentAndItsIncomeAreWrittenTogether()
    {
        StoreFixture f;
        seedCustomer(f);
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 5000);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();
        const QString invoiceId = f.db->getInvoices(f.bizId).first().id;
        const CustomerPayment p = payment(QStringLiteral("p-1"), 5000, invoiceId);
        IncomeRecord income;
        income.id = QStringLiteral("inc-1");
        income.bizId = f.bizId;
        income.description = QStringLiteral("Payment — Mama Chidi");
        income.category = IncomeRecord::categoryCreditReceived;
        income.amount = 5000;
        income.date = p.createdAt;
        income.createdAt = p.createdAt;

        // The income cannot be written: the payment is not kept either.
        breakWrites(f, QStringLiteral("income"), QStringLiteral("INSERT"));
        // Nothing stands in the way of the payment itself here; it is undone only because the
        // income that goes with it cannot be stored.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.db->receiveCustomerPayment(p, income));
        QCOMPARE(count(f, QStringLiteral("customer_payments")), 0);
        QCOMPARE(storedCustomer(f).totalOwed, 5000.0);
        QCOMPARE(storedInvoice(f, invoiceId).status, QStringLiteral("unpaid"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requests().size(), 0);

        // The name is the one breakWrites built from its two arguments.
        f.sql().exec(QStringLiteral("DROP TRIGGER break_income_INSERT"));
        // The same payment goes through now, which also shows that the failed attempt left no
        // trace of p-1; otherwise this would return false as a repeat.
        QVERIFY(f.db->receiveCustomerPayment(p, income));
        // A retry of the same payment (a new income id) books nothing more.
        IncomeRecord again = income;
        again.id = QStringLiteral("inc-2");
        // The payment's id decides whether it is a repeat, not the income's. A form that makes a
        // new income id on each try therefore does not book the money twice.
        QVERIFY(!f.db->receiveCustomerPayment(p, again));
        QCOMPARE(count(f, QStringLiteral("income")), 1);
        QCOMPARE(f.db->getIncome(f.bizId).first().category, QStringLiteral("Credit Received"));
        QCOMPARE(storedCustomer(f).totalOwed, 0.0);
        QCOMPARE(storedInvoice(f, invoiceId).status, QStringLiteral("paid"));
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requestsTo(paymentPath(), "POST").size(), 1);
        QCOMPARE(f.fake.requestsTo(QStringLiteral("/api/finance/income/"), "POST").size(), 1);
    }

    // saveCustomerDetails is given both the customer as opened and as edited, and takes the
    // balance from neither when it has moved since. Saving with upsertCustomer would write the old
    // 1000 over the 5000.
    void theFormKeepsABalanceThatMovedWhileItWasOpen()
    {
        StoreFixture f;
        seedCustomer(f, 1000, DateTime::fromLocal(2025, 1, 1));
        // Has to be read before the credit below, so that it holds the outdated balance of 1000.
        Customer opened = storedCustomer(f); // what the form was opened with
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-2"), 4000);
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();

        Customer edited = opened;
        edited.name = QStringLiteral("Mama Chidinma");
        edited.note = QStringLiteral("Pays on Fridays");
        edited.marketingConsent = false;
        edited.updatedAt = DateTime::fromLocal(2025, 4, 1, 10, 0);
        const Customer saved = f.db->saveCustomerDetails(opened, edited);
        const Customer stored = storedCustomer(f);
        // 1000 + 4000 = 5000: the credit made in the meantime survives, although edited still
        // carries 1000.
        QCOMPARE(stored.totalOwed, 5000.0);
        QCOMPARE(stored.debtSince, opened.debtSince);
        QCOMPARE(stored.name, QStringLiteral("Mama Chidinma"));
        QCOMPARE(stored.note, std::optional<QString>(QStringLiteral("Pays on Fridays")));
        QVERIFY(!stored.marketingConsent);
        // The customer handed back has the current balance as well, so a caller can go on with it
        // instead of the stale copy.
        QCOMPARE(saved.totalOwed, 5000.0);
        QVERIFY(f.waitForBackground());
        const auto sent = f.fake.requestsTo(QStringLiteral("/api/messaging/customers/"), "POST");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().jsonObject().value("name").toString(), QStringLiteral("Mama Chidinma"));

        // A customer not stored yet is written whole.
        Customer fresh = sampleCustomer(f.bizId);
        fresh.id = QStringLiteral("c-new");
        // No earlier copy is passed, which is how a new customer is saved.
        QCOMPARE(f.db->saveCustomerDetails(std::nullopt, fresh).id, QStringLiteral("c-new"));
        QCOMPARE(f.db->getCustomers(f.bizId).size(), 2);
    }

    void aCustomersSalesAreReadAlone()
    {
        StoreFixture f;
        seedCustomer(f);
        // Writes a sale directly, without the credit and invoice a real one would bring. The last
        // digit of the id becomes the minute, so s1 to s5 lie a minute apart in that order, and
        // ids must end in a digit.
        const auto sale = [&](const QString &id, const std::optional<QString> &customer, bool voided) {
            f.sql().exec(QStringLiteral("INSERT INTO sales (id, biz_id, ref, items, total, type, customer_id, staff_id, voided, "
                                        "created_at) VALUES (?, ?, ?, '[]', 100, 'credit', ?, 'u-1', ?, ?)"),
                         {id, f.bizId, id, customer ? QVariant(*customer) : QVariant(), voided ? 1 : 0,
                          DateTime::fromLocal(2025, 3, 1, 9, id.back().digitValue()).toIso()});
        };
        sale(QStringLiteral("s1"), kCustomerId, false);
        sale(QStringLiteral("s2"), QStringLiteral("c-other"), false);
        sale(QStringLiteral("s3"), kCustomerId, true);
        sale(QStringLiteral("s4"), std::nullopt, false);
        sale(QStringLiteral("s5"), kCustomerId, false);
        QStringList ids;
        for (const Sale &s : f.db->getCustomerSales(f.bizId, kCustomerId))
            ids << s.id;
        // Newest first. Of the five, s2 belongs to another customer, s3 was voided and s4 has no
        // customer.
        QCOMPARE(ids, (QStringList{"s5", "s1"}));
    }

    void readsFollowTheirOrder()
    {
        StoreFixture f;
        seedCustomer(f);
        f.db->addCustomerCredit(kCustomerId, QStringLiteral("sale-1"), 9000);
        const QString invoiceId = f.db->getInvoices(f.bizId).first().id;
        const DateTime t = DateTime::fromLocal(2025, 3, 6, 10, 0);
        // Recorded out of time order, p-2 before p-1, so an answer in order of insertion or of id
        // would not pass both checks below.
        f.db->recordCustomerPayment(payment(QStringLiteral("p-2"), 100, invoiceId, t.addSecs(60)), invoiceId);
        f.db->recordCustomerPayment(payment(QStringLiteral("p-1"), 100, invoiceId, t), invoiceId);
        f.db->recordCustomerPayment(payment(QStringLiteral("p-3"), 100, invoiceId, t.addSecs(120)), invoiceId);
        // Names no invoice, so it must be missing from the invoice's list and present in the
        // customer's.
        f.db->recordCustomerPayment(payment(QStringLiteral("p-4"), 100, std::nullopt, t.addSecs(180)));

        QStringList ids;
        for (const CustomerPayment &p : f.db->getPaymentsForInvoice(invoiceId))
            ids << p.id;
        // An invoice lists its payments oldest first, while the customer's list below runs newest
        // first.
        QCOMPARE(ids, (QStringList{"p-1", "p-2", "p-3"}));
        ids.clear();
        for (const CustomerPayment &p : f.db->getCustomerPayments(kCustomerId))
            ids << p.id;
        QCOMPARE(ids, (QStringList{"p-4", "p-3", "p-2", "p-1"}));

        Customer other = sampleCustomer(f.bizId);
        other.id = QStringLiteral("c-0");
        other.name = QStringLiteral("Ada");
        f.db->upsertCustomer(other);
        // The same object is saved again with a new id and another business, making a second row
        // that getCustomers must leave out for this business.
        other.id = QStringLiteral("c-x");
        other.bizId = QStringLiteral("biz-2");
        f.db->upsertCustomer(other);
        const auto customers = f.db->getCustomers(f.bizId);
        QCOMPARE(customers.size(), 2);
        QCOMPARE(customers.at(0).name, QStringLiteral("Ada"));

        // Deleting a customer keeps its invoices and sends nothing; one who
        // still owes is refused until paid up.
        QVERIFY(f.waitForBackground());
        f.fake.clearRequests();
        try {
            // Refused because of the balance: 9000 less four payments of 100 is 8600, the figure
            // in the message.
            f.db->deleteCustomer(kCustomerId);
            // Reached only when nothing was thrown. It marks the test as failed and leaves it.
            QFAIL("a customer who owes was removed");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("Mama Chidi still owes ₦8,600. Record their payment before "
                                                     "removing them."));
        }
        QCOMPARE(f.db->getCustomers(f.bizId).size(), 2);
        // Clears the balance without naming the invoice, which stays at 300 paid of 9000. That the
        // removal then succeeds shows that it looks at what the customer owes and not at open
        // invoices.
        f.db->recordCustomerPayment(payment(QStringLiteral("p-5"), 8600, std::nullopt, t.addSecs(240)));
        QVERIFY(f.waitForBackground());
        // Cleared again, as the push of this last payment would otherwise count against the
        // deletion, which is expected to send nothing.
        f.fake.clearRequests();
        f.db->deleteCustomer(kCustomerId);
        QCOMPARE(f.db->getCustomers(f.bizId).size(), 1);
        QCOMPARE(f.db->getInvoices(f.bizId).size(), 1);
        // The four earlier payments and the final one outlive their customer, as does the invoice.
        QCOMPARE(f.db->getCustomerPayments(kCustomerId).size(), 5);
        QVERIFY(f.waitForBackground());
        QCOMPARE(f.fake.requests().size(), 0);
    }

    void debtorsAreReadWithTheirPaymentsLargestDebtFirst()
    {
        StoreFixture f;
        const QString at = DateTime::fromLocal(2025, 2, 1, 9, 0).toIso();
        // The payments are kept as JSON text in one column of the debtor's row, not in a table of
        // their own.
        f.sql().exec(QStringLiteral("INSERT INTO debtors (id, biz_id, name, total_owed, payments, created_at, updated_at) "
                                  "VALUES ('d-1', ?, 'Bola', 200, ?, ?, ?)"),
                   {f.bizId, QStringLiteral("[{\"amount\": 50, \"date\": \"2025-02-02T10:00:00.000\"}]"), at, at});
        // Leaves the payments column out, to show that a debtor without any reads as an empty
        // list.
        f.sql().exec(QStringLiteral("INSERT INTO debtors (id, biz_id, name, total_owed, created_at, updated_at) "
                                  "VALUES ('d-2', ?, 'Chi', 900, ?, ?)"),
                   {f.bizId, at, at});
        f.sql().exec(QStringLiteral("INSERT INTO debtors (id, biz_id, name, total_owed, created_at, updated_at) "
                                  "VALUES ('d-3', 'biz-2', 'Other', 5000, ?, ?)"),
                   {at, at});
        const auto debtors = f.db->getDebtors(f.bizId);
        // d-3 owes the most but belongs to another business, so it must not appear. Of the other
        // two, 900 comes before 200.
        QCOMPARE(debtors.size(), 2);
        QCOMPARE(debtors.at(0).id, QStringLiteral("d-2"));
        QVERIFY(debtors.at(0).payments.isEmpty());
        QCOMPARE(debtors.at(1).payments.size(), 1);
        QCOMPARE(debtors.at(1).payments.first().amount, 50.0);
    }
};

// Starts the tests with a core application and no GUI; the waits above depend on its event loop.
// The moc file is included after the class because Q_OBJECT is used in a source file, and the
// slots could not be found without it.
QTEST_GUILESS_MAIN(TestStoreCustomers)
#include "tst_store_customers.moc"
