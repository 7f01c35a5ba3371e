#pragma once

// The rules of the supplier form without widgets.

#include "shared/models/finance.h"
#include "shared/utils/date_time.h"

#include <QString>

#include <optional>

namespace supplierform {

// The five fields as typed.
struct Fields
{
    QString name;
    QString contact;
    QString phone;
    QString items;
    QString note;
};

// The fields as the form opens: the supplier's values, empty for a new one.
Fields fieldsOf(const std::optional<Supplier> &editing);

// The supplier to store: the edited one's id, creation time and last order
// date (a new id, now and none for a new supplier), the trimmed name, and
// each other field trimmed, none when blank. Throws AppError "Enter
// supplier name" for a blank name.
Supplier supplierOf(const std::optional<Supplier> &editing, const Fields &fields, const QString &bizId,
                    const DateTime &now);

// "Add Supplier" / "Edit Supplier".
QString title(bool editing);
// "Saving…", "Save Changes", "Add Supplier".
QString saveLabel(bool editing, bool saving);
// "Kano Foodstuff added" / "... updated".
QString savedMessage(const Supplier &supplier, bool editing);

} // namespace supplierform
