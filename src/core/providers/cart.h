#pragma once

// Local stand-in until the shared cart arrives: the cart line only.

#include <QString>

#include <optional>

struct CartItem
{
    QString productId;
    QString name;
    double price = 0;
    qint64 qty = 1;
    bool fromInv = false;
    double costPrice = 0;
    bool priceOverridden = false;
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    std::optional<QString> unitId;
    std::optional<QString> serialNo;
    std::optional<QString> modelNo;
    std::optional<QString> specsSummary;
    bool isCombo = false;

    QString key() const { return unitId ? *unitId : productId; }
    double lineTotal() const { return price * double(qty); }

    friend bool operator==(const CartItem &, const CartItem &) = default;
};
