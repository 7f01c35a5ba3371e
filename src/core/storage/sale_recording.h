#pragma once

#include "shared/models/device_unit.h"
#include "shared/models/menu.h"
#include "shared/models/sale.h"

#include <QList>
#include <QString>

#include <utility>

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
    // Combos sold and how many of each.
    QList<std::pair<Combo, int>> combos;
    // Units captured at the till, recorded as sold.
    QList<DeviceUnit> capturedUnits;
    // Put on the sale's customer as credit when above 0.
    double owed = 0;
};
