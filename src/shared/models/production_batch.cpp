/*
 * Converts production runs and their material lines to and from maps, and works out what one
 * produced piece cost. A batch reads materials as a list of ProductionMaterialLine and writes them
 * back in the same order. The cost fields are read as stored, and costPerUnit uses materialsCost
 * rather than the lines, so code that changes materials has to update materialsCost as well.
 */
#include "shared/models/production_batch.h"

#include "shared/models/json_read.h"

#include <QJsonArray>

using namespace jsonread;

ProductionMaterialLine ProductionMaterialLine::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

ProductionMaterialLine ProductionMaterialLine::fromFields(const jsonread::FieldSource &json)
{
    ProductionMaterialLine l;
    l.itemId = string(json, {"item_id", "itemId"});
    l.name = string(json, {"name"});
    l.qty = number(json, {"qty"});
    l.unit = string(json, {"unit"}, QStringLiteral("Unit"));
    l.costPrice = number(json, {"cost_price", "costPrice"});
    l.totalCost = number(json, {"total_cost", "totalCost"});
    return l;
}

QJsonObject ProductionMaterialLine::toJson() const
{
    return {
        {"item_id", itemId},
        {"name", name},
        {"qty", qty},
        {"unit", unit},
        {"cost_price", costPrice},
        {"total_cost", totalCost},
    };
}

ProductionBatch ProductionBatch::fromFields(const jsonread::FieldSource &src)
{
    ProductionBatch b;
    b.id = requireString(src, {"id"});
    b.bizId = string(src, {"biz_id", "bizId"});
    b.batchNo = string(src, {"batch_no", "batchNo"});
    b.finishedItemId = string(src, {"finished_item_id", "finished_item", "finishedItemId"});
    b.finishedItemName = string(src, {"finished_item_name", "finishedItemName"});
    // Kept optional so that a run still waiting for its output stays distinct from one recorded
    // with 0 pieces.
    b.qtyProduced = optInt32(src, {"qty_produced"});
    b.materials = lineList<ProductionMaterialLine>(src, {"materials"});
    b.materialsCost = number(src, {"materials_cost", "materialsCost"});
    b.otherCost = number(src, {"other_cost", "otherCost"});
    b.note = string(src, {"note"});
    b.staffId = optString(src, {"staff_id", "staff", "staffId"});
    b.staffName = optString(src, {"staff_name", "staffName"});
    b.voided = flag(src, {"voided"});
    b.createdAt = requireDateTime(src, {"created_at", "createdAt"});
    return b;
}

ProductionBatch ProductionBatch::fromJson(const QJsonObject &json)
{
    return fromFields(json);
}

QJsonObject ProductionBatch::toJson() const
{
    QJsonArray lines;
    for (const ProductionMaterialLine &line : materials)
        lines.append(line.toJson());
    // A run without output writes an explicit null for qty_produced; writing 0 would make it look
    // completed on the next load. Both arms of the conditional are QJsonValue so that they share
    // one type.
    return {
        {"id", id},
        {"biz_id", bizId},
        {"batch_no", batchNo},
        {"finished_item_id", finishedItemId},
        {"finished_item_name", finishedItemName},
        {"qty_produced", qtyProduced ? QJsonValue(*qtyProduced) : QJsonValue(QJsonValue::Null)},
        {"materials", lines},
        {"materials_cost", materialsCost},
        {"other_cost", otherCost},
        {"note", note},
        {"staff_id", jsonwrite::optString(staffId)},
        {"staff_name", jsonwrite::optString(staffName)},
        {"voided", jsonwrite::flag(voided)},
        {"created_at", jsonwrite::dateTime(createdAt)},
    };
}

double ProductionBatch::costPerUnit() const
{
    // The division below needs a quantity of at least 1, so none, 0 and negative counts all give
    // 0. Materials of 12000 and other costs of 3000 over 50 pieces give 300 each.
    if (!qtyProduced || *qtyProduced < 1)
        return 0;
    return (materialsCost + otherCost) / *qtyProduced;
}
