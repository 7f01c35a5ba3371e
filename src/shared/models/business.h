#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace jsonread {
class FieldSource;
}

// The one business this computer serves: its kind, switched-on modules, VAT,
// the stock-form fields shown up front and the checkout price rule.
struct Business
{
    QString id; // the biz_id of every other record
    QString name;
    QString type; // "restaurant", "devices", "boutique", "wholesale_retail", "pharmacy", ...
    QStringList modules; // among "inventory", "pos", "services", "warehouse", "production"
    QString ownerUserId; // may be empty
    std::optional<QString> address;
    bool vatEnabled = false;
    double vatRate = 7.5; // percent
    // Per optional stock-form field ("type", "sizeColor", "wholesale",
    // "expiry", "piecesPerCarton", "restaurantAdvanced"): shown up front.
    // Holds only the keys that were set; the screens fill the rest.
    QMap<QString, bool> stockFieldConfig;
    bool allowPriceOverride = false;
    DateTime createdAt;
    DateTime updatedAt;

    // Reads a local row (modules already decoded into a list) or the
    // business map of a server reply.
    static Business fromJson(const QJsonObject &json);
    static Business fromFields(const jsonread::FieldSource &src);
    // The row map; stock_field_config is JSON text, modules the list itself.
    QJsonObject toJson() const;

    // The configuration of a stored or received value: none or empty text
    // gives an empty map; text must be JSON of an object; otherwise it must
    // be an object. A field counts as on only when its value is the boolean
    // true. Any other value throws ReadError.
    static QMap<QString, bool> parseStockFieldConfig(const QJsonValue &raw);

    struct Changes
    {
        std::optional<QString> address;
        std::optional<bool> allowPriceOverride;
        std::optional<QStringList> modules;
        std::optional<QMap<QString, bool>> stockFieldConfig;
        std::optional<bool> vatEnabled;
        std::optional<double> vatRate;
    };
    // Every copy is a change of the settings: updated_at becomes now. Fields
    // not given keep their value; none can be cleared this way.
    Business copyWith(const Changes &c) const;
};
