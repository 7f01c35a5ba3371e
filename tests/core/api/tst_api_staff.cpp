/*
 * Checks the staff, restaurant and production calls of ApiClient against a scripted fake service,
 * covering both what goes out on the wire and what is made of the replies. Qt Test fills a table
 * from a function ending in _data, then runs the test of the same name once per row. Rows carry
 * the client call as a stored function, so one test body serves many endpoints. Each run builds
 * its own ApiFixture, scripts replies or a collection by path, makes the call through waitTask,
 * and then compares the result, the recorded requests or the thrown ApiReplyError.
 */
#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "support/api_call_case.h"
#include "support/fake_service.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

// Shared by paths, bodies and the query string, so a row can check that the id lands in the right
// place. It holds only hex digits and hyphens, which need no percent-encoding, so "item_id=" + kId
// can be compared as plain text.
const QString kId = QStringLiteral("7c1e5a9b-2d4f-4b8e-a3c6-9f0d2e7b5a14");

// Adds one row for a call whose reply content does not matter. The default body is Undefined
// rather than null: it stands for no expected body, which differs from a JSON null. Rows that need
// a particular reply bypass this helper and build ApiCallCase directly with replyWith().
void add(const char *name, std::function<void(ApiClient &)> run, const char *method, const QString &path,
         QJsonValue body = QJsonValue(QJsonValue::Undefined), const QString &query = QString())
{
    QTest::newRow(name) << ApiCallCase{std::move(run), method, path, std::move(body), query};
}

// Sets just the body; the other fields of the reply keep their defaults.
FakeService::Reply replyWith(const QJsonValue &body)
{
    FakeService::Reply r;
    r.body = body;
    return r;
}

using ListFetch = std::function<QList<QJsonObject>(ApiClient &)>;
using ObjectCall = std::function<QJsonObject(ApiClient &)>;

} // namespace

// Private slots are the test functions Qt Test finds by name, so a table function must keep the
// exact name of its test plus _data. A slot without a table, such as staffListMustBeABareList,
// runs once.
class TestApiStaff : public QObject
{
    Q_OBJECT

private slots:
    void requestShapes_data();
    void requestShapes();
    void objectReplies_data();
    void objectReplies();
    void staffListMustBeABareList();
    void tabsAndMenuBatchesReadOneReply_data();
    void tabsAndMenuBatchesReadOneReply();
    void tabsAndMenuBatchesRefuseOtherShapes_data();
    void tabsAndMenuBatchesRefuseOtherShapes();
    void pagedFetches_data();
    void pagedFetches();
};

void TestApiStaff::requestShapes_data()
{
    // The column name must match the variable name given to QFETCH in requestShapes().
    QTest::addColumn<ApiCallCase>("c");
    // The phone and pin are texts with a leading zero. Sent as numbers they would lose it, "0420"
    // becoming 420, and the body comparison would fail.
    const QJsonObject staff{{"id", kId},         {"name", "Ada Obi"},      {"phone", "08031234567"},
                            {"pin", "0420"},     {"role", "stock_controller"}, {"location", "loc-1"},
                            {"position", "pos-1"}};
    // One payload serves several push calls, since the expected body is simply what was passed in.
    // The lambdas capture it by value because they run after this function has returned; a
    // reference would dangle by then.
    const QJsonObject payload{{"id", kId}, {"name", "Ikeja branch"}};

    // Staff, locations, positions and the business.
    add("pushStaff", [=](ApiClient &c) { waitTask(c.pushStaff(staff)); }, "POST", "/api/staff/members/add/", staff);
    // The id belongs in the path only. The body holds the changed field alone, so an id or
    // unchanged fields added to it would not match.
    add("updateStaffMember",
        [](ApiClient &c) {
            const QJsonObject changes{{"is_active", false}};
            waitTask(c.updateStaffMember(kId, changes));
        },
        "PATCH", "/api/staff/members/" + kId + "/", QJsonObject{{"is_active", false}});
    add("pushLocation", [=](ApiClient &c) { waitTask(c.pushLocation(payload)); }, "POST", "/api/staff/locations/",
        payload);
    add("pushPosition", [=](ApiClient &c) { waitTask(c.pushPosition(payload)); }, "POST", "/api/staff/positions/",
        payload);
    add("updatePositionRemote", [=](ApiClient &c) { waitTask(c.updatePositionRemote(kId, payload)); }, "PATCH",
        "/api/staff/positions/" + kId + "/", payload);
    // With no body argument the row expects Undefined; the id in the path says what to delete.
    add("deletePositionRemote", [](ApiClient &c) { waitTask(c.deletePositionRemote(kId)); }, "DELETE",
        "/api/staff/positions/" + kId + "/");
    add("changeMyPin", [](ApiClient &c) { waitTask(c.changeMyPin(QStringLiteral("0917"))); }, "POST",
        "/api/staff/pin/change/", QJsonObject{{"pin", "0917"}});
    add("updateBusinessInfo",
        [](ApiClient &c) { waitTask(c.updateBusinessInfo(QStringLiteral("3 Allen Avenue, Ikeja"))); }, "PATCH",
        "/api/staff/business/update/", QJsonObject{{"address", "3 Allen Avenue, Ikeja"}});
    add("resetBusiness", [](ApiClient &c) { waitTask(c.resetBusiness(QStringLiteral("1234"))); }, "POST",
        "/api/staff/business/reset/", QJsonObject{{"pin", "1234"}});
    add("enableModule", [](ApiClient &c) { waitTask(c.enableModule(QStringLiteral("restaurant"))); }, "POST",
        "/api/staff/modules/enable/", QJsonObject{{"module", "restaurant"}});
    add("disableModule", [](ApiClient &c) { waitTask(c.disableModule(QStringLiteral("pos"))); }, "POST",
        "/api/staff/modules/disable/", QJsonObject{{"module", "pos"}});

    // Restaurant.
    add("closeTabRemote with a sale",
        [](ApiClient &c) { waitTask(c.closeTabRemote(QStringLiteral("15"), QStringLiteral("sale-9"))); }, "POST",
        "/api/restaurant/tabs/15/close/", QJsonObject{{"sale_id", "sale-9"}});
    // A tab closed without a sale sends an empty text: not null, not absent.
    add("closeTabRemote without a sale", [](ApiClient &c) { waitTask(c.closeTabRemote(QStringLiteral("15"), {})); },
        "POST", "/api/restaurant/tabs/15/close/", QJsonObject{{"sale_id", ""}});
    // Accepting sends no body, while rejecting the same round must carry the reason.
    add("acceptOrderRoundRemote", [](ApiClient &c) { waitTask(c.acceptOrderRoundRemote(QStringLiteral("r-3"))); },
        "POST", "/api/restaurant/order-rounds/r-3/accept/");
    add("rejectOrderRoundRemote",
        [](ApiClient &c) { waitTask(c.rejectOrderRoundRemote(QStringLiteral("r-3"), QStringLiteral("Sold out"))); },
        "POST", "/api/restaurant/order-rounds/r-3/reject/", QJsonObject{{"reason", "Sold out"}});
    // Without an item no query at all; with one, the single "item_id".
    QTest::newRow("fetchMenuBatches for every item")
        << ApiCallCase{[](ApiClient &c) { waitTask(c.fetchMenuBatches()); }, "GET", "/api/restaurant/menu-batches/",
                       QJsonValue(QJsonValue::Undefined), QString(), replyWith(QJsonArray{})};
    QTest::newRow("fetchMenuBatches for one item")
        << ApiCallCase{[](ApiClient &c) { waitTask(c.fetchMenuBatches(kId)); }, "GET", "/api/restaurant/menu-batches/",
                       QJsonValue(QJsonValue::Undefined), "item_id=" + kId, replyWith(QJsonArray{})};
    add("openMenuBatchRemote",
        [](ApiClient &c) { waitTask(c.openMenuBatchRemote(kId, QStringLiteral("Jollof rice"), 25000.5)); }, "POST",
        "/api/restaurant/menu-batches/open/",
        QJsonObject{{"item_id", kId}, {"item_name", "Jollof rice"}, {"cost_added", 25000.5}});
    add("closeMenuBatchRemote", [](ApiClient &c) { waitTask(c.closeMenuBatchRemote(QStringLiteral("mb-2"), 1200)); },
        "POST", "/api/restaurant/menu-batches/mb-2/close/", QJsonObject{{"value_left", 1200}});
    add("pushDayLine", [=](ApiClient &c) { waitTask(c.pushDayLine(payload)); }, "POST", "/api/restaurant/day-lines/",
        payload);
    // "reason" and "note" always go out as empty texts.
    add("closeDayLineRemote carried over", [](ApiClient &c) { waitTask(c.closeDayLineRemote(kId, true, 4)); },
        "POST", "/api/restaurant/day-lines/" + kId + "/close/",
        QJsonObject{{"closed_qty", 4}, {"carried_over", true}, {"reason", ""}, {"note", ""}});
    // Zero and false must still be sent. A body that dropped such values would lack "closed_qty"
    // and "carried_over" and fail here, though the row above would pass.
    add("closeDayLineRemote not carried over", [](ApiClient &c) { waitTask(c.closeDayLineRemote(kId, false, 0)); },
        "POST", "/api/restaurant/day-lines/" + kId + "/close/",
        QJsonObject{{"closed_qty", 0}, {"carried_over", false}, {"reason", ""}, {"note", ""}});
    add("pushCombo", [=](ApiClient &c) { waitTask(c.pushCombo(payload)); }, "POST", "/api/restaurant/combos/",
        payload);
    add("deleteComboRemote", [](ApiClient &c) { waitTask(c.deleteComboRemote(kId)); }, "DELETE",
        "/api/restaurant/combos/" + kId + "/");
    add("pushDishRecipe", [=](ApiClient &c) { waitTask(c.pushDishRecipe(payload)); }, "POST",
        "/api/restaurant/dish-recipes/", payload);

    // Production.
    add("pushProductionBatch", [=](ApiClient &c) { waitTask(c.pushProductionBatch(payload)); }, "POST",
        "/api/production/batches/", payload);
    // Covers productionCompletionPayload() together with the call: 40 must come out as
    // "qty_produced" and 3500.75 as "other_cost".
    add("completeProductionBatchRemote",
        [](ApiClient &c) { waitTask(c.completeProductionBatchRemote(kId, productionCompletionPayload(40, 3500.75))); }, "POST",
        "/api/production/batches/" + kId + "/complete/", QJsonObject{{"qty_produced", 40}, {"other_cost", 3500.75}});
    // Voiding is a POST to an address below the batch, whereas deleting, in the next row, is a
    // DELETE on the batch itself.
    add("voidProductionBatch", [](ApiClient &c) { waitTask(c.voidProductionBatch(kId)); }, "POST",
        "/api/production/batches/" + kId + "/void/");
    add("deleteProductionBatchRemote", [](ApiClient &c) { waitTask(c.deleteProductionBatchRemote(kId)); }, "DELETE",
        "/api/production/batches/" + kId + "/");
}

void TestApiStaff::requestShapes()
{
    QFETCH(ApiCallCase, c);
    // A fresh fixture per row keeps requests and scripted replies of one row out of the next.
    ApiFixture f;
    verifyCall(f, c);
}

void TestApiStaff::objectReplies_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ObjectCall>("run");
    // The call is wrapped in ObjectCall because a streamed value must have exactly the type of its
    // column; a bare lambda has a type of its own.
    QTest::newRow("updateBusinessInfo") << QStringLiteral("/api/staff/business/update/")
                                        << ObjectCall([](ApiClient &c) {
                                               return waitTask(c.updateBusinessInfo(QStringLiteral("x")));
                                           });
    QTest::newRow("enableModule") << QStringLiteral("/api/staff/modules/enable/") << ObjectCall([](ApiClient &c) {
        return waitTask(c.enableModule(QStringLiteral("students")));
    });
    QTest::newRow("disableModule") << QStringLiteral("/api/staff/modules/disable/") << ObjectCall([](ApiClient &c) {
        return waitTask(c.disableModule(QStringLiteral("students")));
    });
    QTest::newRow("openMenuBatchRemote") << QStringLiteral("/api/restaurant/menu-batches/open/")
                                         << ObjectCall([](ApiClient &c) {
                                                return waitTask(c.openMenuBatchRemote(kId, QStringLiteral("Rice"), 0));
                                            });
    QTest::newRow("closeMenuBatchRemote") << QStringLiteral("/api/restaurant/menu-batches/mb-1/close/")
                                          << ObjectCall([](ApiClient &c) {
                                                 return waitTask(c.closeMenuBatchRemote(QStringLiteral("mb-1"), 0));
                                             });
    QTest::newRow("closeDayLineRemote") << QString("/api/restaurant/day-lines/" + kId + "/close/")
                                        << ObjectCall([](ApiClient &c) {
                                               return waitTask(c.closeDayLineRemote(kId, false, 1));
                                           });
}

// Each gives the reply object as it came, and refuses a reply that is not
// an object rather than handing back an empty one.
void TestApiStaff::objectReplies()
{
    QFETCH(QString, path);
    QFETCH(ObjectCall, run);
    ApiFixture f;
    // The same answer is used for all rows. Its fields need not suit the endpoint, because the
    // object has to come back unchanged.
    const QJsonObject answer{{"id", "mb-1"}, {"status", "open"}, {"modules", QJsonArray{"pos"}}};
    f.service.scriptReply(path, replyWith(answer));
    QCOMPARE(run(*f.client), answer);

    // The same object inside a one-element list must be refused, not unwrapped.
    f.service.scriptReply(path, replyWith(QJsonArray{answer}));
    QVERIFY_THROWS_EXCEPTION(ApiReplyError, run(*f.client));
}

// The staff list accepts less than the tabs and menu batches do: those also take an object with
// "results", which is an error here.
void TestApiStaff::staffListMustBeABareList()
{
    ApiFixture f;
    const QString path = QStringLiteral("/api/staff/members/");
    const QJsonObject ada{{"id", "u-1"}, {"name", "Ada"}};
    const QJsonObject bayo{{"id", "u-2"}, {"name", "Bayo"}};

    f.service.scriptReply(path, replyWith(QJsonArray{ada, bayo}));
    // The parentheses around the expected list are needed: the preprocessor would otherwise split
    // the macro argument at the comma inside the braces.
    QCOMPARE(waitTask(f.client->fetchStaffList()), (QList<QJsonObject>{ada, bayo}));
    QCOMPARE(f.service.requestsTo(path, "GET").size(), 1);

    // A paged object is refused, not read as an empty list.
    f.service.scriptReply(path, replyWith(QJsonObject{{"results", QJsonArray{ada}}, {"next", QJsonValue::Null}}));
    QVERIFY_THROWS_EXCEPTION(ApiReplyError, waitTask(f.client->fetchStaffList()));

    // One wrong element fails the whole fetch. Returning just Ada would hide that a member was
    // lost.
    f.service.scriptReply(path, replyWith(QJsonArray{ada, QStringLiteral("Bayo")}));
    QVERIFY_THROWS_EXCEPTION(ApiReplyError, waitTask(f.client->fetchStaffList()));
}

void TestApiStaff::tabsAndMenuBatchesReadOneReply_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ListFetch>("fetch");
    // Tells the test whether to send the two rows as a bare list or wrapped in "results"; the
    // expected outcome is the same.
    QTest::addColumn<bool>("paged");
    // Declared as ListFetch rather than auto so that the streamed type matches the "fetch" column.
    const ListFetch tabs = [](ApiClient &c) { return waitTask(c.fetchOpenTabs()); };
    const ListFetch batches = [](ApiClient &c) { return waitTask(c.fetchMenuBatches()); };
    QTest::newRow("open tabs as a bare list") << QStringLiteral("/api/restaurant/tabs/") << tabs << false;
    QTest::newRow("open tabs as a page") << QStringLiteral("/api/restaurant/tabs/") << tabs << true;
    QTest::newRow("menu batches as a bare list") << QStringLiteral("/api/restaurant/menu-batches/") << batches << false;
    QTest::newRow("menu batches as a page") << QStringLiteral("/api/restaurant/menu-batches/") << batches << true;
}

void TestApiStaff::tabsAndMenuBatchesReadOneReply()
{
    QFETCH(QString, path);
    QFETCH(ListFetch, fetch);
    QFETCH(bool, paged);
    ApiFixture f;
    const QJsonObject one{{"id", "t-1"}, {"table_number", "4"}};
    const QJsonObject two{{"id", "t-2"}, {"table_number", "7"}};
    const QJsonArray list{one, two};
    // The "next" address of a page is not followed.
    const QString next = f.service.baseUrl().toString() + path + QStringLiteral("?page=2");
    // Both branches are turned into QJsonValue because an object and an array share no common type
    // for the conditional.
    f.service.scriptReply(path, replyWith(paged ? QJsonValue(QJsonObject{{"results", list}, {"next", next}})
                                                : QJsonValue(list)));
    // A second reply waits in case the client asks again. Following "next" would add t-3 to the
    // result and raise the request count to 2, so both checks below would fail.
    f.service.scriptReply(path, replyWith(QJsonObject{{"results", QJsonArray{QJsonObject{{"id", "t-3"}}}}}));

    QCOMPARE(fetch(*f.client), (QList<QJsonObject>{one, two}));
    // Counts requests to every path, so a follow-up sent elsewhere would show too.
    QCOMPARE(f.service.requests().size(), 1);
}

void TestApiStaff::tabsAndMenuBatchesRefuseOtherShapes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ListFetch>("fetch");
    QTest::addColumn<QJsonValue>("reply");
    const ListFetch tabs = [](ApiClient &c) { return waitTask(c.fetchOpenTabs()); };
    // Fetches for one item, yet the reply is scripted under the path alone, without the query.
    const ListFetch batches = [](ApiClient &c) { return waitTask(c.fetchMenuBatches(QStringLiteral("i-1"))); };
    const QString tabsPath = QStringLiteral("/api/restaurant/tabs/");
    const QString batchesPath = QStringLiteral("/api/restaurant/menu-batches/");
    // A count of 0 does not make this an empty list: without "results" the shape is unknown and
    // must raise an error.
    QTest::newRow("tabs: object without results") << tabsPath << tabs << QJsonValue(QJsonObject{{"count", 0}});
    QTest::newRow("tabs: an element that is not an object")
        << tabsPath << tabs << QJsonValue(QJsonArray{QJsonObject{{"id", "t"}}, 5});
    QTest::newRow("tabs: results that are not a list")
        << tabsPath << tabs << QJsonValue(QJsonObject{{"results", "none"}});
    QTest::newRow("batches: a text reply") << batchesPath << batches << QJsonValue(QStringLiteral("oops"));
    // The page wrapper is valid here, so this row shows that elements inside "results" are checked
    // as well as those of a bare list.
    QTest::newRow("batches: an element that is not an object")
        << batchesPath << batches << QJsonValue(QJsonObject{{"results", QJsonArray{QJsonValue::Null}}});
}

void TestApiStaff::tabsAndMenuBatchesRefuseOtherShapes()
{
    QFETCH(QString, path);
    QFETCH(ListFetch, fetch);
    QFETCH(QJsonValue, reply);
    ApiFixture f;
    f.service.scriptReply(path, replyWith(reply));
    QVERIFY_THROWS_EXCEPTION(ApiReplyError, fetch(*f.client));
}

void TestApiStaff::pagedFetches_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ListFetch>("fetch");
    // Takes a pointer to the fetch method. Default arguments do not apply through such a pointer,
    // so a method listed here must take no parameters. The pointer is captured by value because
    // the call runs after this function has ended.
    const auto row = [](const char *name, const char *path, auto member) {
        QTest::newRow(name) << QString::fromLatin1(path)
                            << ListFetch([member](ApiClient &c) { return waitTask((c.*member)()); });
    };
    row("fetchLocations", "/api/staff/locations/", &ApiClient::fetchLocations);
    row("fetchPositions", "/api/staff/positions/", &ApiClient::fetchPositions);
    row("fetchDayLines", "/api/restaurant/day-lines/", &ApiClient::fetchDayLines);
    row("fetchCombos", "/api/restaurant/combos/", &ApiClient::fetchCombos);
    row("fetchDishRecipes", "/api/restaurant/dish-recipes/", &ApiClient::fetchDishRecipes);
    row("fetchProductionBatches", "/api/production/batches/", &ApiClient::fetchProductionBatches);
}

// In contrast to tabs and menu batches, these fetches must go on through the pages until the
// collection is complete.
void TestApiStaff::pagedFetches()
{
    QFETCH(QString, path);
    QFETCH(ListFetch, fetch);
    ApiFixture f;
    // Three rows at two per page give pages of 2 and 1, the smallest case with a full page
    // followed by a partial one. Hence exactly two requests are expected below.
    f.service.setPageSize(2);
    QList<QJsonObject> kept;
    for (int i = 1; i <= 3; ++i)
        kept << QJsonObject{{"id", QStringLiteral("row-%1").arg(i)}, {"n", i}};
    f.service.setCollection(path, kept);

    // The comparison covers order as well: row-1 and row-2 from the first page, then row-3 from
    // the second.
    QCOMPARE(fetch(*f.client), kept);
    const auto requests = f.service.requestsTo(path, "GET");
    QCOMPARE(requests.size(), 2);
    // The first request goes out without a query, leaving the page size to the service.
    QCOMPARE(requests.first().query, QString());
}

// Runs the tests with a QCoreApplication, so there is an event loop but no need for a display. The
// moc file is included after it because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(TestApiStaff)
#include "tst_api_staff.moc"
