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
    for (const QJsonValue &batch : batches)
        total += batch.toObject().value(QLatin1String("qty")).toInteger();
    item.insert(QStringLiteral("qty"), total);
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
