#include "support/fake_service.h"

#include "shared/utils/helpers.h"

#include <QJsonArray>
#include <QPointer>
#include <QTcpSocket>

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
        return;
    }
    qint64 total = 0;
    // Its cost as well: the quantity-weighted cost of the batches that
    // carry one, kept as it was while they hold nothing.
    qint64 costed = 0;
    double value = 0;
    for (const QJsonValue &batch : batches) {
        const QJsonObject b = batch.toObject();
        const qint64 qty = b.value(QLatin1String("qty")).toInteger();
        total += qty;
        const QJsonValue cost = b.value(QLatin1String("cost_price"));
        if (cost.isDouble()) {
            costed += qty;
            value += double(qty) * cost.toDouble();
        }
    }
    item.insert(QStringLiteral("qty"), total);
    if (costed > 0)
        item.insert(QStringLiteral("cost_price"), value / double(costed));
}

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
            reply.body = QJsonObject{
                {QStringLiteral("phone"), QJsonArray{QStringLiteral("A staff member with this phone number already exists.")}}};
            return reply;
        }
    }
    return std::nullopt;
}

void FakeService::holdAnswers(const QString &path, const QByteArray &method)
{
    m_heldPaths.insert(QString::fromLatin1(method.toUpper()) + u' ' + path);
}

void FakeService::releaseAnswers()
{
    m_heldPaths.clear();
    const QList<HeldAnswer> held = std::exchange(m_heldAnswers, {});
    for (const HeldAnswer &answer : held) {
        if (answer.socket)
            respond(answer.socket, answer.reply);
    }
}

void FakeService::dropAnswers(const QString &path, const QByteArray &method)
{
    m_droppedPaths.insert(QString::fromLatin1(method.toUpper()) + u' ' + path);
}

int FakeService::heldAnswers() const
{
    return int(m_heldAnswers.size());
}
