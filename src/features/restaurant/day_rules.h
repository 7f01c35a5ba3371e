#pragma once

// The sums of a restaurant day, kept apart from the sheets so that tests
// drive them without widgets: the date key of a day, what an opening
// writes, the summary of a close and the state the banner shows.

#include <QList>
#include <QString>

#include <optional>

class QDate;
class QJsonObject;
struct DayLine;
struct InventoryItem;
struct MenuBatchValue;

namespace dayrules {

// The business date key of a day: "2026-03-07".
QString dateKey(const QDate &date);
// The key of the device's local date now.
QString todayKey();

// A quantity or a cost typed digits-only: empty or unreadable text is 0.
qint64 wholeNumber(const QString &text);
// The unit cost an opening gives an item: the batch cost over the portions,
// none when no cost was typed (a typed 0 gives 0).
std::optional<double> unitCostOf(const QString &batchCostText, qint64 qty);
// The cost a dish's batch opens with, typed with or without thousands commas
// ("24,000"); none when nothing readable was typed.
std::optional<double> batchCostOf(const QString &text);

// One countable item of the close-day summary.
struct DaySummaryLine
{
    QString itemName;
    QString unit; // empty when the item is no longer known
    qint64 opened = 0;
    qint64 sold = 0;   // shown as 0 when the store computed less
    qint64 wasted = 0; // likewise
    double revenue = 0;
    double wasteValue = 0;
};
// The summary line of a closed line: its revenue is what the day's sales
// of the item took (`takings`, at the prices they sold at), its waste is
// valued at the item's cost price.
DaySummaryLine summaryLine(const DayLine &closed, const InventoryItem *item, double takings);

// One menu batch closed with what was left of it.
struct BatchSummaryLine
{
    QString itemName;
    qint64 batchNo = 0;
    double totalCost = 0;
    double valueLeft = 0;
    // What the day used of the batch, never below 0.
    double used() const;
};

// The figures over the summary.
double revenueOf(const QList<DaySummaryLine> &lines);
double wasteValueOf(const QList<DaySummaryLine> &lines);

// The summary's line under an item name: "Prepped 20 Plate · Sold 14 · Wasted 2".
QString summaryText(const DaySummaryLine &line);
// "Batch #3 · ₦1,500 used · ₦500 left".
QString batchSummaryText(const BatchSummaryLine &line);

// The open batches of a reply of the service, read strictly; the rest is
// left out.
QList<MenuBatchValue> openBatchesOf(const QList<QJsonObject> &reply);

// The banner's text when the day is open or not.
QString bannerText(qsizetype openLines, qsizetype openBatches);

} // namespace dayrules
