/*
 * Works out the dashboard's weekday ranking, daily tip, debt repaid today and last-sold times from
 * the records passed in. peakDayForecast only gathers the sums and trading dates per weekday and
 * leaves averaging and ranking to peakDaysFrom, so totals added up elsewhere are ranked by the
 * same rules. Weekday arrays share one index, Sunday 0 to Saturday 6, and must stay in that order.
 */
#include "shared/models/dashboard_figures.h"

#include "shared/models/sale_figures.h"
#include "shared/utils/helpers.h"

#include <QSet>

#include <algorithm>
#include <array>

QList<PeakDay> peakDayForecast(const QList<Sale> &sales)
{
    WeekTakings takings{};
    // Sets keep a date once however many sales it has: ten sales on one Monday count as one
    // trading date.
    std::array<QSet<QDate>, 7> dates;
    for (const Sale &sale : sales) {
        if (sale.voided || sale.type == PaymentMode::credit)
            continue;
        const QDate date = sale.createdAt.date();
        // An invalid date has day of week 0 in Qt and would otherwise be added to Sunday.
        if (!date.isValid())
            continue;
        // Qt numbers Monday 1 to Sunday 7, so the remainder moves only Sunday, to 0.
        const int index = date.dayOfWeek() % 7; // Sunday 0 .. Saturday 6
        takings[size_t(index)].received += receivedAmount(sale);
        dates[size_t(index)].insert(date);
    }
    for (size_t i = 0; i < takings.size(); ++i)
        takings[i].tradingDates = int(dates[i].size());
    return peakDaysFrom(takings);
}

QList<PeakDay> peakDaysFrom(const WeekTakings &takings)
{
    static const std::array<QString, 7> names = {
        QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
        QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday")};
    QList<PeakDay> days;
    days.reserve(7);
    // 30,000 received over 3 Mondays averages 10,000. A weekday without trading dates gets 0,
    // which also avoids dividing by zero.
    for (int i = 0; i < 7; ++i)
        days.append(PeakDay{names[size_t(i)], takings[size_t(i)].tradingDates <= 0
                                                  ? 0.0
                                                  : takings[size_t(i)].received / double(takings[size_t(i)].tradingDates)});
    // The stable sort is what keeps equal averages in Sunday to Saturday order; a plain sort could
    // shuffle them.
    std::stable_sort(days.begin(), days.end(),
                     [](const PeakDay &a, const PeakDay &b) { return a.average > b.average; });
    return days;
}

QString dailyTipFor(QDate day)
{
    static const std::array<QString, 7> tips = {
        QStringLiteral("Ask customers: \"Do you need anything else?\" — small upsells add up over the month."),
        QStringLiteral("If your top 3 items are low in stock, restock today — these are your money makers."),
        QStringLiteral("Credit customers buy on trust. Send a reminder to those owing 30+ days."),
        QStringLiteral("A greeting and smile bring customers back. Your personality is part of your product."),
        QStringLiteral("Track which items run out fastest — those deserve double stock on restock day."),
        QStringLiteral("Offer bundle deals — customers love value. E.g., Indomie + Peak Milk together."),
        QStringLiteral("Record every expense — small ones add up. Knowing real profit changes how you spend."),
    };
    // An invalid date also lands on index 0 and gets the Sunday tip.
    return tips[size_t(day.dayOfWeek() % 7)];
}

QString getDailyTip()
{
    return dailyTipFor(nowLocal().date());
}

double debtCollected(const QList<IncomeRecord> &income)
{
    double sum = 0;
    for (const IncomeRecord &record : income) {
        if (record.category == IncomeRecord::categoryCreditReceived && isInPeriod(record.date, QStringLiteral("today")))
            sum += record.amount;
    }
    return sum;
}

SalesRecency salesRecency(const QList<Sale> &sales)
{
    SalesRecency recency;
    // Stores a time only when the key is new or the time is later than the one held, so the sales
    // may come in any order.
    const auto later = [](QHash<QString, DateTime> &latest, const QString &key, const DateTime &time) {
        auto it = latest.find(key);
        if (it == latest.end())
            latest.insert(key, time);
        else if (time > *it)
            *it = time;
    };
    for (const Sale &sale : sales) {
        if (sale.voided)
            continue;
        // The key is the line's name, so different items sold under the same name share one entry.
        for (const SaleItem &line : sale.items)
            later(recency.lastSoldByName, line.name, sale.createdAt);
        if (sale.customerId)
            later(recency.lastSaleByCustomer, *sale.customerId, sale.createdAt);
    }
    return recency;
}
