#include "shared/models/pos_transaction.h"

#include "shared/models/json_read.h"

#include <QJsonArray>

#include <algorithm>

using namespace jsonread;

POSTransaction POSTransaction::fromJson(const QJsonObject &json)
{
    POSTransaction t;
    t.id = requireString(json, {"id"});
    t.bizId = string(json, {"biz_id", "bizId"});
    t.locationId = optString(json, {"location_id", "location", "locationId"});
    t.ref = requireString(json, {"ref"});
    t.type = requireString(json, {"type"});
    t.amount = number(json, {"amount"});
    t.commission = number(json, {"commission"});
    t.floatBefore = number(json, {"float_before", "floatBefore"});
    t.floatAfter = number(json, {"float_after", "floatAfter"});
    t.staffId = string(json, {"staff_id", "staffId"});
    t.staffName = optString(json, {"staff_name", "staffName"});
    t.subType = optString(json, {"sub_type", "subType"});
    t.accountName = optString(json, {"account_name", "accountName"});
    t.commissionVia = optString(json, {"commission_via", "commissionVia"});
    t.voided = flag(json, {"voided"});
    t.createdAt = requireDateTime(json, {"created_at", "createdAt"});
    return t;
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

POSSettings POSSettings::fromJson(const QJsonObject &json)
{
    POSSettings s;
    s.bizId = string(json, {"biz_id", "bizId"}, s.bizId);
    s.commissionRate = number(json, {"commission_rate", "commissionRate"}, s.commissionRate);
    s.flatWithdrawal = number(json, {"flat_withdrawal", "flatWithdrawal"}, s.flatWithdrawal);
    s.flatAirtime = number(json, {"flat_airtime", "flatAirtime"}, s.flatAirtime);
    s.flatBills = number(json, {"flat_bills", "flatBills"}, s.flatBills);
    s.flatAtm = number(json, {"flat_atm", "flatAtm"}, s.flatAtm);
    s.currentFloat = number(json, {"current_float", "currentFloat"}, s.currentFloat);
    // A stored empty list means the user removed every account: keep it empty.
    if (has(json, {"accounts"}))
        s.accounts = stringList(json, {"accounts"});
    return s;
}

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
        {"accounts", QJsonArray::fromStringList(accounts)},
    };
}

double POSSettings::calcCommission(const QString &type, double amount) const
{
    constexpr double minimumTransferCommission = 50;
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

PosDaySession PosDaySession::fromJson(const QJsonObject &json)
{
    PosDaySession d;
    d.id = requireString(json, {"id"});
    d.bizId = string(json, {"biz_id", "bizId"});
    d.openedAt = requireDateTime(json, {"opened_at", "openedAt"});
    d.openedById = string(json, {"opened_by_id", "openedById"});
    d.openedByName = string(json, {"opened_by_name", "openedByName"}, QStringLiteral("Unknown"));
    d.openingBalance = number(json, {"opening_balance", "openingBalance"});
    d.closedAt = optDateTime(json, {"closed_at", "closedAt"});
    d.closedById = optString(json, {"closed_by_id", "closedById"});
    d.closedByName = optString(json, {"closed_by_name", "closedByName"});
    d.closingExpected = optNumber(json, {"closing_expected", "closingExpected"});
    d.closingCounted = optNumber(json, {"closing_counted", "closingCounted"});
    d.variance = optNumber(json, {"variance"});
    d.note = optString(json, {"note"});
    return d;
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

PosOption PosOption::fromJson(const QJsonObject &json)
{
    PosOption o;
    o.id = requireString(json, {"id"});
    o.bizId = string(json, {"biz_id", "bizId"});
    o.kind = requireString(json, {"kind"});
    o.name = requireString(json, {"name"});
    return o;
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
