/*
 * Holds the storefront's rules as free functions that keep no state between calls: links and the
 * share text, prices between the stored number and the edit field, and the availability choices.
 */
#include "features/marketing/storefront_rules.h"

#include "features/marketing/marketing_style.h"
#include "shared/utils/helpers.h"
#include "shared/utils/service_address.h"

#include <QList>

#include <cmath>

namespace storefront {

QString linkPrefix()
{
    QString base = websiteUrl();
    // Removes however many slashes end the address, so the link gets exactly one before the slug.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/');
}

QString pageLink(const std::optional<QString> &slug)
{
    if (!slug || slug->isEmpty())
        return {};
    return linkPrefix() + *slug;
}

QString shareText(const QString &displayName, const QString &description, const QString &link)
{
    QString text = QStringLiteral("Check out ") + (displayName.isEmpty() ? QStringLiteral("my business") : displayName)
        + QStringLiteral(" on Tovra.\n\n");
    if (!description.isEmpty())
        text += description + QStringLiteral("\n\n");
    return text + QStringLiteral("View our products:\n") + link;
}

QString priceLabel(double price)
{
    return formatNaira(price);
}

QString priceFieldText(double price)
{
    // Zero shows as an empty field, and priceToSend() turns an empty field back into zero.
    return price == 0 ? QString() : QString::number(std::llround(price));
}

std::optional<double> priceToSend(const QString &typed, const QString &openedWith, double stored)
{
    const QString text = typed.trimmed();
    // The field shows whole numbers, so an untouched one must return the stored price: 1500.4
    // opens as "1500" and would otherwise be saved as 1500.
    if (text == openedWith.trimmed() && !openedWith.trimmed().isEmpty())
        return stored;
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

const QList<Availability> &availabilities()
{
    static const QList<Availability> list{{"available", "Available", marketingStyle::green},
                                          {"limited", "Limited Stock", marketingStyle::amber},
                                          {"out_of_stock", "Out of Stock", marketingStyle::red}};
    return list;
}

Availability availabilityOf(const QString &key)
{
    for (const Availability &a : availabilities()) {
        if (a.key == key)
            return a;
    }
    // An unknown key is kept as it came, with grey marking it apart from the green "Available".
    return {key, QStringLiteral("Available"), marketingStyle::grey};
}

} // namespace storefront
