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
