#include "shared/models/dashboard_figures.h"

#include "shared/models/sale_figures.h"
#include "shared/utils/helpers.h"

#include <QSet>

#include <algorithm>
#include <array>

QList<PeakDay> peakDayForecast(const QList<Sale> &sales)
{
    std::array<double, 7> sums{};
    std::array<QSet<QDate>, 7> dates;
    for (const Sale &sale : sales) {
        if (sale.voided || sale.type == PaymentMode::credit)
            continue;
        const QDate date = sale.createdAt.date();
        if (!date.isValid())
            continue;
        const int index = date.dayOfWeek() % 7; // Sunday 0 .. Saturday 6
        sums[index] += receivedAmount(sale);
        dates[index].insert(date);
    }
    static const std::array<QString, 7> names = {
        QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
        QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday")};
    QList<PeakDay> days;
    days.reserve(7);
    for (int i = 0; i < 7; ++i)
        days.append(PeakDay{names[i], dates[i].isEmpty() ? 0.0 : sums[i] / double(dates[i].size())});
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
    return tips[size_t(day.dayOfWeek() % 7)];
}

QString getDailyTip()
{
    return dailyTipFor(QDate::currentDate());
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
