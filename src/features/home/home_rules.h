#pragma once

// The rules of the home dashboard without widgets: which tile, caption,
// status and entry to the till the business and the day's figures give.

#include "shared/models/inventory_item.h"
#include "shared/utils/date_time.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

struct DashboardRequest;

namespace home {

// What the business and the signed-in user make of the dashboard.
struct Flags
{
    bool inventory = false; // sells goods
    bool services = false;
    bool pos = false;       // agent desk
    bool restaurant = false;
    bool owner = false;
};

// A text with the colour it is drawn in (invalid: the default colour).
struct ColouredText
{
    QString text;
    QColor colour;
};

// The first tile of the dashboard.
struct FirstTile
{
    QString label;
    QString value;
    ColouredText sub;
};

// Out of stock: quantity exactly 0; low: from 1 up to the item's alert;
// anything else (above the alert, or below 0) is fine.
enum class StockRank { out = 0, low = 1, fine = 2 };
StockRank stockRank(const InventoryItem &item);
QColor stockColour(StockRank rank);

// "🔴 n out of stock", else "⚠ n low stock", else "All OK ✓", coloured.
ColouredText stockStatus(const QList<InventoryItem> &products);

FirstTile firstTile(const Flags &flags, const QList<InventoryItem> &products, int activeServices,
                    double currentFloat, int agentTxnsToday);

// "n sale(s)" and "k POS" joined by " · "; "0 transactions" with neither.
QString stripCaption(int paidSalesToday, bool pos, int agentTxnsToday);

// "Good morning" before 12:00, "Good afternoon" to 16:59, "Good evening".
QString greetingAt(QTime time);
// The greeting with the first word of the name and a wave.
QString greetingLine(QTime time, const QString &userName);
// "No sales recorded yet today." or "So far today: ₦x across n sale(s).".
QString soFarToday(double amount, int count);

// The unread count on the bell: none at 0, "9+" from 10.
QString badgeText(int unread);
// The icons of the business's modules, in its order, joined by one space.
QString moduleIcons(const QStringList &modules);

// What "Record Sale" and "💰 Sell" open.
enum class SaleEntry { quickSale, counter, agentDesk, none };
SaleEntry saleEntry(const Flags &flags);

// The stock table's items: ranked out, low, fine (equal ranks keep their
// order), the first `shown` of them; `more` gets the number left out.
QList<InventoryItem> stockTableRows(const QList<InventoryItem> &items, int *more, int shown = 8);

// The owner's "Net Profit" tile of today: the amount ("−₦12,375" for a loss), and
// "sales + POS − expenses" (agent desk) or "sales − expenses" in green, or
// "loss today" in red below 0.
struct NetProfitTile
{
    QString value;
    ColouredText sub;
};
NetProfitTile netProfitTile(double net, bool pos);
// Under a figure not worked out yet.
inline const QString figuresLoading = QStringLiteral("working it out…");
// The value of a tile whose figure is not worked out yet.
inline const QString figureLoading = QStringLiteral("…");

// The month's profit on the savings card: what it shows (never below 0) and
// the fifth of it to save.
double profitShown(double monthProfit);
double profitToSave(double monthProfit);

// A health score's colour: green from 80, amber from 60, red below.
QColor healthColour(int score);
// "Doing well" from 80, "Doing okay" from 60, "Needs attention" below.
QString healthVerdict(int score);
// The home card's bar of one part (of 20): green above 0.6, amber above
// 0.4, red otherwise.
QColor partBarColour(int points);
// The analytics card's pill of one part: "Good" from 0.8, "Fair" from 0.5,
// "Needs Work" below, with its colour.
ColouredText partPill(int points);

// "🥇", "🥈", "🥉", "4️⃣", "5️⃣" by position (0 first); empty beyond.
QString rankMark(int index);

// The analytics screen's profit banner: title and sentence, by the sign of
// the month's net (0 counts as profit).
struct ProfitBanner
{
    bool inProfit = true;
    QString title;
    QString sentence;
    QString net; // "+₦x" or "−₦x"
};
ProfitBanner profitBanner(double revenue, double costs, double net);

// A bar's share of the chart's height: amount over the week's peak (0
// without a peak above 0), held between 0.04 and 1.
double barShare(double amount, double peak);

// The windows the dashboard reads, by local time `now`: sales and the
// other money from the first of the month or six days ago, whichever is
// earlier (the month's figures and the last seven days); expenses from the
// first of last month (spending against last month); line names sold in
// the last 60 days (what is not moving); up to the end of today.
struct DashboardWindows
{
    DateTime salesFrom;
    DateTime recordsFrom;
    DateTime soldSince;
    DateTime to;
};
DashboardWindows dashboardWindows(const DateTime &now);
// The store's request for those windows now, in a location scope.
DashboardRequest dashboardRequest(const QString &bizId, const std::optional<QString> &locationId, bool rankings);
// Whether the tables written (AppDatabase::tablesChangedSince) hold one the
// figures are read from.
bool figuresStale(const QStringList &changedTables);

} // namespace home
