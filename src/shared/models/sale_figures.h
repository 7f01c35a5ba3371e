#pragma once

#include "shared/models/sale.h"
#include "shared/utils/date_time.h"

#include <QList>
#include <QString>

// The part of a sale's total sold on credit: the credit parts of a split
// sale, the whole total of a credit sale, nothing for any other mode.
double owedAmount(const Sale &sale);

// The amount on which a staff member earns service commission: for each sale
// created after periodStart and up to periodEnd (inclusive), the sale's total
// net of VAT, spread over its lines in proportion to their totals, counting
// only the service lines that staffId performed. Sales whose lines add up to
// 0 or less are passed over. Voided sales are not filtered here: callers pass
// live sales only.
double serviceCommissionBase(const QList<Sale> &sales, const DateTime &periodStart, const QString &staffId,
                             const DateTime &periodEnd);

// How a sale's total splits between money received and money owed, for the
// sales list and the day book.

// The money received: the non-credit parts of a split sale, nothing for a
// credit sale, the whole total for any other mode.
double receivedAmount(const Sale &sale);
// The money received through one mode: the parts of that mode of a split
// sale; otherwise the total when the sale's mode (an unknown one reads as
// "cash") is that mode, else 0.
double receivedVia(const Sale &sale, const QString &mode);
// Sums of receivedAmount and owedAmount over the list.
double cashTotal(const QList<Sale> &sales);
double creditTotal(const QList<Sale> &sales);
// The sales that are not voided and fall in the period ("today", "week",
// "month", "year"; see isInPeriod), in the given order.
QList<Sale> salesForPeriod(const QList<Sale> &sales, const QString &period);
