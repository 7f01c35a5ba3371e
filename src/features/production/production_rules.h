#pragma once

// The producer's rules without widgets: raw material levels and searches,
// the receive sheet's records, the pipeline's figures, the produce sheet's
// lines and the run history's order and texts.

#include "shared/models/inventory_item.h"
#include "shared/utils/date_time.h"

#include <QList>
#include <QString>

#include <optional>

struct ProductionBatch;
struct ProductionMaterialLine;
struct Sale;
struct Supplier;

namespace production {

// --- raw materials ----------------------------------------------------------

enum class StockLevel { inStock, low, out };

// Out at 0, low from 1 up to the alert (both included), otherwise in stock
// (a negative quantity included).
StockLevel stockLevel(int qty, int lowAlert);
// "OUT OF STOCK", "LOW STOCK" or empty.
QString stockLabel(StockLevel level);
// "12 Kg(s)".
QString unitsText(qint64 qty, const QString &unit);

// The materials whose name contains `search` in any letter case (all of
// them for an empty search).
QList<InventoryItem> matchingMaterials(const QList<InventoryItem> &materials, const QString &search);
// The suppliers whose name or items text contains `search` in any letter case.
QList<Supplier> matchingSuppliers(const QList<Supplier> &suppliers, const QString &search);

// The receive sheet's five fields as typed.
struct ReceiveFields
{
    QString name;
    QString unit;
    QString qty;
    QString cost;
    QString lowAlert;
};

// What saving the receive sheet writes: the raw material to store, and the
// delivery (quantity above 0) with its cost per unit.
struct ReceivePlan
{
    InventoryItem item;
    int qty = 0;
    std::optional<double> cost;
};

// Throws AppError "Enter the material's name" for a blank name and, for a
// new material, "Enter the quantity received" for a quantity below 1.
ReceivePlan receivePlan(const std::optional<InventoryItem> &existing, const ReceiveFields &fields,
                        const QString &bizId, const DateTime &now);
// The success toast: "Raw material added!" for a new material, "Stock
// received!" for a delivery, and "<name>" updated when nothing arrived.
QString receivedMessage(bool isNew, const ReceivePlan &plan);

// --- the pipeline -----------------------------------------------------------

struct PipelineFigures
{
    int suppliers = 0;
    int materials = 0;
    int lowMaterials = 0;
    int runsThisWeek = 0;
    int awaiting = 0;
    int finished = 0;
    qint64 finishedUnits = 0;
    int salesThisWeek = 0;
    double salesTotal = 0;
};

// Runs and sales count for the week when created strictly after now minus
// seven days; voided ones never count.
PipelineFigures pipelineFigures(int suppliers, const QList<InventoryItem> &materials,
                                const QList<InventoryItem> &finished, const QList<ProductionBatch> &runs,
                                const QList<Sale> &sales, const DateTime &now);
QString suppliersFigure(const PipelineFigures &f);
QString materialsFigure(const PipelineFigures &f);
QString produceFigure(const PipelineFigures &f);
QString finishedFigure(const PipelineFigures &f);
QString salesFigure(const PipelineFigures &f);

// --- producing ----------------------------------------------------------------

// A material line's quantity as typed: a decimal number, 0 when blank or
// unreadable (1.2.3).
double lineQty(const QString &text);
// The whole units a line takes (its quantity rounded up).
qint64 unitsTaken(double qty);
// Whether the material holds fewer units than the line takes.
bool lineShort(const InventoryItem &material, const QString &qtyText);

// The new finished product's six fields as typed.
struct ProductFields
{
    QString name;
    QString unit;
    QString openingQty;
    QString cost;
    QString price;
    QString barcode;
};

// The finished product to store; none for a blank name.
std::optional<InventoryItem> finishedProduct(const ProductFields &fields, const QString &bizId, const DateTime &now);
// The opening quantity (0 when blank).
int openingQty(const ProductFields &fields);
// The opening batch's cost: none when left blank, so that the item's
// average cost leaves the batch out.
std::optional<double> openingCost(const ProductFields &fields);

// "Not enough Flour — need 3, only 2 in stock".
QString shortageMessage(const QString &material, qint64 needed, qint64 available);
// "Batch QV… started! Record the quantity from History once <item> is ready."
QString startedMessage(const ProductionBatch &run);

// --- the history --------------------------------------------------------------

enum class RunState { voided, pending, completed };
RunState runState(const ProductionBatch &run);

// Pending runs first, then the others; each group newest first. A search
// keeps the runs whose batch number or item name contains it in any case.
QList<ProductionBatch> historyRows(const QList<ProductionBatch> &runs, const QString &search);
// The runs of a page and the pending ones (which may be older), once each.
QList<ProductionBatch> mergedRuns(const QList<ProductionBatch> &page, const QList<ProductionBatch> &pending);

// "Palm Oil 5L" for a pending run, "12 × Palm Oil 5L" otherwise.
QString runTitle(const ProductionBatch &run);
// "Materials ₦1,000 + Other ₦500 = ₦1,500 (₦125/unit)".
QString costLine(const ProductionBatch &run);
// "Flour — 2.5 Kg".
QString materialLineText(const ProductionMaterialLine &line);
// "5 Mar 2025 · 9:07 PM · Bola".
QString dateLine(const ProductionBatch &run);
QString deleteQuestion(const ProductionBatch &run);
QString voidQuestion(const ProductionBatch &run);

// The Record Output sheet's cost per unit: (materials + other) / quantity as
// its amount field holds it ("3,830", "333.33"), or empty while the quantity
// is not above 0.
QString costPerUnitText(double materialsCost, const QString &qtyText, const QString &otherCostText);
// The Receive Raw Material sheet's hints for a new material's name and unit,
// with an example of what such a business takes in: "Tomatoes" in a
// kitchen, "Ankara Fabric" at a boutique, "Flour" elsewhere.
struct MaterialHints
{
    QString name;
    QString unit;
};
MaterialHints materialHints(const QString &businessType);

// A decimal typed into a field (an amount field's thousands commas skipped),
// or none when blank or unreadable.
std::optional<double> decimalField(const QString &text);

} // namespace production
