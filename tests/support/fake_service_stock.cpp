/*
 * Keeps stock in step across items, their batches and the waybills that move goods between
 * locations, and lets a test decide when answers go out. A dispatch checks the stock at the
 * source, takes it from the batches and keeps the waybill as "in_transit"; a later receive adds
 * new batches at the destination and marks it "received". In between the goods count in no batch.
 * Each change of batches is followed by followBatches, which works the item's totals out again.
 * Held answers wait in m_heldAnswers until a release sends them.
 */
#include "support/fake_service.h"

#include "shared/utils/helpers.h"

#include <QJsonArray>
#include <QPointer>
#include <QTcpSocket>

#include <algorithm>

// The parts of the fake service that keep an item's stock as the service
// does, its refusal of a phone number another account holds, and the
// answers a test holds back.

void FakeService::followBatches(QJsonObject &item)
{
    // The service works an item's quantity out from its batches (emptied
    // ones count 0), whatever a push of the item said; an item that holds
    // no batch keeps the quantity it had (0 for a new one: the push of an
    // item sold by quantity carries none).
    const QJsonArray batches = item.value(QLatin1String("batches")).toArray();
    if (batches.isEmpty()) {
        if (!item.contains(QLatin1String("qty")))
            item.insert(QStringLiteral("qty"), 0);
        // Without this return the sum below would be 0 and overwrite the quantity.
        return;
    }
    qint64 total = 0;
    // Its cost as well: the quantity-weighted cost of the batches that
    // carry one, kept as it was while they hold nothing.
    qint64 costed = 0;
    // For example, 10 at 5, 30 at 9 and 5 without a cost give a qty of 45 and a cost_price of (50
    // + 270) / 40 = 8.
    double value = 0;
    for (const QJsonValue &batch : batches) {
        const QJsonObject b = batch.toObject();
        const qint64 qty = b.value(QLatin1String("qty")).toInteger();
        total += qty;
        const QJsonValue cost = b.value(QLatin1String("cost_price"));
        // A batch without a cost adds to the quantity only. Counted as costing 0, it would pull
        // the average down, to about 7.1 in that example.
        if (cost.isDouble()) {
            costed += qty;
            value += double(qty) * cost.toDouble();
        }
    }
    item.insert(QStringLiteral("qty"), total);
    // Also keeps the division from having a zero divisor.
    if (costed > 0)
        item.insert(QStringLiteral("cost_price"), value / double(costed));
}

// Gives a 400 reply when another account has the member's phone number, or std::nullopt when the
// number is free or empty. Both sides are normalized first, so two spellings that normalize alike
// count as the same number. The member's own account is passed over by id, so saving it again with
// its number unchanged is not refused.
std::optional<FakeService::Reply> FakeService::refuseTakenPhone(const QJsonObject &member) const
{
    const QString id = member.value(QLatin1String("id")).toString();
    const QString number = normalizedPhone(member.value(QLatin1String("phone")).toString());
    if (number.isEmpty())
        return std::nullopt;
    for (const Account &account : m_accounts) {
        if (account.id != id && normalizedPhone(account.phone) == number) {
            Reply reply;
            reply.status = 400;
            // This refusal is keyed by the field and holds a list of sentences, unlike the
            // "detail" text of the waybill refusals.
            reply.body = QJsonObject{
                {QStringLiteral("phone"), QJsonArray{QStringLiteral("A staff member with this phone number already exists.")}}};
            return reply;
        }
    }
    return std::nullopt;
}

// Holds are kept by method and path in one string: "post" and "/api/x/" become "POST /api/x/". The
// path must be given exactly, closing slash included.
void FakeService::holdAnswers(const QString &path, const QByteArray &method)
{
    m_heldPaths.insert(QString::fromLatin1(method.toUpper()) + u' ' + path);
}

// Ends all holds and sends what was waiting, in the order it was held. The list is emptied before
// the first answer goes out, so a change to m_heldAnswers while responding does not disturb this
// loop. An answer whose socket is null is discarded.
void FakeService::releaseAnswers()
{
    m_heldPaths.clear();
    const QList<HeldAnswer> held = std::exchange(m_heldAnswers, {});
    for (const HeldAnswer &answer : held) {
        if (answer.socket)
            respond(answer.socket, answer.reply);
    }
}

// Sends the answers waiting on one path, whatever their method, and keeps the others in their
// order. Unlike releaseAnswers it leaves m_heldPaths alone, so the hold on the path stays set.
void FakeService::releaseAnswersTo(const QString &path)
{
    QList<HeldAnswer> held;
    QList<HeldAnswer> kept;
    for (const HeldAnswer &answer : std::as_const(m_heldAnswers))
        (answer.path == path ? held : kept) << answer;
    m_heldAnswers = kept;
    for (const HeldAnswer &answer : std::as_const(held)) {
        if (answer.socket)
            respond(answer.socket, answer.reply);
    }
}

// Uses the same "METHOD path" key as holdAnswers but a set of its own, which releaseAnswers does
// not clear.
void FakeService::dropAnswers(const QString &path, const QByteArray &method)
{
    m_droppedPaths.insert(QString::fromLatin1(method.toUpper()) + u' ' + path);
}

int FakeService::heldAnswers() const
{
    return int(m_heldAnswers.size());
}

// Takes up to `wanted` from the batches, earliest expiry first, and returns the index and amount
// of each batch it touched. With 10 expiring in June, 5 in March and 20 undated, a wanted 12 gives
// {1, 5} and {0, 7}. When the stock is short it takes what there is, so a caller that needs the
// full amount must check beforehand. Only the array passed in is changed; the caller has to put it
// back into the item.
QList<std::pair<qsizetype, qint64>> FakeService::takeFirstExpiry(QJsonArray &batches, qint64 wanted,
                                                                 const QJsonValue &location, const QString &now)
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < batches.size(); ++i) {
        const QJsonObject b = batches.at(i).toObject();
        // Emptied batches are left out, so they get no entry in the result. A location that is not
        // a string means any location.
        if (b.value(QLatin1String("qty")).toInteger() > 0
            && (!location.isString() || b.value(QLatin1String("location")) == location))
            order.append(i);
    }
    // Stable, so batches with the same expiry, or with none, are used in the order the item holds
    // them.
    std::stable_sort(order.begin(), order.end(), [&batches](qsizetype a, qsizetype b) {
        const QString ea = batches.at(a).toObject().value(QLatin1String("expiry_date")).toString();
        const QString eb = batches.at(b).toObject().value(QLatin1String("expiry_date")).toString();
        // When just one of the two has an expiry date, that one comes first; undated stock goes
        // last.
        if (ea.isEmpty() != eb.isEmpty())
            return eb.isEmpty();
        // Compared as text, which follows the calendar only for dates written year first with a
        // fixed width, such as "2030-03-01".
        return ea < eb;
    });
    QList<std::pair<qsizetype, qint64>> taken;
    qint64 left = wanted;
    for (const qsizetype i : std::as_const(order)) {
        if (left <= 0)
            break;
        QJsonObject b = batches.at(i).toObject();
        const qint64 take = std::min(left, b.value(QLatin1String("qty")).toInteger());
        b.insert(QStringLiteral("qty"), b.value(QLatin1String("qty")).toInteger() - take);
        b.insert(QStringLiteral("updated_at"), now);
        // Replacing leaves every batch at its place, even one now at 0, so the returned indexes
        // stay valid.
        batches.replace(i, b);
        left -= take;
        taken.append({i, take});
    }
    return taken;
}

namespace {

const QString kWaybillsPath = QStringLiteral("/api/inventory/waybills/");

FakeService::Reply waybillReply(int status, const QJsonValue &body)
{
    FakeService::Reply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

FakeService::Reply waybillRefusal(const QString &text)
{
    return waybillReply(400, QJsonObject{{QStringLiteral("detail"), text}});
}

// `by` is any object with "staff_id" and "staff_name": a dispatch passes its whole body, a receive
// a small object made for it. A location that is not a string is written as null, so its key is
// still there.
QJsonObject stockEvent(const QString &kind, qint64 qty, const QJsonValue &from, const QJsonValue &to,
                       const QString &note, const QJsonObject &by, const QString &now)
{
    return QJsonObject{{QStringLiteral("id"), generateId()},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("qty"), qty},
                       {QStringLiteral("from_location"), from.isString() ? from : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("to_location"), to.isString() ? to : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("note"), note},
                       {QStringLiteral("staff_id"), by.value(QLatin1String("staff_id"))},
                       {QStringLiteral("staff_name"), by.value(QLatin1String("staff_name"))},
                       {QStringLiteral("created_at"), now}};
}

// The array read from the batch is a copy, so it has to be inserted again. A batch without
// "events" starts with an empty array.
void addEvent(QJsonObject &batch, const QJsonObject &event)
{
    QJsonArray events = batch.value(QLatin1String("events")).toArray();
    events.append(event);
    batch.insert(QStringLiteral("events"), events);
}

} // namespace

std::optional<FakeService::Reply> FakeService::serveWaybills(const Request &request,
                                                             const std::optional<QString> &userId)
{
    if (!request.path.startsWith(kWaybillsPath))
        return std::nullopt;
    const QStringList segments = request.path.split(u'/', Qt::SkipEmptyParts);
    const QJsonObject body = request.jsonObject();
    const QString now = FakeService::now();
    QList<QJsonObject> &waybills = m_collections[kWaybillsPath];
    // The pointer leads into the list itself, so writing through it changes the kept waybill. It
    // must not be used after an append, which may move the elements.
    const auto kept = [&waybills](const QString &id) -> QJsonObject * {
        for (QJsonObject &waybill : waybills) {
            if (waybill.value(QLatin1String("id")).toString() == id)
                return &waybill;
        }
        return nullptr;
    };
    // Stands in for the item list when none is kept. That list is looked up with find rather than
    // [], so that no new entry is added to m_collections while `waybills` refers into it.
    QList<QJsonObject> noItems;
    const auto stock = m_collections.find(QStringLiteral("/api/inventory/"));
    QList<QJsonObject> &items = stock == m_collections.end() ? noItems : *stock;
    const auto itemWithId = [&items](const QString &id) -> QJsonObject * {
        for (QJsonObject &item : items) {
            if (item.value(QLatin1String("id")).toString() == id)
                return &item;
        }
        return nullptr;
    };

    // A push of a waybill received here keeps its receipt.
    if (request.method == "POST" && segments.size() == 3) {
        // Only a waybill already marked "received" is handled here; a push of any other gives
        // std::nullopt.
        QJsonObject *earlier = kept(body.value(QLatin1String("id")).toString());
        if (!earlier || earlier->value(QLatin1String("status")).toString() != QLatin1String("received"))
            return std::nullopt;
        // Copied before the line below overwrites the waybill, as the receipt is restored from it.
        // A push that still says "in_transit" therefore ends as "received", with the same receiver
        // and time.
        const QJsonObject received = *earlier;
        *earlier = keptWith(earlier, body);
        for (const char *key : {"status", "received_by_staff_id", "received_by_staff_name", "received_at"})
            earlier->insert(QLatin1String(key), received.value(QLatin1String(key)));
        earlier->insert(QStringLiteral("updated_at"), now);
        return waybillReply(201, *earlier);
    }

    if (request.method == "POST" && segments.size() == 4 && segments.at(3) == QLatin1String("dispatch")) {
        const QString id = body.value(QLatin1String("id")).toString();
        if (id.isEmpty())
            return waybillRefusal(QStringLiteral("A waybill needs an id."));
        // A dispatch sent again with the same id answers with the kept waybill (200, not 201) and
        // takes no stock a second time.
        if (const QJsonObject *earlier = kept(id))
            return waybillReply(200, *earlier);
        const QJsonValue from = body.value(QLatin1String("from_location"));
        const QJsonValue to = body.value(QLatin1String("to_location"));
        // Lines for the same item are added up first. With 5 in stock, lines of 3 and 4 would each
        // pass alone, but together they need 7 and are refused.
        QHash<QString, qint64> needed;
        const QJsonArray lines = body.value(QLatin1String("items")).toArray();
        for (const QJsonValue &line : lines)
            needed[line.toObject().value(QLatin1String("item_id")).toString()] +=
                line.toObject().value(QLatin1String("qty")).toInteger();
        // The whole dispatch or nothing: each item's stock at the source first.
        for (auto it = needed.cbegin(); it != needed.cend(); ++it) {
            const QJsonObject *item = itemWithId(it.key());
            qint64 held = 0;
            // An item that is not known counts as holding 0, and the refusal then shows its id in
            // place of a name.
            for (const QJsonValue &batch : item ? item->value(QLatin1String("batches")).toArray() : QJsonArray()) {
                if (batch.toObject().value(QLatin1String("location")) == from)
                    held += batch.toObject().value(QLatin1String("qty")).toInteger();
            }
            if (held < it.value()) {
                const QString name = item ? item->value(QLatin1String("name")).toString() : it.key();
                return waybillRefusal(QStringLiteral("Not enough stock to dispatch: the warehouse holds only %1 of %2.")
                                          .arg(held)
                                          .arg(name));
            }
        }
        const QString note = QStringLiteral("Warehouse dispatch");
        for (auto it = needed.cbegin(); it != needed.cend(); ++it) {
            QJsonObject *item = itemWithId(it.key());
            QJsonArray batches = item->value(QLatin1String("batches")).toArray();
            // The quantities are already lowered in `batches` by the call; the loop adds to each
            // touched batch an event with the amount taken from it.
            for (const auto &[index, take] : takeFirstExpiry(batches, it.value(), from, now)) {
                QJsonObject batch = batches.at(index).toObject();
                addEvent(batch, stockEvent(QStringLiteral("transferred"), take, from, to, note, body, now));
                batches.replace(index, batch);
            }
            // Must come before followBatches, which reads the batches from the item and not from
            // this local array.
            item->insert(QStringLiteral("batches"), batches);
            followBatches(*item);
            item->insert(QStringLiteral("updated_at"), now);
        }
        QJsonObject waybill = body;
        // The "taken" of the body is neither kept on the waybill nor sent back.
        waybill.remove(QStringLiteral("taken"));
        waybill.insert(QStringLiteral("status"), QStringLiteral("in_transit"));
        if (!waybill.value(QLatin1String("created_at")).isString())
            waybill.insert(QStringLiteral("created_at"), now);
        waybill.insert(QStringLiteral("updated_at"), now);
        waybills.append(waybill);
        return waybillReply(201, waybill);
    }

    if (request.method == "POST" && segments.size() == 5 && segments.at(4) == QLatin1String("receive")) {
        QJsonObject *waybill = kept(segments.at(3));
        if (!waybill)
            return waybillReply(404, QJsonObject{{QStringLiteral("detail"), QStringLiteral("Not found.")}});
        const QString status = waybill->value(QLatin1String("status")).toString();
        // Both states are refused before any batch is added; without the second check, receiving
        // twice would add the goods twice.
        if (status == QLatin1String("cancelled"))
            return waybillRefusal(QStringLiteral("This shipment was cancelled."));
        if (status == QLatin1String("received"))
            return waybillRefusal(QStringLiteral("This shipment was already received."));
        // The destination is the one kept at dispatch; the body has no say in it.
        const QJsonValue to = waybill->value(QLatin1String("to_location"));
        QJsonObject by{{QStringLiteral("staff_id"), body.value(QLatin1String("received_by_staff_id"))},
                       {QStringLiteral("staff_name"), body.value(QLatin1String("received_by_staff_name"))}};
        if (userId && by.value(QLatin1String("staff_id")).isNull())
            by.insert(QStringLiteral("staff_id"), *userId);
        // The batches to add come from the body, not from the waybill's own lines. One that names
        // an unknown item is skipped and the rest are still added.
        for (const QJsonValue &value : body.value(QLatin1String("batches")).toArray()) {
            const QJsonObject given = value.toObject();
            QJsonObject *item = itemWithId(given.value(QLatin1String("item_id")).toString());
            if (!item)
                continue;
            // The id is the one sent, not a new one. Having no expiry date, the batch is used
            // after the dated ones when takeFirstExpiry next runs.
            QJsonObject batch{{QStringLiteral("id"), given.value(QLatin1String("id"))},
                              {QStringLiteral("location"), to},
                              {QStringLiteral("qty"), given.value(QLatin1String("qty"))},
                              {QStringLiteral("cost_price"), given.value(QLatin1String("cost_price"))},
                              {QStringLiteral("expiry_date"), QJsonValue::Null},
                              {QStringLiteral("batch_no"), QJsonValue::Null},
                              {QStringLiteral("created_at"), now},
                              {QStringLiteral("updated_at"), now}};
            addEvent(batch, stockEvent(QStringLiteral("received"), given.value(QLatin1String("qty")).toInteger(),
                                       waybill->value(QLatin1String("from_location")), to,
                                       QStringLiteral("Waybill ") + waybill->value(QLatin1String("ref")).toString(),
                                       by, now));
            // Read afresh for each batch given, so two batches for the same item both stay.
            QJsonArray batches = item->value(QLatin1String("batches")).toArray();
            batches.append(batch);
            item->insert(QStringLiteral("batches"), batches);
            followBatches(*item);
            item->insert(QStringLiteral("updated_at"), now);
        }
        // From here on a second receive is refused, and a push of this waybill keeps these receipt
        // fields.
        waybill->insert(QStringLiteral("status"), QStringLiteral("received"));
        waybill->insert(QStringLiteral("received_by_staff_id"), by.value(QLatin1String("staff_id")));
        waybill->insert(QStringLiteral("received_by_staff_name"), by.value(QLatin1String("staff_name")));
        waybill->insert(QStringLiteral("received_at"), now);
        waybill->insert(QStringLiteral("updated_at"), now);
        return waybillReply(200, QJsonObject{{QStringLiteral("ok"), true}});
    }
    return std::nullopt;
}
