#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// One product or raw material of the business. Its stock figures (qty,
// cost_price) are derived by the store from batches or device units, never
// typed by the user.
struct InventoryItem
{
    QString id;
    QString bizId;
    QString name;
    QString category = QStringLiteral("Other");
    QString brand;
    QString type; // kind of product, such as Laptop or Phone
    QString size;
    QString color;
    QString barcode;
    QString description;
    int piecesPerCarton = 1;
    QString unit = QStringLiteral("Unit");
    int qty = 0;
    double costPrice = 0;
    double sellingPrice = 0;
    double wholesalePrice = 0; // 0 or less: no wholesale price
    int lowAlert = 5;
    bool isSerialized = false;
    bool captureSerialAtSale = false;
    bool requireSerialAtSale = false;
    bool isRawMaterial = false;
    DateTime createdAt;
    DateTime updatedAt;

    static InventoryItem fromJson(const QJsonObject &json);

    static InventoryItem fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;

    struct Changes
    {
        std::optional<QString> barcode;
        std::optional<int> qty;
        std::optional<double> sellingPrice;
    };
    // Every copy counts as a change of the item: updated_at becomes now.
    InventoryItem copyWith(const Changes &c) const;

    // Price of one piece on a sale line.
    double priceFor(bool wholesale) const;
    // Whole percent of the selling price that is margin; may be negative.
    int marginPercent() const;
};

// The business's own category names offered by the stock forms.
struct InventoryCategory
{
    QString id;
    QString bizId;
    QString name;
    DateTime createdAt;

    static InventoryCategory fromJson(const QJsonObject &json);

    static InventoryCategory fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// The business's own unit names offered by the stock forms.
struct InventoryUnit
{
    QString id;
    QString bizId;
    QString name;
    DateTime createdAt;

    static InventoryUnit fromJson(const QJsonObject &json);

    static InventoryUnit fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// One quantity of an item received at one location.
struct InventoryBatch
{
    QString id;
    QString itemId;
    std::optional<QString> locationId;
    int qty = 0;
    // Only the date counts; a date-time text read here keeps its time but the
    // row form and the expiry checks use the calendar day.
    std::optional<DateTime> expiryDate;
    std::optional<double> costPrice;
    std::optional<QString> batchNo;
    DateTime createdAt;
    DateTime updatedAt;

    static InventoryBatch fromJson(const QJsonObject &json);

    static InventoryBatch fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;

    // Expired from 00:00 of the expiry day.
    bool isExpired() const;
    // From 0 to 7 whole days (rounded toward zero) until 00:00 of the expiry
    // day, so the expiry day itself still counts.
    bool isExpiringSoon() const;
};

// One line of the stock movement log, built from the batch event log joined
// with the item. Read-only: it is never written back.
struct StockMovement
{
    QString itemId;
    QString itemName = QStringLiteral("(deleted item)");
    QString itemUnit = QStringLiteral("Unit");
    QString kind;
    int qty = 0;
    std::optional<QString> fromLocationId;
    std::optional<QString> toLocationId;
    QString note;
    std::optional<QString> staffName;
    DateTime createdAt;
    // Where the event's batch lies, as the log's reads give it.
    std::optional<QString> batchLocationId;

    // The note the service gives the stock a warehouse dispatch takes.
    static QString dispatchNote() { return QStringLiteral("Warehouse dispatch"); }

    static StockMovement fromJson(const QJsonObject &json);

    static StockMovement fromFields(const jsonread::FieldSource &src);

    // Stock moved out towards a place that no batch of it has reached: a
    // warehouse dispatch (its receipt adds it there) or a move that names
    // no destination.
    bool leftForTransit() const;
    // What the event did to the stock of the whole business (`place`
    // none) or of one place, so that an item's changes add up to its
    // stock there: received adds; sold, damaged, written off and an
    // adjustment take away, an adjustment adds only when its note says
    // the stock went up ("old → new"); a move between places counts at
    // each end and is nothing to the whole business, while a dispatch
    // leaves the business's stock until its receipt brings it back.
    qint64 change(const std::optional<QString> &place) const;
};
