#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "core/storage/sql_query.h"
#include "shared/models/field_patch.h"
#include "shared/models/finance.h"
#include "shared/models/pos_transaction.h"
#include "core/storage/background.h"
#include "shared/models/json_read.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

#include <QJsonArray>

#include <algorithm>

namespace {

const QString kTransactions = QStringLiteral("pos_transactions");

// The lists a business starts with, in the order they are written.
QStringList seededOptions(const QString &kind)
{
    if (kind == PosOption::kindNetwork)
        return {QStringLiteral("MTN"), QStringLiteral("Airtel"), QStringLiteral("Glo"), QStringLiteral("9mobile")};
    return {QStringLiteral("NEPA / PHCN (Electricity)"),
            QStringLiteral("DSTV"),
            QStringLiteral("GOtv"),
            QStringLiteral("Startimes"),
            QStringLiteral("Water Bill"),
            QStringLiteral("DSTV & Cable"),
            QStringLiteral("Internet"),
            QStringLiteral("Government Levy"),
            QStringLiteral("Other Bills")};
}

} // namespace

// The settings row as stored (the float as last counted), or the defaults.
POSSettings AppDatabase::storedPOSSettings(const QString &bizId)
{
    auto settings = sql::firstRecord<POSSettings>(
        query(QStringLiteral("SELECT * FROM pos_settings WHERE biz_id = ? LIMIT 1"), {bizId}), {"accounts"});
    if (!settings) {
        POSSettings defaults;
        defaults.bizId = bizId;
        return defaults;
    }
    return *settings;
}

POSSettings AppDatabase::getPOSSettings(const QString &bizId)
{
    const bool stored = scalar(QStringLiteral("SELECT 1 FROM pos_settings WHERE biz_id = ? LIMIT 1"), {bizId}).isValid();
    POSSettings settings = storedPOSSettings(bizId);
    // The count, moved by every transaction made since, here or on another
    // computer, in the order they were made: each computer that holds the
    // same transactions works out the same float. A business that never
    // counted its float starts from 0 before its first transaction; a count
    // without a time (kept before counts had one) already holds every
    // transaction made before it.
    settings.floatNow = settings.currentFloat;
    if (stored && !settings.floatCountedAt)
        return settings;
    // "0" sorts before every date-time text.
    const QString since = settings.floatCountedAt ? settings.floatCountedAt->toIso() : QStringLiteral("0");
    const QList<QJsonObject> moves =
        select(QStringLiteral("SELECT type, amount, commission, commission_via FROM pos_transactions "
                              "WHERE biz_id = ? AND voided = 0 AND created_at >= ? ORDER BY created_at ASC, id ASC"),
               {bizId, since});
    for (const QJsonObject &move : moves) {
        const QJsonValue via = move.value(QLatin1String("commission_via"));
        settings.floatNow = POSTransaction::applyFloatRule(
            move.value(QLatin1String("type")).toString(), move.value(QLatin1String("amount")).toDouble(),
            move.value(QLatin1String("commission")).toDouble(),
            via.isString() ? std::optional<QString>(via.toString()) : std::nullopt, settings.floatNow);
    }
    return settings;
}

void AppDatabase::savePOSSettings(const POSSettings &given)
{
    Transaction tx(*this);
    POSSettings settings = given;
    if (!settings.floatCountedAt)
        settings.floatCountedAt = nowLocal();
    insertOrReplace(QStringLiteral("pos_settings"), settings.toJson());
    background::call(*this, apicall::businessSettings(posSettingsPayload(settings)), settings.bizId);
    tx.commit();
}

void AppDatabase::countPosFloat(const QString &bizId, double counted)
{
    Transaction tx(*this);
    POSSettings settings = storedPOSSettings(bizId);
    settings.currentFloat = counted;
    settings.floatCountedAt = nowLocal();
    insertOrReplace(QStringLiteral("pos_settings"), settings.toJson());
    // The count alone: the rates and accounts this computer holds may be
    // older than the service's.
    background::call(*this, apicall::businessSettings(posFloatCountPayload(settings)), bizId);
    tx.commit();
}

POSSettings AppDatabase::savePOSSettingsDetails(const std::optional<POSSettings> &opened, const POSSettings &edited)
{
    Transaction tx(*this);
    // The float is counted by the days, never by the form.
    const POSSettings stored = storedPOSSettings(edited.bizId);
    const FieldPatch patch = (opened ? FieldPatch::between(*opened, edited) : FieldPatch::whole(edited.toJson()))
                                 .only({"commission_rate", "flat_withdrawal", "flat_airtime", "flat_bills", "flat_atm",
                                        "accounts"});
    const POSSettings settings = patch.over(stored);
    insertOrReplace(QStringLiteral("pos_settings"), settings.toJson());
    // Only what the form changed: a value changed on another computer and
    // not pulled here yet stays at the service.
    const QJsonObject changed = posSettingsPayload(settings, patch.fields().keys());
    if (!changed.isEmpty())
        background::call(*this, apicall::businessSettings(changed), settings.bizId);
    tx.commit();
    return getPOSSettings(settings.bizId);
}

QList<POSTransaction> AppDatabase::getPOSTransactions(const QString &bizId)
{
    return sql::records<POSTransaction>(query(
        QStringLiteral("SELECT * FROM pos_transactions WHERE biz_id = ? ORDER BY created_at DESC LIMIT 50000"),
        {bizId}));
}

QList<POSTransaction> AppDatabase::getPOSTransactions(const QString &bizId, const DateTime &from, const DateTime &to)
{
    return sql::records<POSTransaction>(query(QStringLiteral("SELECT * FROM pos_transactions WHERE biz_id = ? "
                                                             "AND created_at >= ? AND created_at <= ? "
                                                             "ORDER BY created_at DESC"),
                                              {bizId, from.toIso(), to.toIso()}));
}

void AppDatabase::addPOSTransaction(const POSTransaction &transaction)
{
    Transaction tx(*this);
    insert(kTransactions, transaction.toJson());
    background::pushRecord(*this, kTransactions, transaction.id,
                           [transaction] { return posTransactionPushPayload(transaction); },
                           &ApiClient::pushPOSTransaction);
    tx.commit();
}

POSTransaction AppDatabase::recordPOSTransaction(const POSTransaction &transaction, const QString &incomeDescription)
{
    Transaction tx(*this);
    if (const auto stored = sql::firstRecord<POSTransaction>(
            query(QStringLiteral("SELECT * FROM pos_transactions WHERE id = ? LIMIT 1"), {transaction.id})))
        return *stored;

    // The float on hand is read inside the transaction. Nothing of the
    // settings is written or sent: the transaction itself moves the float
    // on every computer that holds it.
    POSTransaction t = transaction;
    t.floatBefore = getPOSSettings(transaction.bizId).floatNow;
    t.floatAfter = POSTransaction::applyFloatRule(t.type, t.amount, t.commission, t.commissionVia, t.floatBefore);
    addPOSTransaction(t);

    IncomeRecord income;
    income.id = deriveRelatedId(t.id);
    income.bizId = t.bizId;
    income.locationId = t.locationId;
    income.description = incomeDescription;
    income.category = IncomeRecord::categoryPosCommission;
    income.amount = t.commission;
    income.date = t.createdAt;
    income.createdAt = t.createdAt;
    addIncome(income);
    tx.commit();
    return t;
}

void AppDatabase::voidPOSTransaction(const QString &id, const QString &actorId, const QString &actorName)
{
    Transaction tx(*this);
    const auto row = selectOne(QStringLiteral("SELECT * FROM pos_transactions WHERE id = ? LIMIT 1"), {id});
    if (!row)
        return;
    const POSTransaction t = POSTransaction::fromJson(*row);
    if (t.voided)
        return;

    // The row keeps its push state: the service hears of the void by its own call.
    exec(QStringLiteral("UPDATE pos_transactions SET voided = 1 WHERE id = ?"), {id});
    background::call(*this, apicall::voidPOSTransaction(id), t.bizId);

    // The float on hand no longer counts it (here, and on each computer
    // once the void is pulled there).

    // The commission was booked as income under the transaction's linked id.
    voidIncome(deriveRelatedId(t.id), actorId, actorName);

    addAuditLog(QStringLiteral("pos_void"), actorId, actorName, t.bizId,
                QStringLiteral("Voided ") + POSTransaction::typeLabel(t.type) + QStringLiteral(" of ") + formatNaira(t.amount)
                    + QStringLiteral(" (commission ") + formatNaira(t.commission) + QStringLiteral(")"),
                QStringLiteral("pos_transaction"), t.ref, t.locationId);
    tx.commit();
}

std::optional<PosDaySession> AppDatabase::getOpenDaySession(const QString &bizId)
{
    return sql::firstRecord<PosDaySession>(query(QStringLiteral("SELECT * FROM pos_day_sessions WHERE biz_id = ? AND "
                                                              "closed_at IS NULL ORDER BY opened_at DESC LIMIT 1"),
                                               {bizId}));
}

QList<PosDaySession> AppDatabase::getDaySessions(const QString &bizId)
{
    return sql::records<PosDaySession>(query(QStringLiteral("SELECT * FROM pos_day_sessions WHERE biz_id = ? AND "
                                                        "closed_at IS NOT NULL ORDER BY closed_at DESC LIMIT 200"),
                                         {bizId}));
}

void AppDatabase::startPosDay(const QString &bizId, const QString &actorId, const QString &actorName,
                              double openingFloat)
{
    Transaction tx(*this);
    // A second start would open two days at once and reset the float the
    // open day is counting.
    if (getOpenDaySession(bizId))
        throw AppError(QStringLiteral("A POS day is already open."));
    PosDaySession session;
    session.id = generateId();
    session.bizId = bizId;
    session.openedAt = nowLocal();
    session.openedById = actorId;
    session.openedByName = actorName;
    session.openingBalance = openingFloat;
    insert(QStringLiteral("pos_day_sessions"), session.toJson());
    countPosFloat(bizId, openingFloat);

    addAuditLog(QStringLiteral("pos_day_open"), actorId, actorName, bizId,
                QStringLiteral("Opened with ") + formatNaira(openingFloat), QStringLiteral("pos_day"));
    tx.commit();
}

std::optional<PosDaySession> AppDatabase::closePosDay(const QString &sessionId, const QString &actorId,
                                                      const QString &actorName, const std::optional<QString> &note,
                                                      double counted)
{
    Transaction tx(*this);
    const QString read = QStringLiteral("SELECT * FROM pos_day_sessions WHERE id = ? LIMIT 1");
    const auto row = selectOne(read, {sessionId});
    if (!row)
        return std::nullopt;
    const PosDaySession session = PosDaySession::fromJson(*row);
    // Closing again would overwrite the day's count and reset the float to a
    // figure that is no longer on hand.
    if (!session.isOpen())
        throw AppError(QStringLiteral("This day has already been closed."));

    const double expected = getPOSSettings(session.bizId).floatNow;
    const double variance = counted - expected;
    exec(QStringLiteral("UPDATE pos_day_sessions SET closed_at = ?, closed_by_id = ?, closed_by_name = ?, "
                        "closing_expected = ?, closing_counted = ?, variance = ?, note = ? WHERE id = ?"),
         {nowLocal().toIso(), actorId, actorName, expected, counted, variance,
          note ? QVariant(*note) : QVariant(), sessionId});

    countPosFloat(session.bizId, counted);

    // formatNaira drops the sign: a shortfall reads without one, a surplus
    // is marked "+".
    QString detail = QStringLiteral("Expected ") + formatNaira(expected) + QStringLiteral(", counted ")
                     + formatNaira(counted);
    if (variance != 0)
        detail += QStringLiteral(" (variance ") + (variance > 0 ? QStringLiteral("+") : QString())
                  + formatNaira(variance) + QStringLiteral(")");
    addAuditLog(QStringLiteral("pos_day_close"), actorId, actorName, session.bizId, detail, QStringLiteral("pos_day"));
    auto closed = sql::firstRecord<PosDaySession>(query(read, {sessionId}));
    tx.commit();
    return closed;
}

QList<PosOption> AppDatabase::getPosOptions(const QString &bizId, const QString &kind)
{
    const QString statement = QStringLiteral("SELECT * FROM pos_options WHERE biz_id = ? AND kind = ? ORDER BY name ASC");
    auto options = sql::records<PosOption>(query(statement, {bizId, kind}));
    if (!options.isEmpty())
        return options;

    // A kind with no names left starts again from its list.
    Transaction tx(*this);
    for (const QString &name : seededOptions(kind)) {
        insert(QStringLiteral("pos_options"),
                  PosOption{.id = generateId(), .bizId = bizId, .kind = kind, .name = name}.toJson());
    }
    tx.commit();
    return sql::records<PosOption>(query(statement, {bizId, kind}));
}

void AppDatabase::addPosOption(const PosOption &option)
{
    insert(QStringLiteral("pos_options"), option.toJson());
}

void AppDatabase::deletePosOption(const QString &id)
{
    exec(QStringLiteral("DELETE FROM pos_options WHERE id = ?"), {id});
}
