#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// One line of a waybill, kept inside the waybill's row.
struct WaybillItem
{
    std::optional<QString> itemId;
    QString name;
    int qty = 0; // whole pieces: a fractional quantity is refused
    QString unit = QStringLiteral("Unit");
    std::optional<double> costPrice;

    static WaybillItem fromJson(const QJsonObject &json);
    static WaybillItem fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// A delivery note moving stock from a supplier or a location to a location.
// Issued "in_transit"; receiving it sets "received" with the receiver and time.
// A shipment undone (its dispatch or transfer refused by the service) is
// "cancelled": it cannot be received.
struct Waybill
{
    static inline const QString statusInTransit = QStringLiteral("in_transit");
    static inline const QString statusReceived = QStringLiteral("received");
    static inline const QString statusCancelled = QStringLiteral("cancelled");

    QString id;
    QString bizId;
    QString ref;
    std::optional<QString> fromLocationId; // none for goods from a supplier
    QString fromSupplierName;
    std::optional<QString> toLocationId;
    QList<WaybillItem> items;
    QString status = statusInTransit;
    QString note;
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    std::optional<QString> receivedByStaffId;
    std::optional<QString> receivedByStaffName;
    std::optional<DateTime> receivedAt;
    DateTime createdAt;

    // items arrives as a list of maps already decoded by the store.
    static Waybill fromJson(const QJsonObject &json);
    static Waybill fromFields(const jsonread::FieldSource &src);
    // items is written as a list of maps; the store encodes it as JSON text.
    QJsonObject toJson() const;

    bool isReceived() const { return status == statusReceived; }
    bool isCancelled() const { return status == statusCancelled; }
};
