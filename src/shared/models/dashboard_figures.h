#pragma once

// The figures of the home dashboard and the analytics screen that are not
// period totals: the busiest weekdays, the tip of the day and the debt
// repaid today. Pure functions over the records given, in local time.

#include "shared/models/finance.h"
#include "shared/models/sale.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <array>

// One weekday with the average money received per trading date of it.
struct PeakDay
{
    QString day; // "Sunday" .. "Saturday"
    double average = 0;

    bool operator==(const PeakDay &) const = default;
};

// The seven weekdays ranked by average takings, highest first; equal
// averages keep the order Sunday to Saturday. Only sales that are not voided
// and not sold on credit count, each with its received amount (a split sale
// with its non-credit parts), on the weekday of its local creation time; a
// weekday's average is its sum over its distinct trading dates (0 with none).
QList<PeakDay> peakDayForecast(const QList<Sale> &sales);

// One weekday's takings over the sales counted: the money received and the
// number of distinct dates it was received on.
struct WeekdayTakings
{
    double received = 0;
    int tradingDates = 0;
};
// Sunday first; a store aggregate gives the same totals peakDayForecast
// works out from the sales.
using WeekTakings = std::array<WeekdayTakings, 7>;
// The seven weekdays ranked as peakDayForecast ranks them.
QList<PeakDay> peakDaysFrom(const WeekTakings &takings);

// When each thing last sold: the line names of the sales (the newest sale
// naming it) and the customers (their newest sale). Voided sales do not
// count. The store reads it as an aggregate; salesRecency works it out from
// a list.
struct SalesRecency
{
    QHash<QString, DateTime> lastSoldByName;
    QHash<QString, DateTime> lastSaleByCustomer;
};
SalesRecency salesRecency(const QList<Sale> &sales);

// The tip shown on `day` (one per weekday, Sunday first); getDailyTip() is
// today's.
QString dailyTipFor(QDate day);
QString getDailyTip();

// The money customers repaid today: the "Credit Received" income dated
// today.
double debtCollected(const QList<IncomeRecord> &income);
