/*
 * Turns typed text and stored records into the figures and sentences of a restaurant day, without
 * state and without widgets. Opening parses quantities and costs here; closing builds a summary
 * line for each closed item, and the sums and texts are then made from those lines.
 */
#include "features/restaurant/day_rules.h"
#include "shared/utils/number_text.h"

#include "shared/models/inventory_item.h"
#include "shared/models/menu.h"
#include "shared/models/server_records.h"
#include "shared/utils/helpers.h"

#include <QDate>
#include <QJsonObject>

#include <algorithm>

namespace dayrules {

// Padded to fixed widths, so 7 March 2026 gives "2026-03-07" and equal dates give equal keys.
QString dateKey(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString todayKey()
{
    return dateKey(nowLocal().date());
}

// Text that is not wholly a number gives 0, so "12a" is 0, not 12. A minus sign is accepted, which
// is why callers test for less than 1.
qint64 wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

std::optional<double> batchCostOf(const QString &text)
{
    bool ok = false;
    const double value = withoutGrouping(text).trimmed().toDouble(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// A batch cost of "24,000" over 20 portions gives 1200 each. A quantity below 1 gives none, which
// also keeps the division from zero.
std::optional<double> unitCostOf(const QString &batchCostText, qint64 qty)
{
    const std::optional<double> cost = batchCostOf(batchCostText);
    if (!cost || qty < 1)
        return std::nullopt;
    return *cost / double(qty);
}

// An item that is no longer known leaves the unit empty and the waste value at 0. Otherwise 2
// wasted at a cost price of 500 give 1000.
DaySummaryLine summaryLine(const DayLine &closed, const InventoryItem *item, double takings)
{
    DaySummaryLine line;
    line.itemName = closed.itemName;
    line.unit = item ? item->unit : QString();
    line.opened = closed.openedQty;
    line.sold = std::max<qint64>(0, closed.soldQty.value_or(0));
    line.wasted = std::max<qint64>(0, closed.wastageQty.value_or(0));
    line.revenue = std::max(0.0, takings);
    if (item)
        line.wasteValue = double(line.wasted) * item->costPrice;
    return line;
}

// A batch of 2000 with 500 left used 1500; with 2500 entered as left it used 0, not -500.
double BatchSummaryLine::used() const
{
    return std::max(0.0, totalCost - valueLeft);
}

double revenueOf(const QList<DaySummaryLine> &lines)
{
    double sum = 0;
    for (const DaySummaryLine &line : lines)
        sum += line.revenue;
    return sum;
}

double wasteValueOf(const QList<DaySummaryLine> &lines)
{
    double sum = 0;
    for (const DaySummaryLine &line : lines)
        sum += line.wasteValue;
    return sum;
}

QString summaryText(const DaySummaryLine &line)
{
    QString text = QStringLiteral("Prepped ") + QString::number(line.opened);
    if (!line.unit.isEmpty())
        text += QLatin1Char(' ') + unitFor(double(line.opened), line.unit);
    text += QStringLiteral(" · Sold ") + QString::number(line.sold) + QStringLiteral(" · ");
    text += line.wasted < 1 ? QStringLiteral("No waste") : QStringLiteral("Wasted ") + QString::number(line.wasted);
    return text;
}

QString batchSummaryText(const BatchSummaryLine &line)
{
    return QStringLiteral("Batch #") + QString::number(line.batchNo) + QStringLiteral(" · ") +
           formatNaira(line.used()) + QStringLiteral(" used · ") + formatNaira(line.valueLeft) +
           QStringLiteral(" left");
}

// Closed batches are dropped here, so callers can count or list the result as it is.
QList<MenuBatchValue> openBatchesOf(const QList<QJsonObject> &reply)
{
    QList<MenuBatchValue> open;
    for (const QJsonObject &object : reply) {
        MenuBatchValue batch = MenuBatchValue::fromJson(object);
        if (batch.status == MenuBatchValue::statusOpen)
            open << batch;
    }
    return open;
}

QString bannerText(qsizetype openLines, qsizetype openBatches)
{
    if (openLines + openBatches == 0)
        return QStringLiteral("Today's stock hasn't been opened yet");
    return QStringLiteral("Today's stock is open — ") + countedNoun(openLines + openBatches, QStringLiteral("item"));
}

} // namespace dayrules
