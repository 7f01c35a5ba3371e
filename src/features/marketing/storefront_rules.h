#pragma once

// The rules of the business page without its widgets: the page's link, the
// text shared with it, how a storefront price is shown and read back, and
// the availability labels.

#include <QRgb>
#include <QString>

#include <optional>

namespace storefront {

// The public website's address, "/" and the slug; empty without a slug.
QString pageLink(const std::optional<QString> &slug);
// The website's address and "/", shown in front of the slug being edited.
QString linkPrefix();

// "Check out <name or "my business"> on Tovra.", a blank line, the
// description and a blank line when there is one, "View our products:" and
// the link on the next line.
QString shareText(const QString &displayName, const QString &description, const QString &link);

// "₦1,500": the one money format.
QString priceLabel(double price);
// The price field of the product sheet: the whole number, empty for 0.
QString priceFieldText(double price);
// The price the sheet sends for the text typed: the stored price while the
// text is the one the sheet opened with (a fractional price stays whole),
// 0 for an empty text, the number typed otherwise; none when the text is
// not a number of 0 or more.
std::optional<double> priceToSend(const QString &typed, const QString &openedWith, double stored);

struct Availability
{
    QString key;
    QString label;
    QRgb colour;
};
// available, limited, out_of_stock in order.
const QList<Availability> &availabilities();
// A key outside the three reads "Available" in grey.
Availability availabilityOf(const QString &key);

} // namespace storefront
