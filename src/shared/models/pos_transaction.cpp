/*
 * Holds the money rules of the POS desk and converts its rows to and from maps. calcCommission
 * gives a transaction's commission and applyFloatRule its effect on the float; both choose by the
 * type keys that types() lists with labels and emojis. A type added to that table needs a branch
 * in both rules, or it earns nothing and leaves the float alone. Loading applies neither rule:
 * fromFields takes stored amounts as they are, and toJson writes the first key name that the
 * matching fromFields lists.
 */
#include "shared/models/pos_transaction.h"

#include "shared/models/json_read.h"

#include <QJsonArray>

#include <algorithm>

using namespace jsonread;

POSTransaction POSTransaction::fromFields(const jsonread::FieldSource &src)
{
    POSTransaction t;
    t.id = requireString(src, {"id"});
    t.bizId = string(src, {"biz_id", "bizId"});
    t.locationId = optString(src, {"location_id", "location", "locationId"});
    t.ref = requireString(src, {"ref"});
    t.type = requireString(src, {"type"});
    t.amount = number(src, {"amount"});
    t.commission = number(src, {"commission"});
    t.floatBefore = number(src, {"float_before", "floatBefore"});
    t.floatAfter = number(src, {"float_after", "floatAfter"});
    t.staffId = string(src, {"staff_id", "staffId"});
    t.staffName = optString(src, {"staff_name", "staffName"});
    t.subType = optString(src, {"sub_type", "subType"});
    t.accountName = optString(src, {"account_name", "accountName"});
    t.commissionVia = optString(src, {"commission_via", "commissionVia"});
    t.voided = flag(src, {"voided"});
    t.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return t;
}

POSTransaction POSTransaction::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject POSTransaction::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"location_id", jsonwrite::optString(locationId)},
        {"ref", ref},
        {"type", type},
        {"amount", amount},
        {"commission", commission},
        {"float_before", floatBefore},
        {"float_after", floatAfter},
        {"staff_id", staffId},
        {"staff_name", jsonwrite::optString(staffName)},
        {"sub_type", jsonwrite::optString(subType)},
        {"account_name", jsonwrite::optString(accountName)},
        {"commission_via", jsonwrite::optString(commissionVia)},
        {"voided", jsonwrite::flag(voided)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}

POSSettings POSSettings::fromFields(const jsonread::FieldSource &src)
{
    // The members' defaults serve as fallbacks below, so a row without commission_rate keeps 1.5
    // percent instead of dropping to 0.
    POSSettings s;
    s.bizId = string(src, {"biz_id", "bizId"}, s.bizId);
    s.commissionRate = number(src, {"commission_rate", "commissionRate"}, s.commissionRate);
    s.flatWithdrawal = number(src, {"flat_withdrawal", "flatWithdrawal"}, s.flatWithdrawal);
    s.flatAirtime = number(src, {"flat_airtime", "flatAirtime"}, s.flatAirtime);
    s.flatBills = number(src, {"flat_bills", "flatBills"}, s.flatBills);
    s.flatAtm = number(src, {"flat_atm", "flatAtm"}, s.flatAtm);
    s.currentFloat = number(src, {"current_float", "currentFloat"}, s.currentFloat);
    s.floatCountedAt = optDateTime(src, {"float_counted_at", "floatCountedAt"});
    // Must follow the read of currentFloat; placed earlier, it would copy the default 0.
    s.floatNow = s.currentFloat; // until the store adds the transactions since
    // A stored empty list means the user removed every account: keep it empty.
    if (has(src, {"accounts"}))
        s.accounts = stringList(src, {"accounts"});
    return s;
}

POSSettings POSSettings::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

// floatNow is left out because it is derived from the count. Writing it as current_float with the
// old count time would make the transactions already in it count a second time.
QJsonObject POSSettings::toJson() const
{
    return {
        {"biz_id", bizId},
        {"commission_rate", commissionRate},
        {"flat_withdrawal", flatWithdrawal},
        {"flat_airtime", flatAirtime},
        {"flat_bills", flatBills},
        {"flat_atm", flatAtm},
        {"current_float", currentFloat},
        {"float_counted_at", jsonwrite::optDateTime(floatCountedAt)},
        {"accounts", QJsonArray::fromStringList(accounts)},
    };
}

double POSSettings::calcCommission(const QString &type, double amount) const
{
    constexpr double minimumTransferCommission = 50;
    // At 1.5 percent an amount of 10000 earns 150, while 2000 would earn 30 and is raised to 50;
    // the floor decides up to about 3333. An amount of 0 also gives 50.
    if (type == POSTransaction::typeTransfer || type == POSTransaction::typeCardTransfer)
        return std::max(amount * commissionRate / 100, minimumTransferCommission);
    if (type == POSTransaction::typeWithdrawal)
        return flatWithdrawal;
    if (type == POSTransaction::typeAtm)
        return flatAtm;
    if (type == POSTransaction::typeAirtime)
        return flatAirtime;
    if (type == POSTransaction::typeBills)
        return flatBills;
    return 0;
}

PosDaySession PosDaySession::fromFields(const jsonread::FieldSource &src)
{
    PosDaySession d;
    d.id = requireString(src, {"id"});
    d.bizId = string(src, {"biz_id", "bizId"});
    d.openedAt = requireDateTime(src, {"opened_at", "openedAt"});
    d.openedById = string(src, {"opened_by_id", "openedById"});
    d.openedByName = string(src, {"opened_by_name", "openedByName"}, QStringLiteral("Unknown"));
    d.openingBalance = number(src, {"opening_balance", "openingBalance"});
    // isOpen looks at this field alone, so a session with a counted float but no closing time
    // still counts as open.
    d.closedAt = optDateTime(src, {"closed_at", "closedAt"});
    d.closedById = optString(src, {"closed_by_id", "closedById"});
    d.closedByName = optString(src, {"closed_by_name", "closedByName"});
    d.closingExpected = optNumber(src, {"closing_expected", "closingExpected"});
    d.closingCounted = optNumber(src, {"closing_counted", "closingCounted"});
    // The variance is taken as stored, not worked out again from the counted and expected floats,
    // so code that changes either must set it too.
    d.variance = optNumber(src, {"variance"});
    d.note = optString(src, {"note"});
    return d;
}

PosDaySession PosDaySession::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject PosDaySession::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"opened_at", jsonwrite::dateTime(openedAt)},
        {"opened_by_id", openedById},
        {"opened_by_name", openedByName},
        {"opening_balance", openingBalance},
        {"closed_at", jsonwrite::optDateTime(closedAt)},
        {"closed_by_id", jsonwrite::optString(closedById)},
        {"closed_by_name", jsonwrite::optString(closedByName)},
        {"closing_expected", jsonwrite::optNumber(closingExpected)},
        {"closing_counted", jsonwrite::optNumber(closingCounted)},
        {"variance", jsonwrite::optNumber(variance)},
        {"note", jsonwrite::optString(note)},
    };
}

PosOption PosOption::fromFields(const jsonread::FieldSource &src)
{
    PosOption o;
    o.id = requireString(src, {"id"});
    o.bizId = string(src, {"biz_id", "bizId"});
    o.kind = requireString(src, {"kind"});
    o.name = requireString(src, {"name"});
    return o;
}

PosOption PosOption::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject PosOption::toJson() const
{
    return {
        {"id", id},
        {"biz_id", bizId},
        {"kind", kind},
        {"name", name},
    };
}

// The table is built on the first call and shared by every later one, so the returned reference
// stays valid until the program exits. typeLabel and typeEmoji search it by key.
const QList<POSTransaction::TypeInfo> &POSTransaction::types()
{
    static const QList<TypeInfo> table{
        {typeTransfer, QStringLiteral("Transfer"), QStringLiteral("💸")},
        {typeCardTransfer, QStringLiteral("Card Transfer"), QStringLiteral("💳")},
        {typeWithdrawal, QStringLiteral("Withdrawal"), QStringLiteral("🏧")},
        {typeAtm, QStringLiteral("ATM Withdrawal"), QStringLiteral("🏦")},
        {typeAirtime, QStringLiteral("Airtime/Data"), QStringLiteral("📱")},
        {typeBills, QStringLiteral("Bill Payment"), QStringLiteral("💡")},
    };
    return table;
}

QString POSTransaction::typeLabel(const QString &type)
{
    for (const TypeInfo &info : types()) {
        if (info.key == type)
            return info.label;
    }
    return type;
}

QString POSTransaction::typeEmoji(const QString &type)
{
    for (const TypeInfo &info : types()) {
        if (info.key == type)
            return info.emoji;
    }
    // An unknown type gets the same emoji as a card transfer, so the emoji alone cannot tell the
    // two apart.
    return QStringLiteral("💳");
}

double POSTransaction::applyFloatRule(const QString &type, double amount, double commission,
                                      const std::optional<QString> &commissionVia, double floatBefore)
{
    // From a float of 3000 a withdrawal of 5000 gives 0, not -2000. Adding the amount back
    // afterwards would give 5000, so undoing a transaction that hit the floor needs the earlier
    // float. The commission plays no part here.
    if (type == typeWithdrawal || type == typeAtm)
        return std::max(floatBefore - amount, 0.0);
    if (type == typeTransfer) {
        // An empty commissionVia compares unequal to viaCash and so adds nothing. From 10000, a
        // transfer of 4000 with a commission of 60 leaves 6060 when the fee is paid in cash and
        // 6000 otherwise.
        const double cashFee = commissionVia == viaCash ? commission : 0;
        // The fee is added before the floor at 0 is applied: 1000 less 1050 plus 100 gives 50,
        // where flooring first would give 100.
        return std::max(floatBefore - amount + cashFee, 0.0);
    }
    // From 5000, airtime of 1000 with a commission of 50 gives 6050. No floor is applied, so a
    // negative starting float can stay negative.
    if (type == typeAirtime || type == typeBills)
        return floatBefore + amount + commission;
    return floatBefore;
}
