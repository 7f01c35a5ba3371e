#include "features/home/home_rules.h"
#include "shared/utils/money_file_text.h"

#include "features/home/home_style.h"
#include "shared/models/dashboard_records.h"
#include "shared/utils/helpers.h"

#include <QHash>

#include <algorithm>

namespace home {

StockRank stockRank(const InventoryItem &item)
{
    if (item.qty == 0)
        return StockRank::out;
    if (item.qty >= 1 && item.qty <= item.lowAlert)
        return StockRank::low;
    return StockRank::fine;
}

QColor stockColour(StockRank rank)
{
    switch (rank) {
    case StockRank::out:
        return QColor::fromRgba(homeStyle::red);
    case StockRank::low:
        return QColor::fromRgba(homeStyle::amber);
    case StockRank::fine:
        break;
    }
    return QColor::fromRgba(homeStyle::green);
}

ColouredText stockStatus(const QList<InventoryItem> &products)
{
    int out = 0;
    int low = 0;
    for (const InventoryItem &item : products) {
        const StockRank rank = stockRank(item);
        out += rank == StockRank::out;
        low += rank == StockRank::low;
    }
    if (out >= 1)
        return {QStringLiteral("🔴 %1 out of stock").arg(out), stockColour(StockRank::out)};
    if (low >= 1)
        return {QStringLiteral("⚠ %1 low stock").arg(low), stockColour(StockRank::low)};
    return {QStringLiteral("All OK ✓"), stockColour(StockRank::fine)};
}

FirstTile firstTile(const Flags &flags, const QList<InventoryItem> &products, int activeServices,
                    double currentFloat, int agentTxnsToday)
{
    if (flags.restaurant)
        return {QStringLiteral("Menu Items"), QString::number(products.size() + activeServices),
                stockStatus(products)};
    if (flags.inventory)
        return {QStringLiteral("Stock Items"), QString::number(products.size()), stockStatus(products)};
    if (flags.services)
        return {QStringLiteral("Menu Items"), QString::number(activeServices),
                {QStringLiteral("active services"), QColor()}};
    return {QStringLiteral("POS Float"), formatNaira(currentFloat),
            {QStringLiteral("%1 txns today").arg(agentTxnsToday), QColor()}};
}

QString stripCaption(int paidSalesToday, bool pos, int agentTxnsToday)
{
    QStringList parts;
    if (paidSalesToday >= 1)
        parts << QStringLiteral("%1 sale%2").arg(paidSalesToday).arg(paidSalesToday == 1 ? "" : "s");
    if (pos && agentTxnsToday >= 1)
        parts << QStringLiteral("%1 POS").arg(agentTxnsToday);
    return parts.isEmpty() ? QStringLiteral("0 transactions") : parts.join(QStringLiteral(" · "));
}

QString greetingAt(QTime time)
{
    if (time.hour() < 12)
        return QStringLiteral("Good morning");
    if (time.hour() < 17)
        return QStringLiteral("Good afternoon");
    return QStringLiteral("Good evening");
}

QString greetingLine(QTime time, const QString &userName)
{
    return greetingAt(time) + QStringLiteral(", ") + userName.split(QLatin1Char(' ')).value(0) +
           QStringLiteral(" 👋");
}

QString soFarToday(double amount, int count)
{
    if (count <= 0)
        return QStringLiteral("No sales recorded yet today.");
    return QStringLiteral("So far today: %1 across %2 sale%3.")
        .arg(formatNaira(amount))
        .arg(count)
        .arg(count == 1 ? "" : "s");
}

QString badgeText(int unread)
{
    if (unread <= 0)
        return QString();
    return unread >= 10 ? QStringLiteral("9+") : QString::number(unread);
}

QString moduleIcons(const QStringList &modules)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("inventory"), QStringLiteral("🛒")}, {QStringLiteral("pos"), QStringLiteral("💳")},
        {QStringLiteral("services"), QStringLiteral("✂️")},  {QStringLiteral("orders"), QStringLiteral("📦")},
        {QStringLiteral("warehouse"), QStringLiteral("🏭")}, {QStringLiteral("production"), QStringLiteral("⚙️")},
    };
    QStringList shown;
    for (const QString &module : modules)
        shown << icons.value(module);
    return shown.join(QLatin1Char(' '));
}

SaleEntry saleEntry(const Flags &flags)
{
    if (flags.services)
        return SaleEntry::quickSale;
    if (flags.inventory)
        return SaleEntry::counter;
    if (flags.pos)
        return SaleEntry::agentDesk;
    return SaleEntry::none;
}

QList<InventoryItem> stockTableRows(const QList<InventoryItem> &items, int *more, int shown)
{
    // The first `shown` of a stable sort by rank, without sorting (or
    // copying) the whole list: out, then low, then fine, each in order.
    QList<InventoryItem> rows;
    for (const StockRank rank : {StockRank::out, StockRank::low, StockRank::fine}) {
        for (const InventoryItem &item : items) {
            if (rows.size() >= shown)
                break;
            if (stockRank(item) == rank)
                rows << item;
        }
    }
    if (more)
        *more = std::max(0, int(items.size()) - shown);
    return rows;
}

NetProfitTile netProfitTile(double net, bool pos)
{
    if (net < 0)
        return {formatNairaWithMinus(net), {QStringLiteral("loss today"), QColor::fromRgba(homeStyle::red)}};
    return {formatNaira(net),
            {pos ? QStringLiteral("sales + POS − expenses") : QStringLiteral("sales − expenses"),
             QColor::fromRgba(homeStyle::green)}};
}

double profitShown(double monthProfit)
{
    return std::max(monthProfit, 0.0);
}

double profitToSave(double monthProfit)
{
    return std::max(0.2 * monthProfit, 0.0);
}

QColor healthColour(int score)
{
    if (score >= 80)
        return QColor::fromRgba(homeStyle::green);
    if (score >= 60)
        return QColor::fromRgba(homeStyle::amber);
    return QColor::fromRgba(homeStyle::red);
}

QString healthVerdict(int score)
{
    if (score >= 80)
        return QStringLiteral("Doing well");
    if (score >= 60)
        return QStringLiteral("Doing okay");
    return QStringLiteral("Needs attention");
}

QColor partBarColour(int points)
{
    const double share = points / 20.0;
    if (share > 0.6)
        return QColor::fromRgba(homeStyle::green);
    if (share > 0.4)
        return QColor::fromRgba(homeStyle::amber);
    return QColor::fromRgba(homeStyle::red);
}

ColouredText partPill(int points)
{
    const double share = points / 20.0;
    if (share >= 0.8)
        return {QStringLiteral("Good"), QColor::fromRgba(homeStyle::green)};
    if (share >= 0.5)
        return {QStringLiteral("Fair"), QColor::fromRgba(homeStyle::amber)};
    return {QStringLiteral("Needs Work"), QColor::fromRgba(homeStyle::red)};
}

QString rankMark(int index)
{
    static const QStringList marks = {QStringLiteral("🥇"), QStringLiteral("🥈"), QStringLiteral("🥉"),
                                      QStringLiteral("4️⃣"), QStringLiteral("5️⃣")};
    return marks.value(index);
}

ProfitBanner profitBanner(double revenue, double costs, double net)
{
    ProfitBanner banner;
    banner.inProfit = net >= 0;
    if (banner.inProfit) {
        banner.title = QStringLiteral("📈 This month, you are in profit");
        banner.sentence = QStringLiteral("You made ") + formatNaira(revenue) + QStringLiteral(" and spent ") +
                          formatNaira(costs) + QStringLiteral(", leaving you ") + formatNaira(net) +
                          QStringLiteral(" in profit.");
        banner.net = QStringLiteral("+") + formatNaira(net);
    } else {
        banner.title = QStringLiteral("📉 This month, you are running at a loss");
        banner.sentence = QStringLiteral("You spent ") + formatNaira(costs) + QStringLiteral(" but only made ") +
                          formatNaira(revenue) + QStringLiteral(" — ") + formatNaira(net) +
                          QStringLiteral(" more went out than came in.");
        banner.net = QStringLiteral("−") + formatNaira(net);
    }
    return banner;
}

double barShare(double amount, double peak)
{
    const double share = peak > 0 ? amount / peak : 0.0;
    return std::clamp(share, 0.04, 1.0);
}

DashboardWindows dashboardWindows(const DateTime &now)
{
    const QDate today = now.date();
    const QDate monthStart(today.year(), today.month(), 1);
    DashboardWindows w;
    w.salesFrom = DateTime::fromDate(std::min(monthStart, today.addDays(-6)));
    w.recordsFrom = DateTime::fromDate(monthStart.addMonths(-1));
    w.soldSince = now.addSecs(-qint64(60) * 86400);
    w.to = DateTime::fromDate(today.addDays(1)).addUsecs(-1);
    return w;
}

DashboardRequest dashboardRequest(const QString &bizId, const std::optional<QString> &locationId, bool rankings)
{
    const DashboardWindows windows = dashboardWindows(nowLocal());
    DashboardRequest request;
    request.bizId = bizId;
    request.locationId = locationId;
    request.salesFrom = windows.salesFrom;
    request.recordsFrom = windows.recordsFrom;
    request.soldSince = windows.soldSince;
    request.to = windows.to;
    request.rankings = rankings;
    return request;
}

bool figuresStale(const QStringList &changedTables)
{
    static const QStringList read = {QStringLiteral("*"),           QStringLiteral("sales"),
                                     QStringLiteral("income"),      QStringLiteral("expenses"),
                                     QStringLiteral("pos_transactions"), QStringLiteral("product_returns"),
                                     QStringLiteral("device_returns")};
    return std::any_of(changedTables.begin(), changedTables.end(),
                       [](const QString &table) { return read.contains(table); });
}

} // namespace home
