/*
 * Divides what sales brought in between money received and money still owed, and works out the
 * base for service commission. owedAmount and receivedAmount branch alike on the sale's type: a
 * split sale is judged part by part, a credit sale is wholly owed, and anything else is wholly
 * received. cashTotal and creditTotal add those figures over a list without looking at voided;
 * salesForPeriod is the step that drops voided sales.
 */
#include "shared/models/sale_figures.h"

#include "shared/utils/helpers.h"
#include "shared/utils/period_bounds.h"

double owedAmount(const Sale &sale)
{
    // The parts alone decide here and sale.total is not consulted: 300 cash plus 200 credit owes
    // 200, and receivedAmount gives the other 300.
    if (sale.type == PaymentMode::split) {
        double owed = 0;
        for (const SalePayment &part : sale.payments) {
            if (part.mode == PaymentMode::credit)
                owed += part.amount;
        }
        return owed;
    }
    if (sale.type == PaymentMode::credit)
        return sale.total;
    return 0;
}

double serviceCommissionBase(const QList<Sale> &sales, const DateTime &periodStart, const QString &staffId,
                             const DateTime &periodEnd)
{
    double base = 0;
    for (const Sale &sale : sales) {
        // DateTime compares to the microsecond, so a sale stamped within the
        // same millisecond as the period start still falls on the right side.
        if (!(sale.createdAt > periodStart) || sale.createdAt > periodEnd)
            continue;
        // lineSum takes in goods and other people's services too, since the net total covers them
        // all. A service line without a staffId matches nobody, as an empty optional never equals
        // a string.
        double lineSum = 0;
        double ownServices = 0;
        for (const SaleItem &line : sale.items) {
            lineSum += line.total;
            if (line.isService && line.staffId == staffId)
                ownServices += line.total;
        }
        // Keeps the division below from meeting zero, for instance on a sale with no lines.
        if (lineSum <= 0)
            continue;
        // With total 1075, VAT 75, lines adding up to 1250 and 600 of own services, this adds 1000
        // / 1250 * 600 = 480, so a discount lowers the base in proportion.
        base += (sale.total - sale.vatAmount) / lineSum * ownServices;
    }
    return base;
}

double receivedAmount(const Sale &sale)
{
    if (sale.type == PaymentMode::split) {
        double received = 0;
        for (const SalePayment &part : sale.payments) {
            if (part.mode != PaymentMode::credit)
                received += part.amount;
        }
        return received;
    }
    if (sale.type == PaymentMode::credit)
        return 0;
    return sale.total;
}

double receivedVia(const Sale &sale, const QString &mode)
{
    if (sale.type == PaymentMode::split) {
        double received = 0;
        for (const SalePayment &part : sale.payments) {
            if (part.mode == mode)
                received += part.amount;
        }
        return received;
    }
    const bool known = sale.type == PaymentMode::cash || sale.type == PaymentMode::pos
                       || sale.type == PaymentMode::transfer || sale.type == PaymentMode::credit;
    // A 500 sale of an unrecognised type gives 500 for "cash" and 0 for "pos".
    const QString type = known ? sale.type : PaymentMode::cash;
    return type == mode ? sale.total : 0;
}

double cashTotal(const QList<Sale> &sales)
{
    double sum = 0;
    for (const Sale &sale : sales)
        sum += receivedAmount(sale);
    return sum;
}

double creditTotal(const QList<Sale> &sales)
{
    double sum = 0;
    for (const Sale &sale : sales)
        sum += owedAmount(sale);
    return sum;
}

QList<Sale> salesForPeriod(const QList<Sale> &sales, const QString &period)
{
    QList<Sale> kept;
    const PeriodBounds in(period);
    for (const Sale &sale : sales) {
        if (!sale.voided && in.holds(sale.createdAt))
            kept << sale;
    }
    return kept;
}
