/*
 * Converts between a stored Supplier and the five texts of its form, and words the form.
 * fieldsOf() fills the form on opening and supplierOf() builds the supplier to store; an absent
 * optional becomes an empty text on the way out and blank text becomes none on the way back.
 */
#include "features/accounts/supplier_rules.h"

#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"

namespace supplierform {

namespace {

// Text of spaces alone counts as blank, so "  " gives none and " Rice " gives "Rice".
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

Fields fieldsOf(const std::optional<Supplier> &editing)
{
    if (!editing)
        return {};
    return {editing->name, editing->contact.value_or(QString()), editing->phone.value_or(QString()),
            editing->items.value_or(QString()), editing->note.value_or(QString())};
}

Supplier supplierOf(const std::optional<Supplier> &editing, const Fields &fields, const QString &bizId,
                    const DateTime &now)
{
    const QString name = fields.name.trimmed();
    if (name.isEmpty())
        throw AppError(QStringLiteral("Enter supplier name"));
    // Built afresh rather than copied from `editing`, so a field added to Supplier must be carried
    // over here or an edit would lose it.
    Supplier supplier;
    supplier.id = editing ? editing->id : generateId();
    supplier.bizId = bizId;
    supplier.name = name;
    supplier.contact = trimmedOrNone(fields.contact);
    supplier.phone = trimmedOrNone(fields.phone);
    supplier.items = trimmedOrNone(fields.items);
    supplier.note = trimmedOrNone(fields.note);
    supplier.lastOrder = editing ? editing->lastOrder : std::nullopt;
    supplier.createdAt = editing ? editing->createdAt : now;
    return supplier;
}

QString title(bool editing)
{
    return editing ? QStringLiteral("Edit Supplier") : QStringLiteral("Add Supplier");
}

QString saveLabel(bool editing, bool saving)
{
    if (saving)
        return QStringLiteral("Saving…");
    return editing ? QStringLiteral("Save Changes") : QStringLiteral("Add Supplier");
}

QString savedMessage(const Supplier &supplier, bool editing)
{
    return supplier.name + (editing ? QStringLiteral(" updated") : QStringLiteral(" added"));
}

} // namespace supplierform
