#pragma once

#include "shared/utils/app_error.h"

#include <QString>

// Raised when a production run or a combo sale needs more of a material (or
// component) than the location holds. Its text is the sentence the screens
// show: "Flour: need 5, only 3 in stock".
class InsufficientMaterialException : public AppError
{
public:
    InsufficientMaterialException(const QString &materialName, qint64 needed, qint64 available)
        : AppError(materialName + QStringLiteral(": need ") + QString::number(needed) + QStringLiteral(", only ")
                   + QString::number(available) + QStringLiteral(" in stock")),
          m_materialName(materialName), m_needed(needed), m_available(available)
    {
    }

    const QString &materialName() const noexcept { return m_materialName; }
    qint64 needed() const noexcept { return m_needed; }
    qint64 available() const noexcept { return m_available; }

private:
    QString m_materialName;
    qint64 m_needed;
    qint64 m_available;
};
