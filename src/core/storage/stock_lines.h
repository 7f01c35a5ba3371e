#pragma once

#include <QString>

#include <optional>

// A line of goods received from a supplier at a warehouse. A product that
// does not exist yet has no item id and is created from the line.
struct WarehouseCartLine
{
    std::optional<QString> itemId;
    QString name;
    QString unit = QStringLiteral("Unit");
    std::optional<QString> category; // used only for a new product
    int qty = 0;
    std::optional<double> costPrice;
};

// A line of goods sent from a warehouse to a branch.
struct WarehouseDispatchLine
{
    QString itemId;
    QString name;
    QString unit = QStringLiteral("Unit");
    int qty = 0;
};
