/*
 * Takes goods back from customers, both single device units and goods sold by quantity, and books
 * the money that goes with them. processReturn and recordProductReturn follow the same path: check
 * the request, write the return row, change the stock, book any refund, log it, hand it to
 * background::call and commit. Their refusals come before the first write, because the limits are
 * worked out from returns already on record. Both settle money through bookRefund, which lowers
 * the customer's debt on the sale first and books the rest as an expense. The amount taken off the
 * debt is what they return.
 */
#include "core/api/api_call.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/money_books.h"
#include "core/storage/period_figures.h"
#include "core/storage/sql_query.h"
#include "core/storage/sqlite_direct.h"
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include "core/storage/expense_booking.h"
#include "core/storage/stock_internal.h"
#include "shared/models/sale.h"
#include "shared/models/sale_figures.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "shared/utils/period_bounds.h"

#include <algorithm>

namespace {

// These texts are matched against the kind in a request, which is then stored unchanged in the
// return row. For goods sold by quantity only "exchange" is told apart; another kind is treated as
// a plain return.
const QString kKindRefund = QStringLiteral("refund");
const QString kKindSwap = QStringLiteral("swap");
const QString kKindRepairHold = QStringLiteral("repair_hold");
const QString kKindExchange = QStringLiteral("exchange");

// The returned unit's state and history event for each kind.
struct KindEffect
{
    DeviceUnitStatus status;
    QString eventKind;
};

// Gives nothing for an unknown kind, which processReturn turns into a refusal before it opens its
// transaction. Refund and exchange leave the unit in the same state and differ only in money and
// wording. A repair hold is logged as "returned" although the unit's status becomes inRepair.
std::optional<KindEffect> effectOf(const QString &kind)
{
    if (kind == kKindRefund || kind == kKindExchange)
        return KindEffect{DeviceUnitStatus::returned, QStringLiteral("returned")};
    if (kind == kKindSwap)
        return KindEffect{DeviceUnitStatus::swappedOut, QStringLiteral("swapped")};
    if (kind == kKindRepairHold)
        return KindEffect{DeviceUnitStatus::inRepair, QStringLiteral("returned")};
    return std::nullopt;
}

QString withReason(QString text, const QString &reason)
{
    if (!reason.isEmpty())
        text += QStringLiteral(" · ") + reason;
    return text;
}

// QString::number ignores the user's locale, so the text has a point and no thousands separators:
// 1500 becomes "1500.00".
QString twoDecimals(double amount)
{
    return QString::number(amount, 'f', 2);
}

// Builds the audit text, for example "Refunded 2500.00 · Cracked screen" for a refund of 2500 with
// that reason. The last line serves whatever kind is left, so the kind must already have passed
// effectOf.
QString deviceReturnDetail(const QString &kind, double refund, const QString &reason)
{
    if (kind == kKindRefund) {
        QString text = QStringLiteral("Refunded");
        // A refund of 0 reads just "Refunded", without an amount.
        if (refund > 0)
            text += u' ' + twoDecimals(refund);
        return withReason(text, reason);
    }
    if (kind == kKindSwap)
        return withReason(QStringLiteral("Swapped for a replacement unit"), reason);
    if (kind == kKindExchange)
        return withReason(QStringLiteral("Exchanged for a different item"), reason);
    return withReason(QStringLiteral("Held for repair"), reason);
}

// What the refund of an exchange's excess trade-in value is booked as.
const QString kExcessTradeIn = QStringLiteral("Exchange — excess trade-in value");

// A refund pays money back; a negative one (or no number at all) would
// book income as a refund and raise what the customer owes.
void refuseNegativeRefund(double amount)
{
    // Written as a negated >= because NaN makes every ordered comparison false: it is refused
    // here, whereas a test for amount < 0 would let it through.
    if (!(amount >= 0))
        throw AppError(QStringLiteral("A refund can't be less than 0"));
}

// A sale's refunds never add up to more than it took.
void refuseRefundBeyondSale(const Sale &sale, double refundedBefore, double amount)
{
    // Held at 0 so that a sale already refunded past its total doesn't give a negative remainder
    // in the message.
    const double left = std::max(sale.total - refundedBefore, 0.0);
    // Half of the smallest two-decimal step absorbs the rounding of doubles. With a total of 100
    // and 66.67 refunded, a last refund of 33.33 passes even if the subtraction comes out a hair
    // lower.
    if (amount <= left + 0.005)
        return;
    // A remainder this small would show as zero, so it gets its own wording instead of "Only 0
    // left".
    if (left < 0.005)
        throw AppError(QStringLiteral("Nothing is left to refund on this sale"));
    throw AppError(QStringLiteral("Only ") + formatNaira(left) + QStringLiteral(" left to refund on this sale"));
}

// "Serial SN-1 can't be returned: it is in stock."
QString unitRefusal(const DeviceUnit &unit, const QString &action)
{
    const QString who = unit.serialNo.isEmpty() ? QStringLiteral("This unit") : QStringLiteral("Serial ") + unit.serialNo;
    const QString state = DeviceUnitStatusExt::value(unit.status).replace(u'_', u' ');
    return who + QStringLiteral(" can't be ") + action + QStringLiteral(": it is ") + state + u'.';
}

} // namespace

// --- reads ---

QList<ProductReturn> AppDatabase::getProductReturns(const QString &bizId, int limit)
{
    // SQLite reads a negative LIMIT as no limit at all; raising it to 0 makes a negative request
    // return no rows instead of the whole table.
    return sql::records<ProductReturn>(
        query(QStringLiteral("SELECT * FROM product_returns WHERE biz_id = ? ORDER BY created_at DESC LIMIT ?"),
               {bizId, std::max(limit, 0)}));
}

QList<DeviceReturn> AppDatabase::getDeviceReturns(const QString &bizId, int limit)
{
    // The business is reached through the unit and its inventory item. These are inner joins, so a
    // return whose unit or item row is gone doesn't appear.
    return sql::records<DeviceReturn>(
        query(QStringLiteral("SELECT r.* FROM device_returns r "
                              "JOIN device_units u ON u.id = r.original_unit_id "
                              "JOIN inventory i ON i.id = u.item_id "
                              "WHERE i.biz_id = ? ORDER BY r.created_at DESC LIMIT ?"),
               {bizId, std::max(limit, 0)}));
}

QList<ProductReturn> AppDatabase::getProductReturns(const QString &bizId, const DateTime &from, const DateTime &to)
{
    // Both ends of the period are included. The bounds are passed as ISO text, so created_at has
    // to be stored in the same layout for the comparison to follow time order.
    return sql::records<ProductReturn>(query(QStringLiteral("SELECT * FROM product_returns WHERE biz_id = ? "
                                                            "AND created_at >= ? AND created_at <= ? "
                                                            "ORDER BY created_at DESC"),
                                             {bizId, from.toIso(), to.toIso()}));
}

QList<DeviceReturn> AppDatabase::getDeviceReturns(const QString &bizId, const DateTime &from, const DateTime &to)
{
    return sql::records<DeviceReturn>(query(QStringLiteral("SELECT r.* FROM device_returns r "
                                                           "JOIN device_units u ON u.id = r.original_unit_id "
                                                           "JOIN inventory i ON i.id = u.item_id "
                                                           "WHERE i.biz_id = ? AND r.created_at >= ? AND r.created_at <= ? "
                                                           "ORDER BY r.created_at DESC"),
                                            {bizId, from.toIso(), to.toIso()}));
}

// Counts returns and exchanges alike, restocked or not. A line is known only by its position in
// the sale, so the order of a sale's items must not change once something has been returned from
// it. Gives 0 when nothing has come back.
int AppDatabase::getReturnedQtyForSaleItem(const QString &saleId, int lineIndex)
{
    // An aggregate always gives its one row.
    sql::RawRows sum = rows(QStringLiteral("SELECT COALESCE(SUM(qty), 0) FROM product_returns "
                                           "WHERE original_sale_id = ? AND original_sale_item_index = ?"),
                            {saleId, lineIndex});
    return sum.next() ? sqlite3_column_int(sum.statement(), 0) : 0;
}

// Adds up both return tables, since one sale can hold units and goods sold by quantity. IS NOT
// matters when the excepted id is bound as NULL: every row with an id still counts, whereas !=
// would yield NULL and drop them all.
double AppDatabase::refundedOnSale(const QString &saleId, const QString &exceptReturnId)
{
    sql::RawRows sum = rows(QStringLiteral("SELECT (SELECT COALESCE(SUM(refund_amount), 0) FROM device_returns "
                                           "WHERE original_sale_id = ? AND id IS NOT ?) "
                                           "+ (SELECT COALESCE(SUM(refund_amount), 0) FROM product_returns "
                                           "WHERE original_sale_id = ? AND id IS NOT ?)"),
                            {saleId, exceptReturnId, saleId, exceptReturnId});
    return sum.next() ? sqlite3_column_double(sum.statement(), 0) : 0;
}

// Finds the cost recorded on the sale line that holds this unit. Gives nothing when there is no
// sale id, no such sale or no line with the unit; processReturn then falls back on the item's own
// cost.
std::optional<double> AppDatabase::saleItemCostForUnit(const std::optional<QString> &saleId, const QString &unitId)
{
    if (!saleId)
        return std::nullopt;
    const auto sale = getSaleById(*saleId);
    if (!sale)
        return std::nullopt;
    for (const SaleItem &line : sale->items) {
        if (line.unitId == unitId)
            return line.costPrice;
    }
    return std::nullopt;
}

// --- device units ---

double AppDatabase::processReturn(const DeviceReturnRequest &r)
{
    const auto effect = effectOf(r.kind);
    if (!effect)
        throw AppError(QStringLiteral("This kind of return is not offered."));
    refuseNegativeRefund(r.refundAmount);

    // Opened before the unit is read, so the status that is checked and the status that is written
    // belong to one transaction.
    Transaction tx(*this);
    const auto unit = getDeviceUnitById(r.unitId);
    if (!unit)
        throw AppError(QStringLiteral("This unit is no longer on record."));
    // Only a unit the customer has can come back; a unit held for repair is
    // still the customer's and can be settled afterwards.
    const bool withCustomer = unit->status == DeviceUnitStatus::sold
        || (unit->status == DeviceUnitStatus::inRepair && r.kind != kKindRepairHold);
    // This also stops a second return of the same unit, which by then is returned or swapped out.
    // A unit in repair can be refunded, swapped or exchanged, but not put on hold again.
    if (!withCustomer)
        throw AppError(unitRefusal(*unit, QStringLiteral("returned")));

    // Both ids are needed: the unit id to mark the replacement as sold, the item id to recount its
    // stock.
    const bool swapsUnit = r.kind == kKindSwap && r.replacementUnitId && r.replacementItemId;
    if (swapsUnit) {
        const auto replacement = getDeviceUnitById(*r.replacementUnitId);
        if (!replacement)
            throw AppError(QStringLiteral("The replacement unit is no longer on record."));
        // A reserved unit may be handed over as well as one in stock; any other state means it
        // isn't available to give.
        if (replacement->status != DeviceUnitStatus::inStock && replacement->status != DeviceUnitStatus::reserved)
            throw AppError(unitRefusal(*replacement, QStringLiteral("given as a replacement")));
    }

    // A refund, or an exchange's excess trade-in value, pays money back: it
    // counts among the sale's refunds.
    const bool paysBack = (r.kind == kKindRefund || r.kind == kKindExchange) && r.refundAmount > 0;
    // Must run before the return row is inserted, because refundedOnSale reads that table. On a
    // sale of 1000 with 700 refunded, a refund of 300 just fits; with its own row already counted,
    // nothing would be left.
    if (paysBack && r.saleId) {
        if (const auto sale = getSaleById(*r.saleId))
            refuseRefundBeyondSale(*sale, refundedOnSale(sale->id), r.refundAmount);
    }

    // One timestamp is shared by the return row, the unit updates and the replacement's sale time,
    // so they agree exactly.
    const DateTime now = nowLocal();
    const auto item = getInventoryItemById(r.itemId);

    DeviceReturn ret;
    ret.id = generateId();
    ret.originalUnitId = r.unitId;
    ret.originalSaleId = r.saleId;
    ret.kind = r.kind;
    if (r.kind == kKindSwap)
        ret.replacementUnitId = r.replacementUnitId;
    // Other kinds pay nothing back, so an amount sent with them is left out of the row and doesn't
    // count among the sale's refunds.
    if (r.kind == kKindRefund || r.kind == kKindExchange)
        ret.refundAmount = r.refundAmount;
    if (r.kind == kKindExchange)
        ret.exchangeSaleId = r.exchangeSaleId;
    // A refund reverses cost only when money is paid, while an exchange does so even with no
    // excess value. The cost on the sale line comes first, then the item's cost, then 0.
    if ((r.kind == kKindRefund && r.refundAmount > 0) || r.kind == kKindExchange) {
        ret.costReversed = saleItemCostForUnit(r.saleId, r.unitId)
                               .value_or(item ? item->costPrice : 0.0);
    }
    ret.reason = r.reason;
    ret.note = r.note;
    ret.staffId = r.staffId;
    ret.staffName = r.staffName;
    ret.createdAt = now;
    insert(QStringLiteral("device_returns"), ret.toJson());

    // Written before the recount below, so that the recount works from the unit's new status.
    exec(QStringLiteral("UPDATE device_units SET status = ?, updated_at = ? WHERE id = ?"),
         {DeviceUnitStatusExt::value(effect->status), now.toIso(), r.unitId});
    addUnitEvent(r.unitId, effect->eventKind, r.staffId, r.staffName, {}, {}, r.reason);
    // An item stocked by batch (its serials only written down at the till)
    // keeps the count its batches give.
    if (!item || item->isSerialized)
        recomputeSerializedItemQty(r.itemId);

    if (swapsUnit) {
        // The replacement joins the same sale as the unit it stands in for, or has no sale when
        // the request names none.
        exec(QStringLiteral("UPDATE device_units SET status = 'sold', sale_id = ?, sold_at = ?, updated_at = ? "
                            "WHERE id = ?"),
             {r.saleId ? QVariant(*r.saleId) : QVariant(), now.toIso(), now.toIso(), *r.replacementUnitId});
        addUnitEvent(*r.replacementUnitId, QStringLiteral("sold"), r.staffId, r.staffName, {}, {},
                     QStringLiteral("Swap replacement"));
        recomputeSerializedItemQty(*r.replacementItemId);
    }

    // Stays 0 for swaps and repair holds, which book no money.
    double offDebt = 0;
    if (item) {
        if (paysBack)
            offDebt = bookRefund(ret.id, item->bizId, item->name, r.saleId,
                       r.kind == kKindExchange ? kExcessTradeIn : r.reason, r.refundAmount);
        // An absent actor is written as empty text, never NULL.
        addAuditLog(r.kind == kKindExchange ? QStringLiteral("device_exchange") : QStringLiteral("device_return"),
                    r.staffId.value_or(QStringLiteral("")), r.staffName.value_or(QStringLiteral("")), item->bizId,
                    deviceReturnDetail(r.kind, ret.refundAmount, r.reason), QStringLiteral("inventory"), item->name,
                    unit->locationId);
    }

    // Called while the transaction is still open, after the return and its effects have been
    // written.
    background::call(*this,
                     apicall::processReturn(
                         deviceReturnPushPayload(ret, r.replacementUnitId, r.refundAmount, r.exchangeSaleId)),
                     item ? std::optional<QString>(item->bizId) : std::nullopt);
    tx.commit();
    return offDebt;
}

// --- goods sold by quantity ---

double AppDatabase::recordProductReturn(const ProductReturnRequest &r)
{
    if (r.qty < 1)
        throw AppError(QStringLiteral("Quantity must be greater than 0"));
    refuseNegativeRefund(r.refundAmount);

    Transaction tx(*this);
    const DateTime now = nowLocal();
    const auto item = getInventoryItemById(r.itemId);
    const auto sale = r.saleId ? getSaleById(*r.saleId) : std::nullopt;
    // Stays null when the sale isn't found or the index is absent or out of range; the quantity
    // check is then skipped and the cost comes from the item. It points into sale->items, so sale
    // must outlive it and stay unchanged.
    const SaleItem *line = nullptr;
    if (sale && r.lineIndex && *r.lineIndex >= 0 && *r.lineIndex < sale->items.size())
        line = &sale->items.at(*r.lineIndex);

    // Nothing comes back twice: what was returned or exchanged from the
    // line already counts against what was sold on it.
    if (line) {
        // With 5 sold on the line and 3 already back, 2 are left, so a return of 3 is refused with
        // "Only 2 left". The message shows 0 if the count has gone below that.
        const qint64 left = line->qty - getReturnedQtyForSaleItem(*r.saleId, *r.lineIndex);
        if (r.qty > left)
            throw AppError(QStringLiteral("Only %1 left to return from this sale").arg(std::max<qint64>(left, 0)));
    }
    // As for units, this has to come before the insert, or the refund would be counted against
    // itself.
    if (sale && r.refundAmount > 0)
        refuseRefundBeyondSale(*sale, refundedOnSale(sale->id), r.refundAmount);

    // Restocked goods arrive as a new batch at the item's cost, not at the cost on the sale line.
    // If the item isn't found, the batch carries no cost.
    if (r.restocked) {
        const std::optional<double> cost = item ? std::optional<double>(item->costPrice) : std::nullopt;
        addBatch(arrivingBatch(r.itemId, std::nullopt, r.qty, cost, now, now));
    }

    ProductReturn ret;
    ret.id = generateId();
    ret.bizId = r.bizId;
    ret.itemId = r.itemId;
    ret.itemName = r.itemName;
    ret.qty = r.qty;
    ret.refundAmount = r.refundAmount;
    const bool exchange = r.kind == kKindExchange;
    // Two pieces sold at a line cost of 400 and refunded for 900 reverse a cost of 800. This
    // doesn't depend on whether the goods were restocked. A plain return without a refund sets no
    // reversed cost.
    if (r.refundAmount > 0 || exchange) {
        const double unitCost = line ? line->costPrice : (item ? item->costPrice : 0.0);
        ret.costReversed = unitCost * r.qty;
    }
    ret.restocked = r.restocked;
    ret.originalSaleId = r.saleId;
    ret.originalSaleItemIndex = r.lineIndex;
    ret.kind = r.kind;
    if (exchange)
        ret.exchangeSaleId = r.exchangeSaleId;
    ret.reason = r.reason;
    ret.note = r.note;
    ret.staffId = r.staffId;
    ret.staffName = r.staffName;
    ret.createdAt = now;
    insert(QStringLiteral("product_returns"), ret.toJson());

    // Needs no check of the amount, since bookRefund does nothing for 0. The row is already
    // inserted, so its id is passed along to keep it out of the earlier refunds.
    const double offDebt =
        bookRefund(ret.id, r.bizId, r.itemName, r.saleId, exchange ? kExcessTradeIn : r.reason, r.refundAmount);

    // Gives for example "2 returned · refund 900.00 · not restocked".
    QString detail = QString::number(r.qty);
    if (exchange) {
        detail = withReason(detail + QStringLiteral(" exchanged for a different item"), r.reason);
    } else {
        detail += QStringLiteral(" returned");
        if (r.refundAmount > 0)
            detail += QStringLiteral(" · refund ") + twoDecimals(r.refundAmount);
        if (!r.restocked)
            detail += QStringLiteral(" · not restocked");
    }
    addAuditLog(exchange ? QStringLiteral("product_exchange") : QStringLiteral("product_return"),
                r.staffId.value_or(QStringLiteral("")), r.staffName.value_or(QStringLiteral("")), r.bizId, detail,
                QStringLiteral("inventory"), r.itemName);

    background::call(*this, apicall::processProductReturn(productReturnPushPayload(ret, r.exchangeSaleId)), r.bizId);
    tx.commit();
    return offDebt;
}

// --- money paid back ---

void AppDatabase::applyRefundEffects(const QString &bizId, const QString &itemName,
                                     const std::optional<QString> &saleId, const QString &reason, double amount)
{
    // The empty id means there is no return row to leave out of the earlier refunds, and the
    // expense keeps the id it was booked with. The share taken off the debt isn't reported to the
    // caller.
    bookRefund(QString(), bizId, itemName, saleId, reason, amount);
}

double AppDatabase::bookRefund(const QString &returnId, const QString &bizId, const QString &itemName,
                             const std::optional<QString> &saleId, const QString &reason, double amount)
{
    if (amount <= 0)
        return 0;
    // Nested inside the caller's transaction when reached from either return method, whose own
    // commit follows later.
    Transaction tx(*this);
    const auto sale = saleId ? getSaleById(*saleId) : std::nullopt;

    // Goods from a sale the customer still owes on come off that debt first:
    // only what they paid beyond it goes back to them as money.
    const double offDebt = sale ? std::min(amount, stillOwedOnSale(*sale, returnId)) : 0.0;
    // A share above 0 implies both a sale and a customer, because stillOwedOnSale gives 0 without
    // a customer. The two dereferences rely on that. The minus sign makes the credit entry lower
    // the debt.
    if (offDebt > 0)
        addCustomerCredit(*sale->customerId, sale->id, -offDebt);

    // A refund of 1000 on a sale with 300 still owed takes 300 off the debt and books 700 as paid
    // out.
    const double paidBack = amount - offDebt;
    // Anything under half a hundredth is rounding residue and would book an expense of 0.00.
    if (paidBack >= 0.005) {
        QString description = QStringLiteral("Refund — ") + itemName;
        if (!reason.isEmpty())
            description += QStringLiteral(" (") + reason + u')';
        ExpenseRecord expense = bookedExpense(bizId, sale ? sale->locationId : std::nullopt, description,
                                              ExpenseRecord::categoryCustomerRefunds, paidBack);
        // An id derived from the return ties the expense to it. Without a return id, or when none
        // can be derived, the expense keeps its own.
        if (const auto linked = returnId.isEmpty() ? std::nullopt : refundExpenseId(returnId))
            expense.id = *linked;
        addExpense(expense);
    }
    tx.commit();
    return offDebt;
}

// Works out how much of a refund can be set against debt. When the return row is already written
// its id must be passed: on a credit of 500, a refund of 200 would otherwise count as an earlier
// one and leave 300 instead of 500.
double AppDatabase::stillOwedOnSale(const Sale &sale, const QString &exceptReturnId)
{
    if (!sale.customerId)
        return 0;
    double owed = 0;
    // Voided invoices are passed over, and if several remain the oldest one decides.
    sql::RawRows invoice = rows(QStringLiteral("SELECT total, amount_paid FROM invoices WHERE sale_id = ? "
                                               "AND status != ? ORDER BY created_at ASC LIMIT 1"),
                                {sale.id, Invoice::statusVoided});
    if (invoice.next()) {
        owed = sqlite3_column_double(invoice.statement(), 0) - sqlite3_column_double(invoice.statement(), 1);
    } else {
        // No invoice here (a sale from elsewhere): its credit, of which the
        // earlier refunds took what they could.
        const double credit = owedAmount(sale);
        // Earlier refunds use up the credit but never take it below 0: a credit of 500 leaves 300
        // after refunds of 200, and 0 after refunds of 800.
        owed = credit - std::min(refundedOnSale(sale.id, exceptReturnId), credit);
    }
    const double customerOwes = scalar(QStringLiteral("SELECT total_owed FROM customers WHERE id = ?"),
                                       {*sale.customerId})
                                    .toDouble();
    // Capped by the customer's whole debt: with 500 open on the sale but only 200 owed in total,
    // 200 comes off. A customer who isn't on record counts as owing 0, and a negative result
    // becomes 0.
    return std::max(std::min(owed, customerOwes), 0.0);
}

void AppDatabase::eachRefundOffDebt(const QString &bizId, const DateTime &from, const DateTime &to,
                                    const PeriodBounds &in, const std::function<void(const MoneyFigure &)> &each)
{
    // One figure is reused for every call, so a callback that wants to keep it must copy it.
    MoneyFigure figure;
    for (const ExpenseRecord &taken :
         refundsOffDebts(db(), bizId, getDeviceReturns(bizId, from, to), getProductReturns(bizId, from, to))) {
        // The reads above select by the return's creation time; this checks the date of the
        // resulting record against the period as well.
        if (!in.holds(taken.date))
            continue;
        figure.locationId = taken.locationId;
        figure.category = taken.category;
        figure.amount = taken.amount;
        each(figure);
    }
}
