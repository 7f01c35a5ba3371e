/*
 * Checks what the stock, device unit, category and waybill calls of ApiClient put on the wire and
 * how they hand answers back. Most calls are covered by a table: requestShapes_data pairs a call
 * with the method, path and body it must produce, and requestShapes runs the row against the fake
 * service through verifyCall. The remaining tests script a reply or fill a collection first, make
 * the call, then look at the result, the thrown error or the recorded requests. Each test and each
 * table row builds a fixture of its own, so scripted replies and recorded requests do not carry
 * over.
 */
#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "support/api_call_case.h"
#include "support/fake_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// The ids all differ, so a call that mixes up two arguments, such as the unit and the sale in
// sellDeviceUnitRemote, produces a path or body that no longer matches its row.
const QString kItem = QStringLiteral("0b7f4c2e-5d1a-4e8b-9c3f-2a6d8e1f7b90");
const QString kBatch = QStringLiteral("5a1c9e7d-3b2f-4d6a-8e0c-1f9b7a3d5c24");
const QString kUnit = QStringLiteral("c3e8a1f5-7b9d-4c2e-a6f0-8d4b2e9c1a73");
const QString kLocation = QStringLiteral("9d2b6f1a-4e8c-4a3d-b7f5-6c1e9a2d8b40");
const QString kSale = QStringLiteral("e6a4c8b2-1d5f-4f7a-9b3e-7a2c6e0d4f18");

QJsonObject payload(const QString &id)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Indomie Chicken")}};
}

// Appends one row to the table of requestShapes, so the column must have been added before the
// first call. Leaving out the body passes an undefined value, which is how a row says that the
// request carries none; an empty note, by contrast, has to be spelled out in the expected object.
void add(const char *name, std::function<void(ApiClient &)> run, const char *method, const QString &path,
         QJsonValue body = QJsonValue(QJsonValue::Undefined))
{
    QTest::newRow(name) << ApiCallCase{std::move(run), method, path, std::move(body), QString()};
}

} // namespace

class TestApiStock : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls the _data function first and then runs the test of the same name once per row,
    // so a failing row does not stop the later ones.
    void requestShapes_data();
    void requestShapes();
    void quantitiesGoOutAsWholeNumbers();
    void deductReturnsTheReply();
    void deductRefusesAReplyThatIsNotAnObject();
    void pagedFetches_data();
    void pagedFetches();
    void aRefusalReachesTheCaller();
};

void TestApiStock::requestShapes_data()
{
    QTest::addColumn<ApiCallCase>("c");
    // The rows run after this function has returned, so lambdas that use these local objects
    // capture them by value. The ids are namespace constants and need no capture, which is why the
    // other lambdas have an empty capture list.
    const QJsonObject item = payload(kItem);
    const QJsonObject batch{{QStringLiteral("id"), kBatch}, {QStringLiteral("qty"), 12}};
    const QJsonObject unit{{QStringLiteral("id"), kUnit}, {QStringLiteral("serial"), QStringLiteral("SN-1")}};

    // Items.
    add("pushInventoryItem", [=](ApiClient &c) { waitTask(c.pushInventoryItem(item)); }, "POST",
        "/api/inventory/", item);
    add("archiveInventoryItemRemote", [](ApiClient &c) { waitTask(c.archiveInventoryItemRemote(kItem)); }, "POST",
        "/api/inventory/" + kItem + "/archive/");
    // With a location the body gains location_id. The next row leaves the argument out and expects
    // the key to be missing altogether, while the empty note is still sent as an empty string.
    add("deductInventoryFefoRemote with location",
        [](ApiClient &c) {
            waitTask(c.deductInventoryFefoRemote(kItem, 4, QStringLiteral("sold"), QStringLiteral("Sale QV1"),
                                                  kLocation));
        },
        "POST", "/api/inventory/" + kItem + "/deduct/",
        QJsonObject{{"qty", 4}, {"location_id", kLocation}, {"kind", "sold"}, {"note", "Sale QV1"}});
    add("deductInventoryFefoRemote without location",
        [](ApiClient &c) {
            waitTask(c.deductInventoryFefoRemote(kItem, 2, QStringLiteral("adjusted"), QString()));
        },
        "POST", "/api/inventory/" + kItem + "/deduct/", QJsonObject{{"qty", 2}, {"kind", "adjusted"}, {"note", ""}});
    add("recordInventoryLossRemote",
        [](ApiClient &c) {
            waitTask(c.recordInventoryLossRemote(kItem, 3, QStringLiteral("damaged"), QStringLiteral("Dropped")));
        },
        "POST", "/api/inventory/" + kItem + "/record-loss/",
        QJsonObject{{"qty", 3}, {"reason", "damaged"}, {"note", "Dropped"}});

    // Stock batches.
    add("pushInventoryBatch", [=](ApiClient &c) { waitTask(c.pushInventoryBatch(kItem, batch)); }, "POST",
        "/api/inventory/" + kItem + "/batches/", batch);
    // A quantity of 0 is a real change, a batch that has run out, and must reach the service
    // rather than be dropped as an empty value.
    add("updateInventoryBatchRemote",
        [](ApiClient &c) {
            const QJsonObject changes{{"qty", 0}};
            waitTask(c.updateInventoryBatchRemote(kBatch, changes));
        },
        "PATCH", "/api/inventory/batches/" + kBatch + "/", QJsonObject{{"qty", 0}});
    // The batch id appears only in the path; the body comes from batchTransferPayload, which names
    // the target to_location_id and not location_id as the deduction does.
    add("transferBatchRemote",
        [](ApiClient &c) { waitTask(c.transferBatchRemote(kBatch, batchTransferPayload(kLocation, 5, QStringLiteral("To branch")))); },
        "POST", "/api/inventory/batches/" + kBatch + "/transfer/",
        QJsonObject{{"to_location_id", kLocation}, {"qty", 5}, {"note", "To branch"}});

    // Device units.
    add("pushDeviceUnit", [=](ApiClient &c) { waitTask(c.pushDeviceUnit(kItem, unit)); }, "POST",
        "/api/inventory/" + kItem + "/units/", unit);
    add("createSoldDeviceUnitRemote", [=](ApiClient &c) { waitTask(c.createSoldDeviceUnitRemote(kItem, unit)); },
        "POST", "/api/inventory/" + kItem + "/units/sold/", unit);
    add("sellDeviceUnitRemote", [](ApiClient &c) { waitTask(c.sellDeviceUnitRemote(kUnit, kSale)); }, "POST",
        "/api/inventory/units/" + kUnit + "/sell/", QJsonObject{{"sale_id", kSale}});
    // This row expects no body at all, while the two rows after it omit the note argument and
    // still expect a note key holding an empty string.
    add("restockUnitRemote sends no body", [](ApiClient &c) { waitTask(c.restockUnitRemote(kUnit)); }, "POST",
        "/api/inventory/units/" + kUnit + "/restock/");
    add("writeOffUnitRemote sends an empty note", [](ApiClient &c) { waitTask(c.writeOffUnitRemote(kUnit)); },
        "POST", "/api/inventory/units/" + kUnit + "/write-off/", QJsonObject{{"note", ""}});
    add("markUnitDamagedRemote sends an empty note", [](ApiClient &c) { waitTask(c.markUnitDamagedRemote(kUnit)); },
        "POST", "/api/inventory/units/" + kUnit + "/mark-damaged/", QJsonObject{{"note", ""}});
    add("transferUnitRemote",
        [](ApiClient &c) { waitTask(c.transferUnitRemote(kUnit, kLocation, QStringLiteral("Moved"))); }, "POST",
        "/api/inventory/units/" + kUnit + "/transfer/", QJsonObject{{"to_location_id", kLocation}, {"note", "Moved"}});

    // Categories, unit types and services.
    add("pushInventoryCategory", [=](ApiClient &c) { waitTask(c.pushInventoryCategory(item)); }, "POST",
        "/api/inventory/categories/", item);
    // Deletions carry the id in the path only and use the DELETE method, unlike the archiving of
    // an item, which is a POST to a sub-path.
    add("deleteInventoryCategoryRemote", [](ApiClient &c) { waitTask(c.deleteInventoryCategoryRemote(kItem)); },
        "DELETE", "/api/inventory/categories/" + kItem + "/");
    add("pushInventoryUnit", [=](ApiClient &c) { waitTask(c.pushInventoryUnit(item)); }, "POST",
        "/api/inventory/unit-types/", item);
    add("deleteInventoryUnitRemote", [](ApiClient &c) { waitTask(c.deleteInventoryUnitRemote(kItem)); }, "DELETE",
        "/api/inventory/unit-types/" + kItem + "/");
    add("pushService", [=](ApiClient &c) { waitTask(c.pushService(item)); }, "POST", "/api/inventory/services/",
        item);

    // Returns and waybills.
    add("processReturnRemote", [=](ApiClient &c) { waitTask(c.processReturnRemote(item)); }, "POST",
        "/api/inventory/returns/process/", item);
    add("processProductReturnRemote", [=](ApiClient &c) { waitTask(c.processProductReturnRemote(item)); }, "POST",
        "/api/inventory/product-returns/process/", item);
    add("pushWaybill", [=](ApiClient &c) { waitTask(c.pushWaybill(item)); }, "POST", "/api/inventory/waybills/",
        item);
    add("markWaybillReceivedRemote with a receiver",
        [](ApiClient &c) {
            waitTask(c.markWaybillReceivedRemote(kItem, QStringLiteral("u-7"), QStringLiteral("Ada Obi")));
        },
        "POST", "/api/inventory/waybills/" + kItem + "/receive/",
        QJsonObject{{"received_by_staff_id", "u-7"}, {"received_by_staff_name", "Ada Obi"}});
    // Unlike the optional keys of other operations, both keys go out as null.
    add("markWaybillReceivedRemote without a receiver",
        [](ApiClient &c) { waitTask(c.markWaybillReceivedRemote(kItem, std::nullopt, std::nullopt)); }, "POST",
        "/api/inventory/waybills/" + kItem + "/receive/",
        QJsonObject{{"received_by_staff_id", QJsonValue::Null}, {"received_by_staff_name", QJsonValue::Null}});
}

void TestApiStock::requestShapes()
{
    QFETCH(ApiCallCase, c);
    ApiFixture f;
    verifyCall(f, c);
}

// Compares the raw bytes of the bodies, because a JSON number that has been parsed no longer shows
// whether it was written as 7 or 7.0.
void TestApiStock::quantitiesGoOutAsWholeNumbers()
{
    ApiFixture f;
    waitTask(f.client->deductInventoryFefoRemote(kItem, 7, QStringLiteral("sold"), QString()));
    waitTask(f.client->recordInventoryLossRemote(kItem, 8, QStringLiteral("expired"), QString()));
    waitTask(f.client->transferBatchRemote(kBatch, batchTransferPayload(kLocation, 9, QString())));
    const auto &requests = f.service.requests();
    // The loop pairs requests and expected texts by index, so the count is settled first: three
    // calls, three requests, in the order in which they were made.
    QCOMPARE(requests.size(), 3);
    const QList<QByteArray> expected{"\"qty\":7", "\"qty\":8", "\"qty\":9"};
    for (qsizetype i = 0; i < requests.size(); ++i) {
        QVERIFY2(requests.at(i).body.contains(expected.at(i)), requests.at(i).body.constData());
        // The check above is not enough alone: a body with "qty":7.0 also contains "qty":7.
        // Looking for the same text followed by a dot catches the fraction.
        QVERIFY2(!requests.at(i).body.contains(expected.at(i) + '.'), requests.at(i).body.constData());
    }
}

void TestApiStock::deductReturnsTheReply()
{
    ApiFixture f;
    const QString path = "/api/inventory/" + kItem + "/deduct/";
    FakeService::Reply reply;
    reply.body = QJsonObject{{"deducted", 3}, {"remaining", 9}};
    // The reply must be scripted before the call, as the service answers while waitTask runs.
    f.service.scriptReply(path, reply);
    const QJsonObject result =
        waitTask(f.client->deductInventoryFefoRemote(kItem, 3, QStringLiteral("sold"), QString()));
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between macro arguments.
    QCOMPARE(result, (QJsonObject{{"deducted", 3}, {"remaining", 9}}));
}

// The scripted reply is well-formed JSON but an array, where the caller expects an object. The
// client has to throw ApiReplyError instead of returning an empty object that would look like a
// deduction without result.
void TestApiStock::deductRefusesAReplyThatIsNotAnObject()
{
    ApiFixture f;
    const QString path = "/api/inventory/" + kItem + "/deduct/";
    FakeService::Reply reply;
    reply.body = QJsonArray{1, 2};
    f.service.scriptReply(path, reply);
    QVERIFY_THROWS_EXCEPTION(ApiReplyError,
                             waitTask(f.client->deductInventoryFefoRemote(kItem, 3, QStringLiteral("sold"),
                                                                           QString())));
}

void TestApiStock::pagedFetches_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::function<QList<QJsonObject>(ApiClient &)>>("fetch");
    // Turns a pointer to an ApiClient member into a row. The explicit std::function gives every
    // row the type declared for the column; a bare lambda would have a type of its own and would
    // not match it.
    const auto row = [](const char *name, const char *path, auto member) {
        QTest::newRow(name) << QString::fromLatin1(path)
                            << std::function<QList<QJsonObject>(ApiClient &)>(
                                   [member](ApiClient &c) { return waitTask((c.*member)()); });
    };
    row("fetchInventory", "/api/inventory/", &ApiClient::fetchInventory);
    row("fetchInventoryCategories", "/api/inventory/categories/", &ApiClient::fetchInventoryCategories);
    row("fetchInventoryUnits", "/api/inventory/unit-types/", &ApiClient::fetchInventoryUnits);
    row("fetchServices", "/api/inventory/services/", &ApiClient::fetchServices);
    row("fetchDeviceReturns", "/api/inventory/returns/", &ApiClient::fetchDeviceReturns);
}

void TestApiStock::pagedFetches()
{
    QFETCH(QString, path);
    QFETCH(std::function<QList<QJsonObject>(ApiClient &)>, fetch);
    ApiFixture f;
    // Five rows at two per page force the client to go on past the first page, and the last page
    // is only half full.
    f.service.setPageSize(2);
    QList<QJsonObject> kept;
    for (int i = 1; i <= 5; ++i) {
        QJsonObject o{{"id", QStringLiteral("row-%1").arg(i)}, {"n", i}};
        // Inventory rows also carry nested batches with an empty events list, so the comparison
        // below fails if the client drops or reshapes nested data.
        if (path == QLatin1String("/api/inventory/"))
            o.insert("batches", QJsonArray{QJsonObject{{"id", "b"}, {"events", QJsonArray{}}}});
        kept << o;
    }
    f.service.setCollection(path, kept);

    const QList<QJsonObject> got = fetch(*f.client);

    // Compares order as well as content: the pages must be joined in sequence, with no row lost or
    // repeated at a page boundary.
    QCOMPARE(got, kept);
    const auto requests = f.service.requestsTo(path, "GET");
    QCOMPARE(requests.size(), 3); // pages of 2, 2 and 1
    QCOMPARE(requests.first().query, QString()); // no since on these lists
}

// A 400 from the service has to surface as an ApiError that still holds the status and the parsed
// body, so that a caller can show the reason given in detail.
void TestApiStock::aRefusalReachesTheCaller()
{
    ApiFixture f;
    FakeService::Reply refusal;
    refusal.status = 400;
    refusal.body = QJsonObject{{"detail", "Unknown location."}};
    f.service.scriptReply("/api/inventory/batches/" + kBatch + "/transfer/", refusal);
    try {
        waitTask(f.client->transferBatchRemote(kBatch, batchTransferPayload(kLocation, 1, QString())));
        // Reached only if the call returns normally. Without it the test would pass when no
        // exception is thrown, since all comparisons sit in the handler.
        QFAIL("the refusal was swallowed");
    } catch (const ApiError &e) {
        QCOMPARE(e.kind(), ApiError::Kind::BadResponse);
        QCOMPARE(e.status(), std::optional<int>(400));
        QCOMPARE(e.body().toObject().value("detail").toString(), QStringLiteral("Unknown location."));
    }
}

// The calls need an event loop but no windows, so the main function creates a core application
// only. The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestApiStock)
#include "tst_api_stock.moc"
