#include "shared/models/sale_figures.h"

double owedAmount(const Sale &sale)
{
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
        double lineSum = 0;
        double ownServices = 0;
        for (const SaleItem &line : sale.items) {
            lineSum += line.total;
            if (line.isService && line.staffId == staffId)
                ownServices += line.total;
        }
        if (lineSum <= 0)
            continue;
        base += (sale.total - sale.vatAmount) / lineSum * ownServices;
    }
    return base;
}
