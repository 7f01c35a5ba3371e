#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// The state of one serialized piece of stock.
enum class DeviceUnitStatus { inStock, reserved, sold, returned, inRepair, swappedOut, damaged, writtenOff };

// The stored texts of DeviceUnitStatus.
struct DeviceUnitStatusExt
{
    static QString value(DeviceUnitStatus status);
    // Any text that is not exactly one of the stored texts is in stock.
    static DeviceUnitStatus fromString(const QString &text);
};

// Specifications of a unit by name ("RAM" -> "8GB"), kept in the order given.
using DeviceSpecs = QList<QPair<QString, QString>>;

// The end of a serial or IMEI as a unit is named in a sentence: its last
// three characters after "…" ("…809"); a serial of four or fewer whole.
QString serialTail(const QString &serialNo);

// One individually identified piece of a serialized item.
struct DeviceUnit
{
    QString id;
    QString itemId;
    std::optional<QString> locationId;
    QString serialNo;
    QString modelNo;
    DeviceSpecs specs;
    QString condition = QStringLiteral("new");
    std::optional<double> costPrice;    // none: the item's cost applies
    std::optional<double> sellingPrice; // none: the item's price applies
    DeviceUnitStatus status = DeviceUnitStatus::inStock;
    std::optional<QString> saleId;
    std::optional<DateTime> receivedAt;
    std::optional<DateTime> soldAt;
    DateTime createdAt;
    DateTime updatedAt;

    // specs arrives as a map already decoded by the store.
    static DeviceUnit fromJson(const QJsonObject &json);
    static DeviceUnit fromFields(const jsonread::FieldSource &src);
    // specs is written as a map; the store encodes it as JSON text.
    QJsonObject toJson() const;

    struct Changes
    {
        std::optional<QString> locationId;
    };
    // Every copy counts as a change of the unit: updated_at becomes now.
    DeviceUnit copyWith(const Changes &c) const;
};

// One entry of a unit's history.
struct DeviceUnitEvent
{
    QString id; // events from the service may carry numeric ids
    QString unitId;
    QString kind;
    std::optional<QString> fromLocationId;
    std::optional<QString> toLocationId;
    QString note;
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    DateTime createdAt;

    static DeviceUnitEvent fromJson(const QJsonObject &json);

    static DeviceUnitEvent fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// A device unit brought back: refunded, swapped, held for repair or exchanged.
struct DeviceReturn
{
    QString id;
    QString originalUnitId;
    std::optional<QString> originalSaleId;
    std::optional<QString> replacementUnitId;
    QString kind; // "refund", "swap", "repair_hold" or "exchange"
    double refundAmount = 0;
    double costReversed = 0;
    std::optional<QString> exchangeSaleId;
    QString reason;
    QString note;
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    DateTime createdAt;

    static DeviceReturn fromJson(const QJsonObject &json);

    static DeviceReturn fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// Pieces of an ordinary item brought back or exchanged.
struct ProductReturn
{
    QString id;
    QString bizId;
    QString itemId;
    QString itemName;
    int qty = 1;
    double refundAmount = 0;
    double costReversed = 0;
    bool restocked = false;
    std::optional<QString> originalSaleId;
    std::optional<int> originalSaleItemIndex; // position in the sale's lines, from 0
    QString kind = QStringLiteral("return"); // "return" or "exchange"
    std::optional<QString> exchangeSaleId;
    QString reason;
    QString note;
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    DateTime createdAt;

    static ProductReturn fromJson(const QJsonObject &json);

    static ProductReturn fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};
