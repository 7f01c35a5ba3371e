#pragma once

// Which optional fields of the product forms show up front, and whether a
// restaurant builds its menu from recipes: both kept in the business's
// stock-field configuration, with defaults by business type for the keys
// the business never stored.

#include <QMap>
#include <QString>
#include <QStringList>

struct Business;

namespace StockFieldKey {
inline const QString type = QStringLiteral("type");
inline const QString sizeColor = QStringLiteral("sizeColor");
inline const QString wholesale = QStringLiteral("wholesale");
inline const QString expiry = QStringLiteral("expiry");
inline const QString piecesPerCarton = QStringLiteral("piecesPerCarton");
inline const QString restaurantAdvanced = QStringLiteral("restaurantAdvanced");
} // namespace StockFieldKey

// The five product-form fields, in the order the settings show them.
const QStringList &stockFormFieldKeys();

// Each of the five fields: the stored value, else on for the business type
// it belongs to ("devices" type, "boutique" size/colour, "wholesale_retail"
// wholesale price, "pharmacy" expiry; pieces per carton off).
QMap<QString, bool> resolveStockFieldConfig(const Business &business);

// The advanced menu mode: stored on, else off.
bool isRestaurantAdvanced(const Business &business);
