#pragma once

// The rules of the sales list without widgets: which sales a period and a
// search show, their totals and the texts of a sale card.

#include "shared/models/sale.h"
#include "shared/utils/date_time.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class AppDatabase;

namespace saleslist {

// The bounds a read of the store takes (both included).
struct ReadWindow
{
    DateTime from;
    DateTime to;
};

// What a read for the period ("today", "week", "month") takes: a window
// that holds the period, then keepPeriod on what it read.
ReadWindow periodWindow(const QString &period);
QList<Sale> keepPeriod(QList<Sale> read, const std::optional<QString> &locationId, const QString &period);
// The same for one calendar day: its window, then keepDay (earliest first).
ReadWindow dayWindow(QDate day);
QList<Sale> keepDay(QList<Sale> read, const std::optional<QString> &locationId);

// The sales of the period ("today", "week", "month"), newest first, read by
// the period's bounds (never the whole history) and kept to the location
// when one is given.
QList<Sale> readPeriod(AppDatabase &store, const QString &bizId, const std::optional<QString> &locationId,
                       const QString &period);

// Those whose customer name or any line name contains the search text,
// any case (the text is not trimmed); all of them for an empty search.
QList<Sale> matching(const QList<Sale> &sales, const QString &search);

struct Totals
{
    double total = 0;    // received + credit
    double received = 0;
    double credit = 0;
    int count = 0;
    int receivedCount = 0; // sales whose type is not "credit"
    int creditCount = 0;   // "credit" sales and "split" sales with a credit part
};
Totals totals(const QList<Sale> &shown);

// "0 sales", "1 sale", "12 sales".
QString countText(int count);
// "No sales recorded today. Tap 🛒 to record one." and "... this week. ..." when
// the bar shows the counter's 🛒; without it the first sentence alone.
QString emptyMessage(const QString &period, bool counterButton);
// "Rice ×2 = ₦1,000 · Soap ×1 = ₦300".
QString lineSummary(const Sale &sale);
// "💵 Cash", "📋 Credit — Ada"; the badge's kind is the type it looks like.
QString badgeText(const Sale &sale);
QString badgeKind(const QString &type);
// The void question's text.
QString voidMessage(const Sale &sale);

// The phones the sales' lines hold, as (sale id, unit id), for
// AppDatabase::doubledSales.
QList<std::pair<QString, QString>> saleUnits(const QList<Sale> &sales);
// The mark of a sale whose phone another sale that stands holds too (sold
// on two computers out of reach of the service), until one is voided:
// "⚠️ Possible double sale: phone …817 is also in sale QV12345678ABC. Void
// one if the customer paid only once."; none for any other sale.
std::optional<QString> doubleSaleMark(const Sale &sale, const QHash<QString, DoubledSale> &doubled);
// A failure's text without its first "Exception: ".
QString withoutExceptionPrefix(QString message);

} // namespace saleslist
