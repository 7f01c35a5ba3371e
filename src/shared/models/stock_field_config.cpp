/*
 * Settles which optional product fields a business shows by laying its stored choices over
 * defaults drawn from its type. The restaurant mode is looked up separately, as it is not among
 * the form's keys.
 */
#include "shared/models/stock_field_config.h"

#include "shared/models/business.h"

const QStringList &stockFormFieldKeys()
{
    static const QStringList keys{StockFieldKey::type, StockFieldKey::sizeColor, StockFieldKey::wholesale,
                                  StockFieldKey::expiry, StockFieldKey::piecesPerCarton};
    return keys;
}

QMap<QString, bool> resolveStockFieldConfig(const Business &business)
{
    const QMap<QString, bool> defaults{
        {StockFieldKey::type, business.type == QStringLiteral("devices")},
        {StockFieldKey::sizeColor, business.type == QStringLiteral("boutique")},
        {StockFieldKey::wholesale, business.type == QStringLiteral("wholesale_retail")},
        {StockFieldKey::expiry, business.type == QStringLiteral("pharmacy")},
        {StockFieldKey::piecesPerCarton, false},
    };
    QMap<QString, bool> resolved;
    // A stored false beats a default of true, so a pharmacy can switch expiry off. A key listed
    // without a default would resolve to false.
    for (const QString &key : stockFormFieldKeys())
        resolved.insert(key, business.stockFieldConfig.value(key, defaults.value(key)));
    return resolved;
}

bool isRestaurantAdvanced(const Business &business)
{
    return business.stockFieldConfig.value(StockFieldKey::restaurantAdvanced, false);
}
