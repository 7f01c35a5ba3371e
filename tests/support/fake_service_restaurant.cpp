/*
 * Answers the restaurant calls by reading and changing the lists kept in m_collections: tabs with
 * their order rounds, menu batches and day lines. The path is cut into segments that choose the
 * kind of record, the id and the action; the matching record is changed in place, so a later call
 * sees the result. An action the record's state does not allow is refused with 400, an id that
 * matches no record with 404. A call of a shape not handled here gives std::nullopt instead of a
 * reply.
 */
#include "support/fake_service.h"

#include "shared/utils/date_time.h"

#include <QJsonArray>

namespace {

FakeService::Reply restaurantReply(int status, const QJsonValue &body)
{
    FakeService::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

FakeService::Reply restaurantRefusal(int status, const QString &text)
{
    return restaurantReply(status, QJsonObject{{QStringLiteral("detail"), text}});
}

// Skipping empty parts drops the leading and trailing slash, so "/api/restaurant/tabs/t1/close/"
// gives five segments: api, restaurant, tabs, t1, close. The size checks below count on this:
// index 2 is the kind, 3 the id (or "open"), 4 the action.
QStringList restaurantSegments(const QString &path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

// Keys into m_collections, so the spelling counts, closing slash included: a list kept under
// another spelling would not be found here.
const QString kTabsPath = QStringLiteral("/api/restaurant/tabs/");
const QString kBatchesPath = QStringLiteral("/api/restaurant/menu-batches/");
const QString kDayLinesPath = QStringLiteral("/api/restaurant/day-lines/");

} // namespace

std::optional<FakeService::Reply> FakeService::serveRestaurant(const Request &request)
{
    const QStringList segments = restaurantSegments(request.path);
    // The size is tested first because at() must not be asked for a segment that does not exist.
    if (segments.size() < 3 || segments.at(0) != QLatin1String("api") || segments.at(1) != QLatin1String("restaurant"))
        return std::nullopt;
    const QString &kind = segments.at(2);
    const QByteArray &method = request.method;
    const QJsonObject body = request.jsonObject();
    // Read once per call, so the stamps written by one change are equal.
    const QString now = FakeService::now();

    if (kind == QLatin1String("tabs")) {
        // The [] makes an empty list when none is kept yet, so a GET then answers 200 with an
        // empty array.
        QList<QJsonObject> &tabs = m_collections[kTabsPath];
        if (segments.size() == 3 && method == "GET") {
            QJsonArray open;
            for (const QJsonObject &tab : std::as_const(tabs)) {
                // A tab without a "status" counts as open, so a test may leave it out.
                if (tab.value(QLatin1String("status")).toString(QStringLiteral("open")) == QLatin1String("open"))
                    open.append(tab);
            }
            return restaurantReply(200, open);
        }
        if (segments.size() == 5 && segments.at(4) == QLatin1String("close") && method == "POST") {
            for (QJsonObject &tab : tabs) {
                // Compared through a variant so that a numeric id matches as well: the number 7
                // becomes "7", as it stands in the path.
                if (tab.value(QLatin1String("id")).toVariant().toString() != segments.at(3))
                    continue;
                // A second close is refused before anything is written, which keeps the "sale_id"
                // and "closed_at" of the first.
                if (tab.value(QLatin1String("status")).toString() == QLatin1String("closed"))
                    return restaurantRefusal(400, QStringLiteral("This tab is already closed."));
                tab.insert(QStringLiteral("status"), QStringLiteral("closed"));
                tab.insert(QStringLiteral("sale_id"), body.value(QLatin1String("sale_id")).toString());
                tab.insert(QStringLiteral("closed_at"), now);
                return restaurantReply(200, tab);
            }
            return restaurantRefusal(404, QStringLiteral("Not found."));
        }
        return std::nullopt;
    }

    if (kind == QLatin1String("order-rounds") && segments.size() == 5 && method == "POST") {
        const QString &action = segments.at(4);
        if (action != QLatin1String("accept") && action != QLatin1String("reject"))
            return std::nullopt;
        // Rounds are kept inside their tab and the path names only the round, so every tab is
        // searched until the id is found.
        for (QJsonObject &tab : m_collections[kTabsPath]) {
            QJsonArray rounds = tab.value(QLatin1String("rounds")).toArray();
            for (qsizetype i = 0; i < rounds.size(); ++i) {
                QJsonObject round = rounds.at(i).toObject();
                if (round.value(QLatin1String("id")).toVariant().toString() != segments.at(3))
                    continue;
                // A round is answered once, and only while its tab is open. A round without a
                // "status" is refused, as it must say "pending", while a tab without one still
                // counts as open.
                if (tab.value(QLatin1String("status")).toString(QStringLiteral("open")) != QLatin1String("open")
                    || round.value(QLatin1String("status")).toString() != QLatin1String("pending"))
                    return restaurantRefusal(400, QStringLiteral("This round has already been answered."));
                if (action == QLatin1String("accept")) {
                    round.insert(QStringLiteral("status"), QStringLiteral("accepted"));
                } else {
                    round.insert(QStringLiteral("status"), QStringLiteral("rejected"));
                    round.insert(QStringLiteral("rejection_reason"), body.value(QLatin1String("reason")).toString());
                }
                // Both the array and the round are copies: the round goes back into the array and
                // the array into the tab, or the answer would be lost.
                rounds.replace(i, round);
                tab.insert(QStringLiteral("rounds"), rounds);
                return restaurantReply(200, round);
            }
        }
        return restaurantRefusal(404, QStringLiteral("Not found."));
    }

    if (kind == QLatin1String("menu-batches")) {
        QList<QJsonObject> &batches = m_collections[kBatchesPath];
        if (segments.size() == 3 && method == "GET") {
            // Without "item_id" in the query the batches of all items are listed, open and closed.
            const std::optional<QString> itemId = request.queryValue(QStringLiteral("item_id"));
            QJsonArray list;
            for (const QJsonObject &batch : std::as_const(batches)) {
                if (!itemId || batch.value(QLatin1String("item_id")).toString() == *itemId)
                    list.append(batch);
            }
            return restaurantReply(200, list);
        }
        if (segments.size() == 4 && segments.at(3) == QLatin1String("open") && method == "POST") {
            const QString itemId = body.value(QLatin1String("item_id")).toString();
            const double cost = body.value(QLatin1String("cost_added")).toDouble();
            // An item has one open batch at a time: cost goes onto the open one (200), otherwise a
            // new batch starts (201) from what the last one left. With batch 2 closed at a
            // value_left of 300, opening with cost 1000 makes batch 3 with total_cost 1300;
            // opening again with 200 raises it to cost_added 1200 and total_cost 1500.
            qint64 lastNo = 0;
            double startingValue = 0;
            for (QJsonObject &batch : batches) {
                if (batch.value(QLatin1String("item_id")).toString() != itemId)
                    continue;
                if (batch.value(QLatin1String("status")).toString() == QLatin1String("open")) {
                    batch.insert(QStringLiteral("cost_added"), batch.value(QLatin1String("cost_added")).toDouble() + cost);
                    batch.insert(QStringLiteral("total_cost"), batch.value(QLatin1String("total_cost")).toDouble() + cost);
                    return restaurantReply(200, batch);
                }
                const qint64 no = batch.value(QLatin1String("batch_no")).toInteger();
                // The highest number decides, not the place in the list, so the value carried over
                // is that of the item's latest batch.
                if (no > lastNo) {
                    lastNo = no;
                    startingValue = batch.value(QLatin1String("value_left")).toDouble();
                }
            }
            // The id counts the batches of all items, "batch_no" only those of this item: with two
            // batches kept for another item, a first batch here is "mb-3" with batch_no 1.
            QJsonObject batch{{QStringLiteral("id"), QStringLiteral("mb-%1").arg(batches.size() + 1)},
                              {QStringLiteral("item_id"), itemId},
                              {QStringLiteral("item_name"), body.value(QLatin1String("item_name")).toString()},
                              {QStringLiteral("batch_no"), lastNo + 1},
                              {QStringLiteral("starting_value"), startingValue},
                              {QStringLiteral("cost_added"), cost},
                              {QStringLiteral("value_left"), QJsonValue::Null},
                              {QStringLiteral("total_cost"), startingValue + cost},
                              {QStringLiteral("status"), QStringLiteral("open")},
                              {QStringLiteral("opened_at"), now},
                              {QStringLiteral("closed_at"), QJsonValue::Null}};
            batches.append(batch);
            return restaurantReply(201, batch);
        }
        if (segments.size() == 5 && segments.at(4) == QLatin1String("close") && method == "POST") {
            for (QJsonObject &batch : batches) {
                if (batch.value(QLatin1String("id")).toVariant().toString() != segments.at(3))
                    continue;
                if (batch.value(QLatin1String("status")).toString() != QLatin1String("open"))
                    return restaurantRefusal(400, QStringLiteral("This batch is already closed."));
                batch.insert(QStringLiteral("status"), QStringLiteral("closed"));
                // This becomes the "starting_value" of the item's next batch; a body without it
                // stores 0.
                batch.insert(QStringLiteral("value_left"), body.value(QLatin1String("value_left")).toDouble());
                batch.insert(QStringLiteral("closed_at"), now);
                return restaurantReply(200, batch);
            }
            return restaurantRefusal(404, QStringLiteral("Not found."));
        }
        return std::nullopt;
    }

    if (kind == QLatin1String("day-lines") && segments.size() == 5 && segments.at(4) == QLatin1String("close")
        && method == "POST") {
        for (QJsonObject &line : m_collections[kDayLinesPath]) {
            if (line.value(QLatin1String("id")).toVariant().toString() != segments.at(3))
                continue;
            // Closed once: a second close (from a computer that still held
            // the line open) would undo what the first carried over.
            if (line.value(QLatin1String("status")).toString() == QLatin1String("closed"))
                return restaurantRefusal(400, QStringLiteral("This day line is already closed."));
            line.insert(QStringLiteral("status"), QStringLiteral("closed"));
            // Copied as sent, whatever the type. A key the body lacks reads as undefined, and
            // inserting that removes the key from the line.
            line.insert(QStringLiteral("closed_qty"), body.value(QLatin1String("closed_qty")));
            line.insert(QStringLiteral("carried_over"), body.value(QLatin1String("carried_over")));
            // The figures the closing computer worked out, when it sends them.
            for (const QLatin1String key : {QLatin1String("expected_qty"), QLatin1String("sold_qty"),
                                            QLatin1String("wastage_qty")}) {
                // The test matters for the same reason: without it, a figure that was not sent
                // would be wiped from the line.
                if (body.contains(key))
                    line.insert(key, body.value(key));
            }
            line.insert(QStringLiteral("closed_at"), now);
            line.insert(QStringLiteral("updated_at"), now);
            return restaurantReply(200, line);
        }
        return restaurantRefusal(404, QStringLiteral("Not found."));
    }
    return std::nullopt;
}
