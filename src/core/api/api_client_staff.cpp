/*
 * Pairs two layers for one service. The apicall functions only build an ApiCall, a value holding a
 * name, a method, a path, a label and sometimes a body, and send nothing. The ApiClient coroutines
 * do the sending, either by handing such a description to perform() or by giving method, path and
 * body straight to call(). Replies that matter to the caller go through requireObject,
 * requireObjectList or listOrResults together with the path, while longer lists come from
 * fetchAllPages. No state is kept between calls here, so order matters only within a method:
 * describe, send, then read the reply.
 */
#include "core/api/api_client.h"

// Staff accounts, locations, positions, PINs and the business (under
// /api/staff/), the restaurant (under /api/restaurant/) and production runs
// (under /api/production/).

namespace {

// Ids go into paths as they are: they are the device's own UUIDs or the
// service's own ids.
QString idPath(const char *prefix, const QString &id, const char *suffix)
{
    // Plain joining without escaping: "/api/staff/positions/", "p1" and "/" give
    // "/api/staff/positions/p1/". The suffix has to bring its own leading slash, and an empty id
    // would leave a double slash, so callers must pass a real id.
    return QLatin1String(prefix) + id + QLatin1String(suffix);
}

} // namespace

// --- call descriptions ---

ApiCall apicall::deletePosition(const QString &positionId)
{
    return apicall::make("delete_position", "DELETE", idPath("/api/staff/positions/", positionId, "/"),
                    QStringLiteral("position delete"));
}

ApiCall apicall::updateBusinessInfo(const QString &address)
{
    return apicall::make("business_info", "PATCH", QStringLiteral("/api/staff/business/update/"),
                    QStringLiteral("business address"), QJsonObject{{QStringLiteral("address"), address}});
}

// The description holds the account but not the PIN: the body starts as an empty object, and the
// PIN is handed to withPin separately, as ApiClient::changeMyPin does. Code that keeps or shows
// the description therefore has no PIN in it.
ApiCall apicall::changeMyPin(const QString &userId)
{
    ApiCall call = apicall::make("pin_change", "POST", QStringLiteral("/api/staff/pin/change/"),
                            QStringLiteral("PIN change"), QJsonObject{});
    // The path is the same for all accounts, so this field is the one place where the description
    // tells whose PIN it concerns.
    call.pinAccount = userId;
    return call;
}

// Shares its method and path with updateStaffMember, so the name and pinAccount are what set a PIN
// reset apart from an ordinary change of the member. The body is empty here for the same reason as
// in changeMyPin.
ApiCall apicall::resetStaffPin(const QString &userId)
{
    ApiCall call = apicall::make("pin_reset", "PATCH", idPath("/api/staff/members/", userId, "/"),
                            QStringLiteral("PIN reset"), QJsonObject{});
    call.pinAccount = userId;
    return call;
}

ApiCall apicall::deleteCombo(const QString &comboId)
{
    return apicall::make("delete_combo", "DELETE", idPath("/api/restaurant/combos/", comboId, "/"),
                    QStringLiteral("combo delete"));
}

ApiCall apicall::closeDayLine(const QString &dayLineId, bool carriedOver, qint64 closedQty,
                              const std::optional<DayLineCloseFigures> &figures)
{
    // The reason and note keys go out as empty strings, not left out, so the body has these four
    // keys whether or not figures are given.
    QJsonObject body{{QStringLiteral("closed_qty"), closedQty},
                     {QStringLiteral("carried_over"), carriedOver},
                     {QStringLiteral("reason"), QString()},
                     {QStringLiteral("note"), QString()}};
    // Without figures the three keys are absent rather than 0, which keeps "not given" apart from
    // "counted as zero". With figures of 10 expected, 6 sold and 1 wasted and a closedQty of 3,
    // the body has seven keys; without them it has four and only closed_qty carries a number.
    if (figures) {
        body.insert(QStringLiteral("expected_qty"), figures->expectedQty);
        body.insert(QStringLiteral("sold_qty"), figures->soldQty);
        body.insert(QStringLiteral("wastage_qty"), figures->wastageQty);
    }
    return apicall::make("close_day_line", "POST", idPath("/api/restaurant/day-lines/", dayLineId, "/close/"),
                         QStringLiteral("day line close"), body);
}

// The sale_id key is sent even when saleId is empty, in which case its value is an empty string
// and not null.
ApiCall apicall::closeTab(const QString &tabId, const QString &saleId)
{
    return apicall::make("close_tab", "POST", idPath("/api/restaurant/tabs/", tabId, "/close/"),
                         QStringLiteral("table tab close"), QJsonObject{{QStringLiteral("sale_id"), saleId}});
}

ApiCall apicall::voidProductionBatch(const QString &batchId)
{
    return apicall::make("void_production_batch", "POST", idPath("/api/production/batches/", batchId, "/void/"),
                    QStringLiteral("production batch void"));
}

ApiCall apicall::completeProductionBatch(const QString &batchId, const QJsonObject &payload)
{
    return apicall::make("complete_production_batch", "POST",
                         idPath("/api/production/batches/", batchId, "/complete/"),
                         QStringLiteral("production batch output"), payload);
}

ApiCall apicall::deleteProductionBatch(const QString &batchId)
{
    return apicall::make("delete_production_batch", "DELETE", idPath("/api/production/batches/", batchId, "/"),
                    QStringLiteral("production batch delete"));
}

// --- staff, locations, positions and the business ---

QCoro::Task<> ApiClient::pushStaff(QJsonObject payload)
{
    // The payload is taken by value because a coroutine can outlive the statement that called it,
    // and a reference parameter could then dangle. Task<> carries no value, so a failure can reach
    // the caller only as an exception from co_await.
    co_await call("POST", QStringLiteral("/api/staff/members/add/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchStaffList()
{
    const QString path = QStringLiteral("/api/staff/members/");
    // A single GET whose whole reply must be the list, unlike the lists below that are gathered by
    // fetchAllPages. The path sits in a local because the request and the check of the reply both
    // need it.
    co_return requireObjectList(co_await call("GET", path), path);
}

QCoro::Task<> ApiClient::updateStaffMember(QString memberId, QJsonObject changes)
{
    co_await call("PATCH", idPath("/api/staff/members/", memberId, "/"), changes);
}

QCoro::Task<> ApiClient::pushLocation(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/staff/locations/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchLocations()
{
    // Not a coroutine itself: it returns the task of fetchAllPages as it is, without a frame of
    // its own. The path is a temporary that is gone once this returns, so fetchAllPages has to
    // hold its own copy; the other one-line fetches rely on the same.
    return fetchAllPages(QStringLiteral("/api/staff/locations/"));
}

QCoro::Task<> ApiClient::pushPosition(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/staff/positions/"), payload);
}

QCoro::Task<> ApiClient::updatePositionRemote(QString positionId, QJsonObject payload)
{
    co_await call("PATCH", idPath("/api/staff/positions/", positionId, "/"), payload);
}

QCoro::Task<> ApiClient::deletePositionRemote(QString positionId)
{
    co_await perform(apicall::deletePosition(positionId));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchPositions()
{
    return fetchAllPages(QStringLiteral("/api/staff/positions/"));
}

QCoro::Task<> ApiClient::changeMyPin(QString newPin)
{
    // The account id is left empty because the request does not depend on it: neither the path nor
    // the body of the description uses it. The PIN joins the description only here, just before it
    // is sent.
    co_await perform(apicall::withPin(apicall::changeMyPin(QString()), newPin));
}

QCoro::Task<QJsonObject> ApiClient::updateBusinessInfo(QString address)
{
    // Kept as a local so that the path used to check the reply is the very one the request was
    // sent to.
    const ApiCall described = apicall::updateBusinessInfo(address);
    co_return requireObject(co_await perform(described), described.path);
}

QCoro::Task<> ApiClient::resetBusiness(QString pin)
{
    const QJsonObject body{{QStringLiteral("pin"), pin}};
    co_await call("POST", QStringLiteral("/api/staff/business/reset/"), body);
}

QCoro::Task<QJsonObject> ApiClient::enableModule(QString moduleKey)
{
    const QString path = QStringLiteral("/api/staff/modules/enable/");
    // The module is named in the body, not in the path, so enabling and disabling differ in
    // nothing but the fixed path.
    const QJsonObject body{{QStringLiteral("module"), moduleKey}};
    co_return requireObject(co_await call("POST", path, body), path);
}

QCoro::Task<QJsonObject> ApiClient::disableModule(QString moduleKey)
{
    const QString path = QStringLiteral("/api/staff/modules/disable/");
    const QJsonObject body{{QStringLiteral("module"), moduleKey}};
    co_return requireObject(co_await call("POST", path, body), path);
}

// --- restaurant ---

QCoro::Task<QList<QJsonObject>> ApiClient::fetchOpenTabs()
{
    const QString path = QStringLiteral("/api/restaurant/tabs/");
    // The request carries no filter, so the service decides which tabs are listed. One GET is made
    // and no further pages are asked for.
    co_return listOrResults(co_await call("GET", path), path);
}

QCoro::Task<> ApiClient::closeTabRemote(QString tabId, std::optional<QString> saleId)
{
    // The description takes a plain string, so a missing sale and an empty one become the same
    // request, with sale_id set to "".
    co_await perform(apicall::closeTab(tabId, saleId.value_or(QString())));
}

QCoro::Task<> ApiClient::acceptOrderRoundRemote(QString orderRoundId)
{
    co_await call("POST", idPath("/api/restaurant/order-rounds/", orderRoundId, "/accept/"));
}

QCoro::Task<> ApiClient::rejectOrderRoundRemote(QString orderRoundId, QString reason)
{
    const QJsonObject body{{QStringLiteral("reason"), reason}};
    co_await call("POST", idPath("/api/restaurant/order-rounds/", orderRoundId, "/reject/"), body);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchMenuBatches(std::optional<QString> itemId)
{
    const QString path = QStringLiteral("/api/restaurant/menu-batches/");
    QList<std::pair<QString, QString>> query;
    // Without an item the query stays empty and the request is not narrowed. An item "i1" adds the
    // pair item_id and "i1"; a value that is present but empty is still added.
    if (itemId)
        query.append({QStringLiteral("item_id"), *itemId});
    // The nullopt fills the body's place, since a GET has none here and the query comes after it.
    co_return listOrResults(co_await call("GET", path, std::nullopt, query), path);
}

QCoro::Task<QJsonObject> ApiClient::openMenuBatchRemote(QString itemId, QString itemName,
                                                        double costAdded)
{
    const QString path = QStringLiteral("/api/restaurant/menu-batches/open/");
    const QJsonObject body{{QStringLiteral("item_id"), itemId},
                           {QStringLiteral("item_name"), itemName},
                           {QStringLiteral("cost_added"), costAdded}};
    co_return requireObject(co_await call("POST", path, body), path);
}

QCoro::Task<QJsonObject> ApiClient::closeMenuBatchRemote(QString batchId, double valueLeft)
{
    const QString path = idPath("/api/restaurant/menu-batches/", batchId, "/close/");
    const QJsonObject body{{QStringLiteral("value_left"), valueLeft}};
    co_return requireObject(co_await call("POST", path, body), path);
}

QCoro::Task<> ApiClient::pushDayLine(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/restaurant/day-lines/"), payload);
}

QCoro::Task<QJsonObject> ApiClient::closeDayLineRemote(QString dayLineId, bool carriedOver, qint64 closedQty)
{
    // No figures are passed on this route; a caller that has them must build the description with
    // apicall::closeDayLine itself.
    const ApiCall described = apicall::closeDayLine(dayLineId, carriedOver, closedQty);
    co_return requireObject(co_await perform(described), described.path);
}

QString ApiClient::dayLinesPath()
{
    // fetchDayLines takes its path from here, but pushDayLine spells out the same text, so a
    // change of path must be made in both.
    return QStringLiteral("/api/restaurant/day-lines/");
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchDayLines()
{
    return fetchAllPages(dayLinesPath());
}

QCoro::Task<> ApiClient::pushCombo(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/restaurant/combos/"), payload);
}

QCoro::Task<> ApiClient::deleteComboRemote(QString comboId)
{
    co_await perform(apicall::deleteCombo(comboId));
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchCombos()
{
    return fetchAllPages(QStringLiteral("/api/restaurant/combos/"));
}

QCoro::Task<> ApiClient::pushDishRecipe(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/restaurant/dish-recipes/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchDishRecipes()
{
    return fetchAllPages(QStringLiteral("/api/restaurant/dish-recipes/"));
}

// --- production ---

QCoro::Task<> ApiClient::pushProductionBatch(QJsonObject payload)
{
    co_await call("POST", QStringLiteral("/api/production/batches/"), payload);
}

QCoro::Task<QList<QJsonObject>> ApiClient::fetchProductionBatches()
{
    return fetchAllPages(QStringLiteral("/api/production/batches/"));
}

QCoro::Task<QJsonObject> ApiClient::fetchProductionBatch(QString batchId)
{
    const QString path = idPath("/api/production/batches/", batchId, "/");
    co_return requireObject(co_await call("GET", path), path);
}

QCoro::Task<> ApiClient::completeProductionBatchRemote(QString batchId, QJsonObject payload)
{
    // Sends the same method, path and payload as apicall::completeProductionBatch but builds them
    // on its own, so the two must be changed together.
    co_await call("POST", idPath("/api/production/batches/", batchId, "/complete/"), payload);
}

QCoro::Task<> ApiClient::voidProductionBatch(QString batchId)
{
    co_await perform(apicall::voidProductionBatch(batchId));
}

QCoro::Task<> ApiClient::deleteProductionBatchRemote(QString batchId)
{
    co_await perform(apicall::deleteProductionBatch(batchId));
}
