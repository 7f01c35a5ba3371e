#pragma once

#include "shared/utils/date_time.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace jsonread {
class FieldSource;
}

// One raw material used by a production run, kept inside the run's row.
struct ProductionMaterialLine
{
    QString itemId;
    QString name;
    double qty = 0;
    QString unit = QStringLiteral("Unit");
    double costPrice = 0; // of one unit
    double totalCost = 0;

    static ProductionMaterialLine fromJson(const QJsonObject &json);
    static ProductionMaterialLine fromFields(const jsonread::FieldSource &src);
    QJsonObject toJson() const;
};

// One production run turning raw materials into a finished item. It is
// voided when voided is set, awaiting its output while qtyProduced is none,
// and completed otherwise.
struct ProductionBatch
{
    QString id;
    QString bizId;
    QString batchNo;
    QString finishedItemId;
    QString finishedItemName;
    std::optional<int> qtyProduced;
    QList<ProductionMaterialLine> materials;
    double materialsCost = 0;
    double otherCost = 0;
    QString note;
    std::optional<QString> staffId;
    std::optional<QString> staffName;
    bool voided = false;
    DateTime createdAt;

    // materials arrives as a list of maps already decoded by the store.
    static ProductionBatch fromJson(const QJsonObject &json);
    static ProductionBatch fromFields(const jsonread::FieldSource &src);
    // materials is written as a list of maps; the store encodes it as JSON text.
    QJsonObject toJson() const;

    // Cost of one piece produced; 0 until at least one piece is produced.
    double costPerUnit() const;
};
