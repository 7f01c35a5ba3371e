/*
 * Holds the arithmetic, checks and wording behind a quote, with no widget involved. A draft keeps
 * its typed fields as text and reads them anew on each call, so the discount, tax and total follow
 * what the form holds at that moment. build() is the gate: it refuses a draft that breaks a rule,
 * and otherwise copies the fields into an invoice. The invoice's identity comes from the one last
 * stored, or is newly generated when there is none.
 */
#include "features/sales/proforma_rules.h"

#include "core/reports/report_blocks.h"

#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"


#include <cmath>

namespace {

double numberOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

} // namespace

// Counted from the opening of the form, 604,800 seconds on, so a form left open for long does not
// push the date out.
ProformaDraft::ProformaDraft(const DateTime &openedAt) : validUntil(openedAt.addSecs(7 * 24 * 3600)) {}

// m_stored is set from the start, so the very first build() of an edit already keeps the id and
// ref.
ProformaDraft::ProformaDraft(const ProformaInvoice &edited)
    : customerName(edited.customerName),
      customerPhone(edited.customerPhone.value_or(QString())),
      discountText(wholeText(edited.discount)),
      taxText(wholeText(edited.taxRate)),
      validUntil(edited.validUntil),
      m_edited(edited),
      m_stored(edited),
      m_items(edited.items)
{
}

// The new price applies to the whole line: 2 at 500, then a tap at 600, gives 3 at 600.
void ProformaDraft::addItem(const QString &name, double price)
{
    for (ProformaItem &line : m_items) {
        if (line.name == name) {
            line.qty += 1;
            line.price = price;
            return;
        }
    }
    ProformaItem line;
    line.name = name;
    line.qty = 1;
    line.price = price;
    m_items << line;
}

void ProformaDraft::removeItem(const QString &name)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].name != name)
            continue;
        if (m_items[i].qty < 2)
            m_items.removeAt(i);
        else
            m_items[i].qty -= 1;
        // Stops at the first match, since removeAt() has shifted the indexes the loop would go on
        // with.
        return;
    }
}

double ProformaDraft::subtotal() const
{
    double sum = 0;
    for (const ProformaItem &line : m_items)
        sum += line.total();
    return sum;
}

double ProformaDraft::discount() const
{
    return numberOf(discountText);
}

double ProformaDraft::taxRate() const
{
    return numberOf(taxText);
}

// Tax is taken after the discount: 10,000 less 1,000 at 10% is 900, so total() gives 9,900.
double ProformaDraft::taxAmount() const
{
    return (subtotal() - discount()) * taxRate() / 100;
}

double ProformaDraft::total() const
{
    return subtotal() - discount() + taxAmount();
}

ProformaInvoice ProformaDraft::build(const QString &bizId, const DateTime &now) const
{
    const QString name = customerName.trimmed();
    if (name.isEmpty())
        throw AppError(QStringLiteral("Enter customer name"));
    if (m_items.isEmpty())
        throw AppError(QStringLiteral("Add at least one item"));
    // A quotation below nothing would turn into a sale of a negative total.
    if (discount() > subtotal())
        throw AppError(QStringLiteral("Discount cannot be more than the subtotal"));

    ProformaInvoice proforma;
    // The conversion marks are carried over too, so that editing a converted proforma does not
    // make it look open again.
    if (m_stored) {
        proforma.id = m_stored->id;
        proforma.ref = m_stored->ref;
        proforma.converted = m_stored->converted;
        proforma.convertedSaleId = m_stored->convertedSaleId;
        proforma.createdAt = m_stored->createdAt;
    } else {
        proforma.id = generateId();
        proforma.ref = generateRef();
        proforma.createdAt = now;
    }
    proforma.bizId = bizId;
    proforma.customerName = name;
    const QString phone = customerPhone.trimmed();
    // A blank phone stays unset instead of being stored as empty text.
    if (!phone.isEmpty())
        proforma.customerPhone = phone;
    proforma.items = m_items;
    proforma.discount = discount();
    proforma.taxRate = taxRate();
    proforma.validUntil = validUntil;
    return proforma;
}

// Halves round away from zero. Going through an integer also avoids the exponent form a large
// double would get, such as "1.5e+06", which a digits-only field cannot hold.
QString ProformaDraft::wholeText(double value)
{
    return QString::number(std::llround(value));
}

DateTime ProformaDraft::pickedDay(QDate day)
{
    return DateTime::fromDate(day);
}

ProformaStatus proformaStatus(const ProformaInvoice &proforma)
{
    // Tested first, so a proforma converted in time still reads as converted once its date has
    // passed.
    if (proforma.converted)
        return ProformaStatus::converted;
    if (proforma.isExpired())
        return ProformaStatus::expired;
    return ProformaStatus::active;
}

QString proformaStatusLabel(ProformaStatus status)
{
    switch (status) {
    case ProformaStatus::converted:
        return QStringLiteral("Converted");
    case ProformaStatus::expired:
        return QStringLiteral("Expired");
    case ProformaStatus::active:
        break;
    }
    return QStringLiteral("Active");
}

namespace proformatext {

QString documentTitle(const ProformaInvoice &proforma)
{
    return QStringLiteral("Proforma — ") + proforma.ref;
}

QString filename(const QString &ref)
{
    return pdf::fileName(QStringLiteral("Proforma"), ref);
}

QString convertQuestion(const ProformaInvoice &proforma)
{
    return QStringLiteral("Record a ") + formatNaira(proforma.total()) + QStringLiteral(" sale for ")
           + proforma.customerName + QStringLiteral(". How is the customer paying?");
}

QString converted(double total)
{
    return QStringLiteral("Converted to sale — ") + formatNaira(total) + QStringLiteral(" ✓");
}

} // namespace proformatext
