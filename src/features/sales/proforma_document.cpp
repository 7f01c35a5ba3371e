/*
 * Lays out a proforma as plain text, from the business heading through the item rows to the
 * totals, by collecting lines and joining them with newlines. Amounts line up through padding with
 * spaces, so they align only in a fixed-width font.
 */
#include "features/sales/proforma_document.h"

#include "shared/models/business.h"
#include "shared/models/sale.h"
#include "shared/utils/helpers.h"

#include <QStringList>

namespace {

// 28 and 16 make 44 characters, the length of the dashed rule above the totals. Padding never
// cuts: a label of 30 characters gives a row of at least 46.
QString row(const QString &label, const QString &value)
{
    return label.leftJustified(28, QLatin1Char(' ')) + value.rightJustified(16, QLatin1Char(' '));
}

} // namespace

QString proformaDocumentText(const Business &business, const ProformaInvoice &proforma)
{
    QStringList lines;
    lines << business.name;
    if (business.address && !business.address->isEmpty())
        lines << *business.address;
    lines << QString() << QStringLiteral("PROFORMA INVOICE") << QStringLiteral("Ref: ") + proforma.ref
          << QStringLiteral("Date: ") + formatDate(proforma.createdAt)
          << QStringLiteral("Valid until: ") + formatDate(proforma.validUntil) << QString()
          << QStringLiteral("Customer: ") + proforma.customerName;
    if (proforma.customerPhone)
        lines << QStringLiteral("Phone: ") + *proforma.customerPhone;
    lines << QString();
    for (const ProformaItem &item : proforma.items)
        lines << row(item.name + QStringLiteral(" ×") + QString::number(item.qty) + QStringLiteral(" @ ")
                         + formatNaira(item.price),
                     formatNaira(item.total()));
    // The discount and tax rows are printed even at zero, and the amounts come from the proforma's
    // own methods, with no sums done here.
    lines << QString(44, QLatin1Char('-')) << row(QStringLiteral("Subtotal"), formatNaira(proforma.subtotal()))
          << row(QStringLiteral("Discount"), formatNaira(proforma.discount))
          << row(QStringLiteral("Tax (") + QString::number(proforma.taxRate) + QStringLiteral("%)"),
                 formatNaira(proforma.taxAmount()))
          << row(QStringLiteral("TOTAL"), formatNaira(proforma.total())) << QString()
          << QStringLiteral("This is a price quote, not a receipt.");
    return lines.join(QLatin1Char('\n'));
}
