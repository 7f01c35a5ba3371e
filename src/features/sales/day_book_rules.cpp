/*
 * Works out the daily sales book's figures and texts from sales already read, holding no state and
 * touching neither widgets nor storage.
 */
#include "features/sales/day_book_rules.h"

#include "shared/models/sale_figures.h"
#include "shared/utils/helpers.h"

namespace daybook {

QList<TakingsLine> takings(const QList<Sale> &daySales)
{
    // A sale adds to several sums when part paid: 1000 with 600 received in cash and 400 owed puts
    // 600 in cash and 400 in credit.
    double cash = 0, pos = 0, transfer = 0, credit = 0;
    for (const Sale &sale : daySales) {
        cash += receivedVia(sale, PaymentMode::cash);
        pos += receivedVia(sale, PaymentMode::pos);
        transfer += receivedVia(sale, PaymentMode::transfer);
        credit += owedAmount(sale);
    }
    QList<TakingsLine> lines;
    lines << TakingsLine{QStringLiteral("Cash Sales"), cash, PaymentMode::cash};
    if (pos > 0)
        lines << TakingsLine{QStringLiteral("POS Sales"), pos, PaymentMode::pos};
    if (transfer > 0)
        lines << TakingsLine{QStringLiteral("Transfer Sales"), transfer, PaymentMode::transfer};
    lines << TakingsLine{QStringLiteral("Credit Sales"), credit, PaymentMode::credit};
    lines << TakingsLine{QStringLiteral("Total for the Day"), cash + pos + transfer + credit, QStringLiteral("total")};
    return lines;
}

QString itemsSummary(const Sale &sale)
{
    QStringList parts;
    for (qsizetype i = 0; i < sale.items.size() && i < 2; ++i)
        parts << sale.items.at(i).name + QStringLiteral(" ×") + QString::number(sale.items.at(i).qty);
    QString text = parts.join(QStringLiteral(", "));
    if (sale.items.size() >= 3)
        text += QStringLiteral("…");
    return text;
}

QString customerLabel(const Sale &sale)
{
    // A missing name and an empty one both count as no customer, and the optional must be tested
    // before it is dereferenced.
    if (sale.customerName && !sale.customerName->isEmpty())
        return *sale.customerName;
    return QStringLiteral("Walk-in");
}

QString emptyMessage(QDate day)
{
    return QStringLiteral("No sales were recorded on ") + formatDate(DateTime::fromDate(day)) + QLatin1Char('.');
}

QDate earliestDay(QDate today)
{
    // Counts days, not calendar years: from 5 March 2025 it gives 6 March 2022, because 29
    // February 2024 lies between.
    return today.addDays(-1095);
}

} // namespace daybook
