// The requests of the business-record operations as the service receives
// them: method, path, query and body.

#include "core/api/api_client.h"
#include "support/api_test_fixture.h"
#include "support/wait_task.h"

#include <QTest>

#include <functional>
#include <vector>

namespace {

using Operation = std::function<QCoro::Task<>(ApiClient &)>;

// This one id stands for whichever record a row acts on, not only for a sale. The sample payload,
// the voids, the supplier delete and the payslip change all use it, and sendsTheRequest seeds its
// supplier and payslip under it, so those two requests find a record at their path.
const QString kSaleId = QStringLiteral("3f2b8c1e-7d4a-4e5b-9c6d-0a1b2c3d4e5f");
// Differs from the entry ids "cr1" and "p1" passed beside it, so an operation that swapped its
// first two arguments would show up in the path as well as in the body.
const QString kCustomerId = QStringLiteral("c9d8e7f6-a5b4-4c3d-8e2f-1a0b9c8d7e6f");

// Mixes a fraction, an explicit null, a nested list, an integer and a boolean, so a push that
// drops or converts any of them no longer compares equal. A missing "note" is not the same as a
// null one in that comparison.
QJsonObject samplePayload()
{
    return QJsonObject{
        {QStringLiteral("id"), kSaleId},
        {QStringLiteral("total"), 1500.5},
        {QStringLiteral("note"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("qty"), 2}, {QStringLiteral("is_service"), false}}}},
    };
}

// Turns any operation into one whose result is dropped.
template<typename T>
QCoro::Task<> dropResult(QCoro::Task<T> task)
{
    // The task is taken by value, so it lives in this coroutine until it is done. An exception
    // from the awaited task passes through to whoever awaits this one; only the value is lost.
    co_await task;
}

} // namespace

// QTest::addColumn accepts only types known to Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace, and before the
// first use of the type in a column.
Q_DECLARE_METATYPE(Operation)

class TestBusinessOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs one client call with the request it must produce. The rows only describe the
    // calls; sendsTheRequest runs them, each against its own fixture.
    void sendsTheRequest_data()
    {
        // The column holds a function that makes the task, not a task, because no client exists
        // while the table is being filled. sendsTheRequest passes in the client of the row's own
        // fixture.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("body"); // undefined: no body at all

        // Undefined, not null: sendsTheRequest tests isUndefined() to choose between "the body
        // must be empty" and "the body must equal this JSON". A null here would be compared as a
        // JSON value.
        const QJsonValue none(QJsonValue::Undefined);
        const QJsonObject payload = samplePayload();
        const QString id = kSaleId;

        // Pushes hand the caller's payload over unchanged.
        QTest::newRow("pushSale") << Operation([](ApiClient &c) { return c.pushSale(samplePayload()); })
                                  << QByteArray("POST") << "/api/sales/" << QJsonValue(payload);
        // A plain literal streamed into a row is stored as a QString, which suits the path column.
        // The method column is a QByteArray, so its literals have to be wrapped.
        QTest::newRow("pushExpense") << Operation([](ApiClient &c) { return c.pushExpense(samplePayload()); })
                                     << QByteArray("POST") << "/api/finance/expenses/" << QJsonValue(payload);
        QTest::newRow("pushIncome") << Operation([](ApiClient &c) { return c.pushIncome(samplePayload()); })
                                    << QByteArray("POST") << "/api/finance/income/" << QJsonValue(payload);
        QTest::newRow("pushSupplier") << Operation([](ApiClient &c) { return c.pushSupplier(samplePayload()); })
                                      << QByteArray("POST") << "/api/finance/suppliers/" << QJsonValue(payload);
        // Customers live under "messaging" and the debtors below under "credit", so the paths
        // cannot be worked out from the operation names. A new row needs its path written out like
        // these.
        QTest::newRow("pushCustomer") << Operation([](ApiClient &c) { return c.pushCustomer(samplePayload()); })
                                      << QByteArray("POST") << "/api/messaging/customers/" << QJsonValue(payload);
        QTest::newRow("pushPOSTransaction") << Operation([](ApiClient &c) { return c.pushPOSTransaction(samplePayload()); })
                                            << QByteArray("POST") << "/api/pos/" << QJsonValue(payload);
        QTest::newRow("pushDebtor") << Operation([](ApiClient &c) { return c.pushDebtor(samplePayload()); })
                                    << QByteArray("POST") << "/api/credit/" << QJsonValue(payload);
        QTest::newRow("pushStudent") << Operation([](ApiClient &c) { return c.pushStudent(samplePayload()); })
                                     << QByteArray("POST") << "/api/students/" << QJsonValue(payload);
        QTest::newRow("pushEmployee") << Operation([](ApiClient &c) { return c.pushEmployee(samplePayload()); })
                                      << QByteArray("POST") << "/api/payroll/employees/" << QJsonValue(payload);
        QTest::newRow("pushPayslip") << Operation([](ApiClient &c) { return c.pushPayslip(samplePayload()); })
                                     << QByteArray("POST") << "/api/payroll/payslips/" << QJsonValue(payload);
        QTest::newRow("pushProforma") << Operation([](ApiClient &c) { return c.pushProforma(samplePayload()); })
                                      << QByteArray("POST") << "/api/proforma/" << QJsonValue(payload);
        QTest::newRow("pushAuditLog") << Operation([](ApiClient &c) { return c.pushAuditLog(samplePayload()); })
                                      << QByteArray("POST") << "/api/audit/" << QJsonValue(payload);
        // Settings are pushed as just the keys that changed, not as the whole object.
        // businessSettingsAreReadAsAnObject shows that two such pushes add up on the service.
        QTest::newRow("pushBusinessSettings, one key")
            << Operation([](ApiClient &c) {
                   return c.pushBusinessSettings(QJsonObject{{QStringLiteral("allow_price_override"), true}});
               })
            << QByteArray("POST") << "/api/business/settings/"
            << QJsonValue(QJsonObject{{QStringLiteral("allow_price_override"), true}});

        // Voids and deletes: the id between the fixed pieces, no body.
        QTest::newRow("voidSale") << Operation([](ApiClient &c) { return c.voidSale(kSaleId); })
                                  << QByteArray("POST") << "/api/sales/" + id + "/void/" << none;
        QTest::newRow("voidExpense") << Operation([](ApiClient &c) { return c.voidExpense(kSaleId); })
                                     << QByteArray("POST") << "/api/finance/expenses/" + id + "/void/" << none;
        QTest::newRow("voidIncome") << Operation([](ApiClient &c) { return c.voidIncome(kSaleId); })
                                    << QByteArray("POST") << "/api/finance/income/" + id + "/void/" << none;
        QTest::newRow("voidPOSTransaction") << Operation([](ApiClient &c) { return c.voidPOSTransaction(kSaleId); })
                                            << QByteArray("POST") << "/api/pos/" + id + "/void/" << none;
        // A supplier goes by DELETE on the record's own path, while the voids above POST to a
        // "/void/" path beneath it and leave the record in place, as pushesAreKeptByIdAndReadBack
        // shows for a sale.
        QTest::newRow("deleteSupplierRemote") << Operation([](ApiClient &c) { return c.deleteSupplierRemote(kSaleId); })
                                              << QByteArray("DELETE") << "/api/finance/suppliers/" + id + "/" << none;
        // Unlike its neighbours this call has a body, holding nothing but the changed field. The
        // payslip's id travels in the path alone.
        QTest::newRow("confirmPayslipPaidRemote")
            << Operation([](ApiClient &c) { return c.confirmPayslipPaidRemote(kSaleId); }) << QByteArray("PATCH")
            << "/api/payroll/payslips/" + id + "/" << QJsonValue(QJsonObject{{QStringLiteral("paid"), true}});

        // Customer credit and payments: optional keys are left out, never null.
        QTest::newRow("credit, from a sale")
            << Operation([](ApiClient &c) {
                   // The customer's id appears only in the path, while the credit's own id "cr1"
                   // goes into the body. The last two arguments are the sale's id and its
                   // reference, and they must not change places.
                   return c.addCustomerCreditRemote(QStringLiteral("cr1"), kCustomerId, 2500.0, QStringLiteral("s1"),
                                                    QStringLiteral("QV12345678ABC"));
               })
            << QByteArray("POST") << "/api/messaging/customers/" + kCustomerId + "/credit/"
            << QJsonValue(QJsonObject{{QStringLiteral("id"), QStringLiteral("cr1")},
                                      {QStringLiteral("amount"), 2500.0},
                                      {QStringLiteral("sale_id"), QStringLiteral("s1")},
                                      {QStringLiteral("sale_ref"), QStringLiteral("QV12345678ABC")}});
        // The comparison is exact, so a "sale_id" or "sale_ref" sent as null or as empty text
        // would fail this row just as a wrong amount would.
        QTest::newRow("credit, without a sale")
            << Operation([](ApiClient &c) { return c.addCustomerCreditRemote(QStringLiteral("cr1"), kCustomerId, 300.25); })
            << QByteArray("POST") << "/api/messaging/customers/" + kCustomerId + "/credit/"
            << QJsonValue(QJsonObject{{QStringLiteral("id"), QStringLiteral("cr1")}, {QStringLiteral("amount"), 300.25}});
        // The invoice comes before the note in the argument list. The two texts differ, so mixing
        // them up shows as swapped values in the body.
        QTest::newRow("payment, with invoice and note")
            << Operation([](ApiClient &c) {
                   return c.recordCustomerPaymentRemote(QStringLiteral("p1"), kCustomerId, 1000.0, QStringLiteral("cash"),
                                                        QStringLiteral("inv1"), QStringLiteral("part payment"));
               })
            << QByteArray("POST") << "/api/messaging/customers/" + kCustomerId + "/payment/"
            << QJsonValue(QJsonObject{{QStringLiteral("id"), QStringLiteral("p1")},
                                      {QStringLiteral("amount"), 1000.0},
                                      {QStringLiteral("mode"), QStringLiteral("cash")},
                                      {QStringLiteral("note"), QStringLiteral("part payment")},
                                      {QStringLiteral("invoice_id"), QStringLiteral("inv1")}});
        // Only the invoice key disappears when it is not given. The note stays in the body as a
        // JSON string even though the caller passed none.
        QTest::newRow("payment, without invoice or note")
            << Operation([](ApiClient &c) {
                   return c.recordCustomerPaymentRemote(QStringLiteral("p1"), kCustomerId, 1000.0, QStringLiteral("transfer"));
               })
            << QByteArray("POST") << "/api/messaging/customers/" + kCustomerId + "/payment/"
            << QJsonValue(QJsonObject{{QStringLiteral("id"), QStringLiteral("p1")},
                                      {QStringLiteral("amount"), 1000.0},
                                      {QStringLiteral("mode"), QStringLiteral("transfer")},
                                      {QStringLiteral("note"), QString()}});

        // Reads: GET without body or query.
        const QList<std::pair<const char *, Operation>> reads{
            {"/api/sales/", [](ApiClient &c) { return dropResult(c.fetchSales()); }},
            {"/api/finance/expenses/", [](ApiClient &c) { return dropResult(c.fetchExpenses()); }},
            {"/api/finance/income/", [](ApiClient &c) { return dropResult(c.fetchIncome()); }},
            {"/api/finance/suppliers/", [](ApiClient &c) { return dropResult(c.fetchSuppliers()); }},
            {"/api/messaging/customers/", [](ApiClient &c) { return dropResult(c.fetchCustomers()); }},
            {"/api/messaging/invoices/", [](ApiClient &c) { return dropResult(c.fetchInvoices()); }},
            {"/api/messaging/payments/", [](ApiClient &c) { return dropResult(c.fetchCustomerPayments()); }},
            {"/api/pos/", [](ApiClient &c) { return dropResult(c.fetchPOSTransactions()); }},
            {"/api/credit/", [](ApiClient &c) { return dropResult(c.fetchDebtors()); }},
            {"/api/students/", [](ApiClient &c) { return dropResult(c.fetchStudents()); }},
            {"/api/payroll/employees/", [](ApiClient &c) { return dropResult(c.fetchEmployees()); }},
            {"/api/payroll/payslips/", [](ApiClient &c) { return dropResult(c.fetchPayslips()); }},
            {"/api/proforma/", [](ApiClient &c) { return dropResult(c.fetchProforma()); }},
            {"/api/audit/", [](ApiClient &c) { return dropResult(c.fetchAuditLog()); }},
            {"/api/business/settings/", [](ApiClient &c) { return dropResult(c.fetchBusinessSettings()); }},
        };
        // The fetches return different result types, so each is wrapped in dropResult to fit the
        // one Operation type. The path doubles as the row's name, which is how a failing read is
        // told from the others.
        for (const auto &[path, operation] : reads)
            QTest::newRow(path) << operation << QByteArray("GET") << QString::fromLatin1(path) << none;
    }
    // Runs one row's operation against a fresh service and compares the single request that
    // arrived, part by part.
    void sendsTheRequest()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonValue, body);

        ApiTestFixture f;
        f.signInOwner();
        // Records that the deletes and changes act on.
        for (const char *collection : {"/api/finance/suppliers/", "/api/payroll/payslips/"})
            f.service.addToCollection(QLatin1String(collection), QJsonObject{{QStringLiteral("id"), kSaleId}});
        // Forgets whatever the sign-in sent, so that the count of one below belongs to the
        // operation alone. It has to come after the preparation and before the call.
        f.service.clearRequests();

        waitTask(operation(*f.client));

        // A repeated or additional request fails here. The check also has to precede
        // lastRequest(), since QCOMPARE leaves the function when nothing was sent.
        QCOMPARE(f.service.requests().size(), 1);
        const FakeService::Request &r = f.service.lastRequest();
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, path);
        // Holds for the reads too, because the table calls them without a since time.
        QCOMPARE(r.query, QString());
        // The raw bytes are checked, so even "{}" or "null" counts as a body where none is
        // expected. The bytes themselves serve as the failure message.
        if (body.isUndefined()) {
            QVERIFY2(r.body.isEmpty(), r.body.constData());
        } else {
            // Compares parsed JSON, so the order of keys and the spacing in the body do not
            // matter.
            QCOMPARE(r.json(), body);
        }
    }

    // Store operations start a push and carry on without awaiting it; the
    // values they pass are often temporaries that are gone long before the
    // request goes out.
    void operationsStartedWithTemporariesSendTheirValues()
    {
        ApiTestFixture f;
        f.signInOwner();
        f.service.clearRequests();

        // QCoro tasks begin to run when they are called, so all three operations are under way
        // before the first one is waited for. The vector only keeps hold of them.
        std::vector<QCoro::Task<>> started;
        // The QString made here is destroyed at the end of this statement. An operation that kept
        // a reference to its parameter past its first suspension would then build the request from
        // a dead object, so it needs its own copy.
        started.push_back(f.client->voidSale(QString(kSaleId)));
        started.push_back(f.client->pushSale(samplePayload()));
        started.push_back(f.client->recordCustomerPaymentRemote(QString(QStringLiteral("p1")), QString(kCustomerId), 50.0,
                                                             QString(QStringLiteral("cash")), QString(QStringLiteral("inv1")),
                                                             QString(QStringLiteral("note"))));
        // Tasks can be moved but not copied, hence the reference and the move.
        for (auto &task : started)
            waitTask(std::move(task));

        QCOMPARE(f.service.requests().size(), 3);
        // The three requests overlap, so each is looked up by path and method instead of by its
        // place in the order of arrival.
        QCOMPARE(f.service.requestsTo("/api/sales/" + kSaleId + "/void/", "POST").size(), 1);
        // One push is expected although the void's path starts with the same text, so this lookup
        // goes by the whole path, not by a prefix.
        const auto pushes = f.service.requestsTo(QStringLiteral("/api/sales/"), "POST");
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes.first().jsonObject(), samplePayload());
        const auto payments = f.service.requestsTo("/api/messaging/customers/" + kCustomerId + "/payment/", "POST");
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first().jsonObject(),
                 (QJsonObject{{QStringLiteral("id"), QStringLiteral("p1")},
                              {QStringLiteral("amount"), 50.0},
                              {QStringLiteral("mode"), QStringLiteral("cash")},
                              {QStringLiteral("note"), QStringLiteral("note")},
                              {QStringLiteral("invoice_id"), QStringLiteral("inv1")}}));
    }

    // Follows one sale through two pushes, a void and a read, and expects a single record that
    // carries the effect of all three.
    void pushesAreKeptByIdAndReadBack()
    {
        ApiTestFixture f;
        f.signInOwner();
        QJsonObject sale = samplePayload();
        waitTask(f.client->pushSale(sale));
        // The retry queue may push the same row again: still one sale.
        sale.insert(QStringLiteral("total"), 1600.0);
        waitTask(f.client->pushSale(sale));
        waitTask(f.client->voidSale(kSaleId));

        // The total must be the 1600 of the second push, not the 1500.5 of the first. The "voided"
        // flag can only come from the void, as the payload has no such key.
        const QList<QJsonObject> sales = waitTask(f.client->fetchSales());
        QCOMPARE(sales.size(), 1);
        QCOMPARE(sales.first().value(QLatin1String("total")).toDouble(), 1600.0);
        QCOMPARE(sales.first().value(QLatin1String("voided")), QJsonValue(true));
    }

    void businessSettingsAreReadAsAnObject()
    {
        ApiTestFixture f;
        f.signInOwner();
        waitTask(f.client->pushBusinessSettings(QJsonObject{{QStringLiteral("allow_price_override"), true}}));
        // The second push names a different key. Both values must be there afterwards, so a push
        // is merged into the kept settings and does not replace them.
        waitTask(f.client->pushBusinessSettings(QJsonObject{{QStringLiteral("pos_settings"), QJsonObject{{QStringLiteral("fee"), 50}}}}));
        const QJsonObject settings = waitTask(f.client->fetchBusinessSettings());
        QCOMPARE(settings.value(QLatin1String("allow_price_override")), QJsonValue(true));
        QCOMPARE(settings.value(QLatin1String("pos_settings")).toObject().value(QLatin1String("fee")).toInt(), 50);

        // A 200 whose body is a list is still a failure for a call that promises an object. It
        // surfaces as ApiReplyError, whereas a refusal by status is an ApiError.
        f.service.scriptReply(QStringLiteral("/api/business/settings/"), FakeService::Reply{200, QJsonArray{}});
        QVERIFY_THROWS_EXCEPTION(ApiReplyError, waitTask(f.client->fetchBusinessSettings()));
    }

    void pushAcceptsAnySuccessStatusAndReportsRefusals()
    {
        ApiTestFixture f;
        f.signInOwner();
        // Whatever the body of a success says, the push is accepted.
        f.service.scriptReply(QStringLiteral("/api/sales/"),
                              FakeService::Reply{202, QJsonObject{{QStringLiteral("error"), QStringLiteral("ignored")}}});
        // There is no result to compare: returning without an exception is the check, here for 202
        // and below for 204.
        waitTask(f.client->pushSale(samplePayload()));
        f.service.scriptReply(QStringLiteral("/api/sales/"), FakeService::Reply{204});
        waitTask(f.client->pushSale(samplePayload()));

        const QJsonObject refusal{{QStringLiteral("error"), QStringLiteral("Sale total mismatch")}};
        f.service.scriptReply(QStringLiteral("/api/sales/"), FakeService::Reply{400, refusal});
        try {
            waitTask(f.client->pushSale(samplePayload()));
            // Reached only when the push ended normally, so a swallowed refusal cannot pass
            // unnoticed.
            QFAIL("the refusal did not reach the caller");
        } catch (const ApiError &e) {
            // The error has to keep the status and the parsed body, because the service's reason
            // for refusing is found only there.
            QCOMPARE(e.kind(), ApiError::Kind::BadResponse);
            QCOMPARE(e.status(), std::optional<int>(400));
            QCOMPARE(e.body().toObject(), refusal);
        }
    }
};

// Starts a QCoreApplication without a GUI, which is enough for the event loop that the network
// replies and tasks depend on. The moc include below is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestBusinessOps)
#include "tst_business_ops.moc"
