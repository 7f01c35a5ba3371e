#pragma once

// The figures of the home dashboard and the analytics screen that are not
// period totals: the busiest weekdays, the tip of the day and the debt
// repaid today. Pure functions over the records given, in local time.

#include "shared/models/finance.h"
#include "shared/models/sale.h"

#include <QDate>
#include <QList>
#include <QString>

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

// The tip shown on `day` (one per weekday, Sunday first); getDailyTip() is
// today's.
QString dailyTipFor(QDate day);
QString getDailyTip();

// The money customers repaid today: the "Credit Received" income dated
// today.
double debtCollected(const QList<IncomeRecord> &income);
