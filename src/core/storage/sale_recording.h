#pragma once

#include "shared/models/device_unit.h"
#include "shared/models/menu.h"
#include "shared/models/sale.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// What the service was asked of a sale's units from stock before the sale
// was recorded (AppDatabase::sellUnitAtService).
struct UnitSalesAsked
{
    // Unit id -> the Idempotency-Key its sale was asked with: the call
    // queued for a unit the answer did not reach goes with the same key.
    QMap<QString, QString> keys;
    // The units the service sold for this sale: they are not told again.
    QSet<QString> sold;
};

// A table's tab closed at the service for a sale before the sale is
// recorded (AppDatabase::closeTabAtService), with the key of every try.
struct TabCloseAsked
{
    QString tabId;
    QString key;
    QString tableNumber; // names the table when the close is settled later
};

// A counter sale with everything it causes, as the checkout records it.
struct SaleRecording
{
    Sale sale;
    // The money received, booked as "Sales" income under the sale's
    // linked id (deriveRelatedId) at the sale's location and time; none
    // when it is not above 0.
    double received = 0;
    QString incomeDescription;
    // Item id and quantity taken first expiry first at the sale's
    // location (kind "sold", note "Sale <ref>").
    QList<std::pair<QString, int>> stock;
    // The note of that stock taken; empty: "Sale <ref>".
    QString stockNote;
    // Unit id and item id of units sold from stock.
    QList<std::pair<QString, QString>> units;
    // What the service was asked of them already.
    UnitSalesAsked unitsAsked;
    // Combos sold and how many of each.
    QList<std::pair<Combo, int>> combos;
    // Units captured at the till, recorded as sold.
    QList<DeviceUnit> capturedUnits;
    // Put on the sale's customer as credit when above 0.
    double owed = 0;
    // The tab the sale pays, closed at the service before it is recorded:
    // a sale left asked as the program ended is recorded only once the
    // service holds its tab closed for it.
    std::optional<TabCloseAsked> tabClose;
};
