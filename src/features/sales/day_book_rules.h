#pragma once

// The rules of the daily sales book without widgets: the day's takings by
// payment mode and the texts of a row.

#include "shared/models/sale.h"

#include <QList>
#include <QString>

namespace daybook {

// One line of the takings block.
struct TakingsLine
{
    QString label;
    double amount = 0;
    QString kind; // "cash", "pos", "transfer", "credit" or "total": its colour
};

// "Cash Sales" and "Credit Sales" always, "POS Sales" and "Transfer Sales"
// only when above 0, then "Total for the Day" (the sum of the four, so a
// split whose parts miss its total makes it differ from the rows' sum).
QList<TakingsLine> takings(const QList<Sale> &daySales);

// The first two lines as "Rice ×2, Soap ×1", and "…" after them when the
// sale has three or more.
QString itemsSummary(const Sale &sale);
// The customer's name, or "Walk-in" as the sales list says.
QString customerLabel(const Sale &sale);
// "No sales were recorded on 5 Mar 2025."
QString emptyMessage(QDate day);

// The date picker's range: 1095 days back to today.
QDate earliestDay(QDate today);

} // namespace daybook
