#include "features/home/home_rules.h"

#include "features/home/home_style.h"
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
    QList<InventoryItem> ranked = items;
    std::stable_sort(ranked.begin(), ranked.end(), [](const InventoryItem &a, const InventoryItem &b) {
        return int(stockRank(a)) < int(stockRank(b));
    });
    if (more)
        *more = std::max(0, int(ranked.size()) - shown);
    if (ranked.size() > shown)
        ranked.resize(shown);
    return ranked;
}

} // namespace home
