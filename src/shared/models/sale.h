#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QTypeInfo>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// The payment modes stored in Sale::type and SalePayment::mode. "split" only
// ever names a whole sale; its parts use the four others.
struct PaymentMode
{
    static inline const QString cash = QStringLiteral("cash");
    static inline const QString pos = QStringLiteral("pos");
    static inline const QString transfer = QStringLiteral("transfer");
    static inline const QString credit = QStringLiteral("credit");
    static inline const QString split = QStringLiteral("split");
};

// One line of a sale: a stock item, a service, a combo, or one serialized
// device unit. Lines live inside the JSON text of sales.items, where the two
// flags are JSON booleans rather than the 1/0 of row columns.
struct SaleItem
{
    QString id; // the inventory item's, service's or combo's id
    QString name;
    qint64 qty = 1;
    double price = 0;
    double total = 0; // qty x price, set by whoever builds the line
    double costPrice = 0;
    bool isService = false;
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    std::optional<QString> unitId;
    std::optional<QString> serialNo;
    std::optional<QString> modelNo;
    std::optional<QString> specsSummary;
    std::optional<QString> description;
    bool priceOverridden = false;

    static SaleItem fromJson(const QJsonObject &json);
    static SaleItem fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
    friend bool operator==(const SaleItem &, const SaleItem &) = default;
};

// One part of a split payment.
struct SalePayment
{
    QString mode = PaymentMode::cash;
    double amount = 0;

    static SalePayment fromJson(const QJsonObject &json);
    static SalePayment fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
    friend bool operator==(const SalePayment &, const SalePayment &) = default;
};

// One recorded sale. Read from local rows only: the store decodes the JSON
// text of items and payments before it calls fromJson.
struct Sale
{
    QString id;
    QString bizId;
    QString ref;
    QList<SaleItem> items;
    double total = 0;
    double discount = 0;
    double vatAmount = 0;
    QString type = PaymentMode::cash;
    QList<SalePayment> payments; // empty unless type is "split"
    std::optional<QString> customerId;
    std::optional<QString> customerName;
    std::optional<QString> locationId;
    std::optional<QString> locationName;
    QString staffId;
    std::optional<QString> staffName;
    bool voided = false;
    DateTime createdAt;

    static Sale fromJson(const QJsonObject &json);

    static Sale fromFields(const jsonread::FieldSource &src);
    // The row of the sales table without synced; items and payments stay
    // lists for the store to encode.
    QJsonObject toJson() const;
    // Field by field (a list refresh tells a changed sale this way).
    friend bool operator==(const Sale &, const Sale &) = default;
};
// Every member moves as its bytes (strings, lists, numbers, a time), so
// lists of sales shift their rows by memmove, as for QString.
Q_DECLARE_TYPEINFO(SaleItem, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Sale, Q_RELOCATABLE_TYPE);

// A phone sold twice (each of two computers sold it out of reach of the
// service): the other sale that holds it, and which phone
// (AppDatabase::doubledSales).
struct DoubledSale
{
    QString otherSaleId;
    QString otherRef;
    QString unitId;
};

// One free-text line of a quotation; its amount is always qty x price.
struct ProformaItem
{
    QString name;
    qint64 qty = 1;
    double price = 0;

    double total() const { return double(qty) * price; }

    static ProformaItem fromJson(const QJsonObject &json);
    static ProformaItem fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// A quotation that can later be converted into a sale.
struct ProformaInvoice
{
    QString id;
    QString bizId;
    QString ref;
    QString customerName;
    std::optional<QString> customerPhone;
    QList<ProformaItem> items;
    double discount = 0;
    double taxRate = 0; // percent: 7.5 means 7.5 %
    DateTime validUntil;
    bool converted = false;
    std::optional<QString> convertedSaleId;
    DateTime createdAt;

    // No rounding and no clamping anywhere: a discount above the subtotal
    // gives a negative tax and total.
    double subtotal() const;
    double taxAmount() const; // charged on the discounted amount
    double total() const;
    bool isExpired() const; // strictly after validUntil

    static ProformaInvoice fromJson(const QJsonObject &json);

    static ProformaInvoice fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};
