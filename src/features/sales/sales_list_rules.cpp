/*
 * Holds the rules of the sales lists apart from any widget: which sales belong to a period or a
 * day, what they add up to, and how they are worded. Reading goes in two steps: a window wide
 * enough is fetched from the store, then a keep function narrows it by location and, for a period,
 * by date and voided state. The two steps are separate so that a caller can do the fetch
 * elsewhere, while readPeriod does both at once. Search, totals and texts then work on the sales
 * already in memory.
 */
#include "features/sales/sales_list_rules.h"

#include "core/storage/app_database.h"
#include "shared/models/sale_figures.h"
#include "shared/models/device_unit.h"
#include "shared/utils/helpers.h"

#include <QHash>

#include <algorithm>

namespace saleslist {

namespace {

QList<Sale> inLocation(QList<Sale> sales, const std::optional<QString> &locationId)
{
    // No location means sales of all locations stay.
    if (locationId)
        sales.removeIf([&locationId](const Sale &sale) { return sale.locationId != locationId; });
    return sales;
}

// The last microsecond before `end`: getSales includes both bounds.
DateTime justBefore(const DateTime &end)
{
    // Without this step a sale made exactly at the next midnight would be read into both days.
    return end.addUsecs(-1);
}

} // namespace

ReadWindow periodWindow(const QString &period)
{
    // A window that holds any period (today alone, else the month and the
    // last seven days) up to tomorrow; keepPeriod then keeps the period's
    // own sales.
    const QDate today = nowLocal().date();
    QDate from = today;
    // On 3 May the month starts on 1 May but seven days back is 26 April, so the window opens on
    // 26 April; on 20 May it opens on 1 May.
    if (period != QStringLiteral("today"))
        from = std::min(QDate(today.year(), today.month(), 1), today.addDays(-7));
    return {DateTime::fromDate(from), justBefore(DateTime::fromDate(today.addDays(1)))};
}

QList<Sale> keepPeriod(QList<Sale> read, const std::optional<QString> &locationId, const QString &period)
{
    // salesForPeriod's test, asked once per local day: the period's ends are
    // midnights, so a day's sales are all in it or all out of it, and the
    // test (which works out those midnights) is dear on a month of sales.
    QHash<QDate, bool> dayIn;
    QList<Sale> kept;
    // The filtered list is a temporary that lives as long as the loop, so its sales can be moved
    // out instead of copied; the read order is kept.
    for (Sale &sale : inLocation(std::move(read), locationId)) {
        // Voided sales are dropped here, before their day is looked up; keepDay leaves them in.
        if (sale.voided)
            continue;
        const QDate day = sale.createdAt.date();
        auto known = dayIn.constFind(day);
        // Only the first sale met of a day pays for the test; later ones reuse its answer.
        if (known == dayIn.cend())
            known = dayIn.insert(day, isInPeriod(sale.createdAt, period));
        if (known.value())
            kept << std::move(sale);
    }
    return kept;
}

// Reads on the calling thread, and what the store throws goes on to the caller.
QList<Sale> readPeriod(AppDatabase &store, const QString &bizId, const std::optional<QString> &locationId,
                       const QString &period)
{
    const ReadWindow window = periodWindow(period);
    return keepPeriod(store.getSales(bizId, window.from, window.to), locationId, period);
}

ReadWindow dayWindow(QDate day)
{
    return {DateTime::fromDate(day), justBefore(DateTime::fromDate(day.addDays(1)))};
}

QList<Sale> keepDay(QList<Sale> read, const std::optional<QString> &locationId)
{
    QList<Sale> sales = inLocation(std::move(read), locationId);
    // Oldest first; the stable sort leaves sales with the same time in the order they were read.
    std::stable_sort(sales.begin(), sales.end(),
                     [](const Sale &a, const Sale &b) { return a.createdAt < b.createdAt; });
    return sales;
}

QList<Sale> matching(const QList<Sale> &sales, const QString &search)
{
    // An empty search keeps the whole list, including sales without a customer name.
    if (search.isEmpty())
        return sales;
    // Compared without case in place: a lowered copy of every name would
    // cost an allocation per name on each keystroke.
    QList<Sale> kept;
    for (const Sale &sale : sales) {
        bool found = sale.customerName && sale.customerName->contains(search, Qt::CaseInsensitive);
        // The line names are tried only when the customer's name did not match, and the loop stops
        // at the first hit, so a sale is kept once however many lines match.
        for (qsizetype i = 0; !found && i < sale.items.size(); ++i)
            found = sale.items.at(i).name.contains(search, Qt::CaseInsensitive);
        if (found)
            kept << sale;
    }
    return kept;
}

// The two counts may overlap: one cash sale, one credit sale and one split still owing give a
// count of 3, a receivedCount of 2 and a creditCount of 2, because the split is in both. They must
// not be added to get the number of sales.
Totals totals(const QList<Sale> &shown)
{
    Totals t;
    t.received = cashTotal(shown);
    t.credit = creditTotal(shown);
    // The sum of the two parts, so the three figures shown always agree.
    t.total = t.received + t.credit;
    t.count = int(shown.size());
    for (const Sale &sale : shown) {
        if (sale.type != PaymentMode::credit)
            ++t.receivedCount;
        // A split sale owes something only through a credit part.
        if (sale.type == PaymentMode::credit || (sale.type == PaymentMode::split && owedAmount(sale) > 0))
            ++t.creditCount;
    }
    return t;
}

QString countText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" sale") : QStringLiteral(" sales"));
}

QString emptyMessage(const QString &period, bool counterButton)
{
    // Any period but "today" is put after "this", so it must be a word that reads well there:
    // "week" gives "No sales recorded this week."
    const QString when = period == QStringLiteral("today") ? QStringLiteral("today") : QStringLiteral("this ") + period;
    const QString said = QStringLiteral("No sales recorded ") + when + QLatin1Char('.');
    return counterButton ? said + QStringLiteral(" Click 🛒 to record one.") : said;
}

QString lineSummary(const Sale &sale)
{
    // A line's stored total is shown, not worked out again from its quantity; a sale without lines
    // gives an empty text.
    QStringList parts;
    for (const SaleItem &line : sale.items)
        parts << line.name + QStringLiteral(" ×") + QString::number(line.qty) + QStringLiteral(" = ")
                     + formatNaira(line.total);
    return parts.join(QStringLiteral(" · "));
}

QString badgeKind(const QString &type)
{
    if (type == PaymentMode::pos || type == PaymentMode::transfer || type == PaymentMode::credit)
        return type;
    // A split or unknown type falls back to cash, so callers need handle just four kinds.
    return PaymentMode::cash;
}

QString badgeText(const Sale &sale)
{
    const QString kind = badgeKind(sale.type);
    QString emoji = QStringLiteral("💵");
    if (kind == PaymentMode::pos)
        emoji = QStringLiteral("💳");
    else if (kind == PaymentMode::transfer)
        emoji = QStringLiteral("💸");
    else if (kind == PaymentMode::credit)
        emoji = QStringLiteral("📋");
    // The label is taken from the sale's own type, not from the kind, so a type that borrows the
    // cash emoji is still labelled by its own type.
    QString text = emoji + QLatin1Char(' ') + paymentTypeLabel(sale.type);
    if (sale.type == PaymentMode::credit && sale.customerName && !sale.customerName->isEmpty())
        text += QStringLiteral(" — ") + *sale.customerName;
    return text;
}

QString voidMessage(const Sale &sale)
{
    return QStringLiteral("This marks the ") + formatNaira(sale.total)
           + QStringLiteral(" sale as voided. It will no longer count toward totals.");
}

QList<std::pair<QString, QString>> saleUnits(const QList<Sale> &sales)
{
    // One pair per line that holds a unit, so a sale with two phones appears twice; lines without
    // a unit are skipped.
    QList<std::pair<QString, QString>> units;
    for (const Sale &sale : sales) {
        for (const SaleItem &line : sale.items) {
            if (line.unitId && !line.unitId->isEmpty())
                units.append({sale.id, *line.unitId});
        }
    }
    return units;
}

std::optional<QString> doubleSaleMark(const Sale &sale, const QHash<QString, DoubledSale> &doubled)
{
    const auto found = doubled.constFind(sale.id);
    if (found == doubled.cend())
        return std::nullopt;
    // Stays as it is when no line holds the doubled unit or its serial number is blank.
    QString phone = QStringLiteral("a phone");
    for (const SaleItem &line : sale.items) {
        if (line.unitId == found->unitId && line.serialNo && !line.serialNo->trimmed().isEmpty())
            phone = QStringLiteral("phone ") + serialTail(*line.serialNo);
    }
    // The other sale may have no reference, and the sentence must still read whole.
    const QString other = found->otherRef.isEmpty() ? QStringLiteral("another sale")
                                                    : QStringLiteral("sale ") + found->otherRef;
    return QStringLiteral("⚠️ Possible double sale: ") + phone + QStringLiteral(" is also in ") + other +
           QStringLiteral(". Void one if the customer paid only once.");
}

QString withoutExceptionPrefix(QString message)
{
    const qsizetype at = message.indexOf(QStringLiteral("Exception: "));
    // 11 is the length of "Exception: ", its space included: "Exception: disk full" becomes "disk
    // full". Only the first occurrence is removed, and a message without it passes unchanged.
    if (at >= 0)
        message.remove(at, 11);
    return message;
}

} // namespace saleslist
