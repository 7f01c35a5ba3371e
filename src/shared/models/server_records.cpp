/*
 * Builds records from the service's JSON replies and derives order totals from them. Each fromJson
 * starts with a default record and fills it key by key through the jsonread helpers; a table reads
 * its rounds, and each round its items, through the nested type's own fromJson. Totals are not
 * stored but added up from the lines at every call, so they follow any change to the lists.
 */
#include "shared/models/server_records.h"

#include "shared/models/json_read.h"

using namespace jsonread;

OrderRoundItem OrderRoundItem::fromJson(const QJsonObject &json)
{
    OrderRoundItem i;
    i.id = textOf(json, {"id"});
    i.name = string(json, {"name"});
    i.qty = integer(json, {"qty"});
    i.price = number(json, {"price"});
    i.isService = flagTrueOnly(json, {"is_service"});
    return i;
}

double OrderRound::total() const
{
    // Two at 1500 and one at 500 give 3500; a round without items gives 0. The status plays no
    // part here, so choosing which rounds count is left to the caller.
    double sum = 0.0;
    for (const OrderRoundItem &item : items)
        sum += double(item.qty) * item.price;
    return sum;
}

OrderRound OrderRound::fromJson(const QJsonObject &json)
{
    OrderRound r;
    r.id = textOf(json, {"id"});
    for (const QJsonObject &item : objectList(json, {"items"}))
        r.items << OrderRoundItem::fromJson(item);
    r.customerName = string(json, {"customer_name"});
    string(json, {"note"});
    // A round that takes the fallback is listed by pendingRounds and stays out of acceptedTotal.
    r.status = string(json, {"status"}, statusPending);
    string(json, {"rejection_reason"});
    requireDateTime(json, {"created_at"});
    return r;
}

QList<OrderRound> TableTab::acceptedRounds() const
{
    // The result holds copies in the order of rounds, so changing one leaves the tab itself
    // untouched.
    QList<OrderRound> out;
    for (const OrderRound &round : rounds) {
        if (round.status == OrderRound::statusAccepted)
            out << round;
    }
    return out;
}

QList<OrderRound> TableTab::pendingRounds() const
{
    QList<OrderRound> out;
    for (const OrderRound &round : rounds) {
        if (round.status == OrderRound::statusPending)
            out << round;
    }
    return out;
}

double TableTab::acceptedTotal() const
{
    // Going through acceptedRounds keeps pending and rejected rounds out of the bill: an accepted
    // round of 3500 beside a pending one of 1000 gives 3500.
    double sum = 0.0;
    for (const OrderRound &round : acceptedRounds())
        sum += round.total();
    return sum;
}

TableTab TableTab::fromJson(const QJsonObject &json)
{
    TableTab t;
    t.id = textOf(json, {"id"});
    t.tableNumber = string(json, {"table_number"});
    string(json, {"status"});
    for (const QJsonObject &round : objectList(json, {"rounds"}))
        t.rounds << OrderRound::fromJson(round);
    requireDateTime(json, {"opened_at"});
    return t;
}

MenuBatchValue MenuBatchValue::fromJson(const QJsonObject &json)
{
    MenuBatchValue b;
    b.id = textOf(json, {"id"});
    b.itemId = string(json, {"item_id"});
    b.itemName = string(json, {"item_name"});
    b.batchNo = exactInteger(json, {"batch_no"});
    number(json, {"starting_value"});
    number(json, {"cost_added"});
    // Read as an optional so that a batch with no value yet stays distinct from one that closed
    // with 0 left.
    b.valueLeft = optNumber(json, {"value_left"});
    b.totalCost = number(json, {"total_cost"});
    b.status = string(json, {"status"}, statusOpen);
    b.openedAt = requireDateTime(json, {"opened_at"});
    b.closedAt = optDateTime(json, {"closed_at"});
    return b;
}

ReadinessScoreResult ReadinessScoreResult::fromJson(const QJsonObject &json)
{
    ReadinessScoreResult r;
    r.score = integer(json, {"score"});
    const QJsonObject checks = object(json, {"breakdown"});
    for (auto it = checks.constBegin(); it != checks.constEnd(); ++it) {
        // toBool gives false for a value that is not a boolean, so without this test a 1 or a
        // "true" would pass for an unmet check.
        if (!it.value().isBool())
            fail({"breakdown"}, "a map of true/false checks");
        r.breakdown.insert(it.key(), it.value().toBool());
    }
    return r;
}

Campaign Campaign::fromJson(const QJsonObject &json)
{
    Campaign c;
    // The id must be present although Campaign keeps no field for it.
    requireString(json, {"id"});
    c.message = requireString(json, {"message"});
    c.segment = string(json, {"segment"}, segmentAll);
    // Kept as the raw object, because which keys matter depends on segment; their presence is not
    // checked here.
    c.segmentParams = object(json, {"segment_params"});
    c.recipientCount = exactInteger(json, {"recipient_count"});
    c.sentCount = exactInteger(json, {"sent_count"});
    c.blockedCount = exactInteger(json, {"blocked_count"});
    c.failedCount = exactInteger(json, {"failed_count"});
    string(json, {"created_by_name"});
    c.createdAt = requireDateTime(json, {"created_at"});
    return c;
}
