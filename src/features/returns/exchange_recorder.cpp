/*
 * Records an exchange as a return of the trade-in plus a sale of the replacement, written within
 * one transaction. begin comes first and fixes the sale's line, credit and payment mode in an
 * attempt, which keepIntent and record then take. Both build the return with tradeInReturn from
 * the same order and attempt, so the stored intent and the recorded exchange describe the same
 * thing. The attempt's sale id ties the return to the sale and lets a repeated record be
 * recognised.
 */
#include "features/returns/exchange_recorder.h"

#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "features/checkout/checkout_math.h"
#include "features/returns/returns_rules.h"
#include "features/sales/counter_sale_cart.h"
#include "shared/utils/app_error.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcExchange, "tovra.returns.exchange")

returns::ExchangeFigures figuresOf(const ExchangeOrder &order)
{
    return returns::exchangeFigures(
        returns::replacementTotal(order.replacement, order.replacementUnit, order.replacementQty),
        order.tradeInValue);
}

// How the trade-in comes back: a unit's return or goods back into stock, as
// an exchange for the attempt's sale.
struct TradeInReturn
{
    std::optional<AppDatabase::DeviceReturnRequest> unit;
    std::optional<AppDatabase::ProductReturnRequest> goods;
};

// Fills exactly one of the two requests, depending on whether the trade-in is a tracked unit. It
// dereferences the setting's user and business unchecked, so callers must test both first.
TradeInReturn tradeInReturn(const ExchangeOrder &order, const SaleSnapshot &attempt, const SaleSetting &setting)
{
    const returns::ExchangeFigures figures = figuresOf(order);
    const AppUser &user = *setting.user;
    TradeInReturn back;
    if (order.tradeInUnit) {
        AppDatabase::DeviceReturnRequest r;
        r.kind = returns::kindExchange;
        r.itemId = order.tradeIn.id;
        r.saleId = order.originalSaleId;
        r.unitId = order.tradeInUnit->id;
        r.reason = order.reason;
        r.staffId = user.id;
        r.staffName = user.name;
        r.exchangeSaleId = attempt.saleId;
        // The excess trade-in value paid back counts among the original
        // sale's refunds.
        r.refundAmount = figures.excess;
        back.unit = r;
    } else {
        AppDatabase::ProductReturnRequest r;
        r.bizId = setting.business->id;
        r.itemId = order.tradeIn.id;
        r.itemName = order.tradeIn.name;
        r.saleId = order.originalSaleId;
        r.lineIndex = order.originalLine;
        r.qty = order.tradeInQty;
        r.reason = order.reason;
        r.restocked = true;
        r.staffId = user.id;
        r.staffName = user.name;
        r.kind = returns::kindExchange;
        r.exchangeSaleId = attempt.saleId;
        r.refundAmount = figures.excess;
        back.goods = r;
    }
    return back;
}

} // namespace

ExchangeRecorder::ExchangeRecorder(AppDatabase &store) : m_store(store) {}

// Only builds the attempt; nothing is written to the store here. A retry should pass the same
// attempt again, since record knows a repeat by its sale id.
SaleSnapshot ExchangeRecorder::begin(const ExchangeOrder &order)
{
    const returns::ExchangeFigures figures = figuresOf(order);
    CartItem line;
    line.productId = order.replacement.id;
    line.name = order.replacement.name;
    line.fromInv = true;
    if (order.replacementUnit) {
        const DeviceUnit &unit = *order.replacementUnit;
        // A tracked unit is sold singly, whatever replacementQty says, and its own prices win over
        // the item's: a unit priced 450 of an item priced 500 sells at 450, and one without a
        // price sells at 500.
        line.qty = 1;
        line.price = unit.sellingPrice.value_or(order.replacement.sellingPrice);
        line.costPrice = unit.costPrice.value_or(order.replacement.costPrice);
        line.unitId = unit.id;
        line.serialNo = unit.serialNo;
        if (!unit.modelNo.isEmpty())
            line.modelNo = unit.modelNo;
    } else {
        line.qty = order.replacementQty;
        line.price = order.replacement.sellingPrice;
        line.costPrice = order.replacement.costPrice;
    }
    // When the trade-in covers the replacement nothing is owed, so the chosen mode is dropped for
    // cash. The customer is attached only when a balance really goes on credit.
    const bool pays = figures.owed > 0;
    const QString mode = pays ? order.mode : PaymentMode::cash;
    const std::optional<Customer> customer = pays && mode == PaymentMode::credit ? order.customer : std::nullopt;
    return SaleSnapshot::begin({line}, figures.credit, customer, mode);
}

void ExchangeRecorder::keepIntent(const ExchangeOrder &order, const SaleSnapshot &attempt,
                                  const SaleSetting &setting) const
{
    // Checked before the plan is built, because tradeInReturn dereferences both.
    if (!setting.business || !setting.user)
        throw AppError(QStringLiteral("Failed. Try again."));
    const SaleRecorder sales(m_store, SaleRoad::exchange(order.replacement.name));
    const TradeInReturn back = tradeInReturn(order, attempt, setting);
    m_store.keepExchangeIntent(sales.plan(attempt, setting), back.unit, back.goods);
}

// Safe to repeat with the same attempt: a sale already stored is returned as it is, with no second
// return or refund.
Sale ExchangeRecorder::record(const ExchangeOrder &order, const SaleSnapshot &attempt, const SaleSetting &setting)
{
    const AppError failed(QStringLiteral("Failed. Try again."));
    if (!setting.business || !setting.user)
        throw failed;
    const AppUser &user = *setting.user;

    try {
        Transaction tx(m_store);
        // A repeated confirm of an attempt already recorded: the return,
        // the sale and the refund are there once.
        if (const auto stored = m_store.findSale(attempt.saleId)) {
            qCInfo(lcExchange) << "exchange sale" << attempt.ref << "was already recorded";
            // The sale is stored, so its intent has nothing left to do; the removal takes effect
            // with the commit below.
            m_store.dropIntent(attempt.saleId);
            tx.commit();
            return *stored;
        }

        const SaleLocation where = CheckoutMath::resolveSaleLocation(
            &*setting.business, user.locationId, setting.selectedLocationId, setting.effectiveLocationId,
            setting.locations);
        // Checked before the return is booked, so goods traded in now do not count towards the
        // replacement: with 2 available, asking for 2 passes and asking for 3 throws. A tracked
        // unit skips this count.
        if (!order.replacementUnit) {
            const int available = m_store.availableQtyAtLocation(order.replacement.id, where.id);
            if (order.replacementQty > available)
                throw AppError(CounterSaleCart::onlyInStock(available));
        }

        // One of the two calls below runs, never both. The return and the sale share the
        // transaction, so a throw from either leaves before the commit.
        const TradeInReturn back = tradeInReturn(order, attempt, setting);
        if (back.unit)
            m_store.processReturn(*back.unit);
        if (back.goods)
            m_store.recordProductReturn(*back.goods);

        SaleRecorder sales(m_store, SaleRoad::exchange(order.replacement.name));
        const Sale sale = sales.record(attempt, setting);

        tx.commit();
        return sale;
    } catch (const AppError &error) {
        // An AppError goes on unchanged, so the caller still sees its message, such as the stock
        // count above. This handler must stay ahead of the general one.
        qCWarning(lcExchange) << "exchange" << attempt.ref << "refused:" << error.what();
        throw;
    } catch (const std::exception &error) {
        // The real cause goes to the log only; the caller gets the general message.
        qCWarning(lcExchange) << "exchange" << attempt.ref << "failed:" << error.what();
        throw failed;
    }
}
