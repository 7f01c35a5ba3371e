#pragma once

// The rules of the home dashboard without widgets: which tile, caption,
// status and entry to the till the business and the day's figures give.

#include "shared/models/inventory_item.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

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

} // namespace home
