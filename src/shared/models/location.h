#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// One place of the business: a branch that sells, or a warehouse that only
// holds and dispatches stock.
struct Location
{
    static inline const QString typeBranch = QStringLiteral("branch");
    static inline const QString typeWarehouse = QStringLiteral("warehouse");

    QString id;
    QString bizId;
    QString name;
    std::optional<QString> address;
    std::optional<QString> phone;
    QString type = typeBranch;
    bool isDefault = false; // the business's default branch
    bool isActive = true;
    DateTime createdAt;
    DateTime updatedAt;

    static Location fromJson(const QJsonObject &json);

    static Location fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;

    // Only the exact text "warehouse"; anything else, misspelt or capitalised,
    // counts as a branch.
    bool isWarehouse() const { return type == typeWarehouse; }
};
