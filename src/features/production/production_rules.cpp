/*
 * Turns typed text and stored records into the records, figures and wording the producer's screens
 * use, without touching storage itself. Field text is read through wholeField or decimalField,
 * where no value means nothing readable was typed, and the calling rule picks the fallback: 0, a
 * default or none. A run's state rests on its voided flag and its optional quantity, and the
 * history is ordered by that state. The current time is passed in, but a new record gets a fresh
 * id on each call, so build it once per save.
 */
#include "features/production/production_rules.h"

#include "core/storage/stock_internal.h"
#include "shared/models/finance.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/utils/app_error.h"
#include "shared/utils/helpers.h"
#include "shared/utils/number_text.h"

#include <QSet>

#include <cmath>

#include <algorithm>

namespace production {

namespace {

// Lower-cases both sides, so "FLO" finds "Flour". The search isn't trimmed: a space typed after a
// word has to match too.
bool containsFolded(const QString &text, const QString &search)
{
    return text.toLower().contains(search.toLower());
}

// A whole number typed into a digits-only field; none when blank or unreadable.
std::optional<int> wholeField(const QString &text)
{
    return digitsNumber(text);
}

} // namespace

// --- raw materials ----------------------------------------------------------

StockLevel stockLevel(int qty, int lowAlert)
{
    if (qty == 0)
        return StockLevel::out;
    // With an alert of 5, quantities 1 to 5 are low and 6 is in stock; an alert of 0 leaves no low
    // range.
    if (qty >= 1 && qty <= lowAlert)
        return StockLevel::low;
    return StockLevel::inStock;
}

QString stockLabel(StockLevel level)
{
    switch (level) {
    case StockLevel::out:
        return QStringLiteral("OUT OF STOCK");
    case StockLevel::low:
        return QStringLiteral("LOW STOCK");
    // Named instead of covered by a default, so that a compiler checking switches can point here
    // when a level is added.
    case StockLevel::inStock:
        break;
    }
    return {};
}

QString unitsText(qint64 qty, const QString &unit)
{
    return countedUnits(qty, unit);
}

QList<InventoryItem> matchingMaterials(const QList<InventoryItem> &materials, const QString &search)
{
    // QList shares its data until one copy is changed, so handing back the whole list copies no
    // items.
    if (search.isEmpty())
        return materials;
    QList<InventoryItem> out;
    for (const InventoryItem &m : materials) {
        if (containsFolded(m.name, search))
            out << m;
    }
    return out;
}

QList<Supplier> matchingSuppliers(const QList<Supplier> &suppliers, const QString &search)
{
    if (search.isEmpty())
        return suppliers;
    QList<Supplier> out;
    for (const Supplier &s : suppliers) {
        // A supplier without an items text is matched by name alone.
        if (containsFolded(s.name, search) || containsFolded(s.items.value_or(QString()), search))
            out << s;
    }
    return out;
}

// Checks the input before building anything, so a throw leaves no half-made plan. The delivery
// stays apart from the item: its quantity is in plan.qty and never added to item.qty, so whoever
// stores the plan must apply it, once.
ReceivePlan receivePlan(const std::optional<InventoryItem> &existing, const ReceiveFields &fields,
                        const QString &bizId, const DateTime &now)
{
    const QString name = fields.name.trimmed();
    if (name.isEmpty())
        throw AppError(QStringLiteral("Enter the material's name"));
    ReceivePlan plan;
    plan.qty = wholeField(fields.qty).value_or(0);
    // Only a new material needs a quantity; for an existing one 0 means that just its details are
    // being edited.
    if (!existing && plan.qty < 1)
        throw AppError(QStringLiteral("Enter the quantity received"));
    // Stays empty when no cost was typed, which keeps an unknown cost distinct from a cost of 0.
    plan.cost = decimalField(fields.cost);
    const QString unit = fields.unit.trimmed().isEmpty() ? QStringLiteral("Unit") : fields.unit.trimmed();
    const std::optional<int> alert = wholeField(fields.lowAlert);

    if (existing) {
        // Starts from the stored record, so the id, quantity, cost price and creation time carry
        // over. A new cost travels only in plan.cost.
        InventoryItem item = *existing;
        item.name = name;
        item.category = QStringLiteral("Raw Material");
        item.unit = unit;
        // When no alert can be read the material keeps its own; a new material gets 5 instead.
        item.lowAlert = alert.value_or(existing->lowAlert);
        item.isRawMaterial = true;
        item.updatedAt = now;
        plan.item = item;
        return plan;
    }
    InventoryItem item;
    item.id = generateId();
    item.bizId = bizId;
    item.name = name;
    item.category = QStringLiteral("Raw Material");
    item.piecesPerCarton = 1;
    item.unit = unit;
    // Starts at 0 even when 20 arrived: the 20 is in plan.qty, and setting it here as well would
    // count the delivery twice.
    item.qty = 0;
    item.costPrice = plan.cost.value_or(0);
    item.lowAlert = alert.value_or(5);
    item.isRawMaterial = true;
    item.createdAt = now;
    item.updatedAt = now;
    plan.item = item;
    return plan;
}

QString receivedMessage(bool isNew, const ReceivePlan &plan)
{
    if (isNew)
        return QStringLiteral("Raw material added!");
    if (plan.qty > 0)
        return QStringLiteral("Stock received!");
    return QLatin1Char('"') + plan.item.name + QStringLiteral("\" updated");
}

// --- the pipeline -----------------------------------------------------------

PipelineFigures pipelineFigures(int suppliers, const QList<InventoryItem> &materials,
                                const QList<InventoryItem> &finished, const QList<ProductionBatch> &runs,
                                const QList<Sale> &sales, const DateTime &now)
{
    // 604,800 seconds is 7 × 86,400, so the window moves with the clock and doesn't start on a
    // fixed weekday.
    const DateTime weekStart = now.addSecs(-604800);
    PipelineFigures f;
    f.suppliers = suppliers;
    f.materials = int(materials.size());
    for (const InventoryItem &m : materials) {
        // The same range as StockLevel::low, so a material at 0 is not part of the low stock
        // count.
        if (m.qty >= 1 && m.qty <= m.lowAlert)
            ++f.lowMaterials;
    }
    for (const ProductionBatch &run : runs) {
        if (run.voided)
            continue;
        if (run.createdAt > weekStart)
            ++f.runsThisWeek;
        // Kept outside the week check on purpose of counting: a run started ten days ago and still
        // without output adds to awaiting but not to runsThisWeek.
        if (!run.qtyProduced)
            ++f.awaiting;
    }
    f.finished = int(finished.size());
    for (const InventoryItem &item : finished)
        f.finishedUnits += item.qty;
    for (const Sale &sale : sales) {
        if (sale.voided || !(sale.createdAt > weekStart))
            continue;
        ++f.salesThisWeek;
        f.salesTotal += sale.total;
    }
    return f;
}

QString suppliersFigure(const PipelineFigures &f)
{
    return countedNoun(f.suppliers, QStringLiteral("supplier"));
}

QString materialsFigure(const PipelineFigures &f)
{
    QString text = countedNoun(f.materials, QStringLiteral("item"));
    if (f.lowMaterials >= 1)
        text += QStringLiteral(" · ") + QString::number(f.lowMaterials) + QStringLiteral(" low stock");
    return text;
}

QString produceFigure(const PipelineFigures &f)
{
    QString text = countedNoun(f.runsThisWeek, QStringLiteral("run")) + QStringLiteral(" this week");
    if (f.awaiting >= 1)
        text += QStringLiteral(" · ") + QString::number(f.awaiting) + QStringLiteral(" awaiting output");
    return text;
}

QString finishedFigure(const PipelineFigures &f)
{
    return countedNoun(f.finished, QStringLiteral("item")) + QStringLiteral(" · ")
           + countedNoun(f.finishedUnits, QStringLiteral("unit")) + QStringLiteral(" in stock");
}

QString salesFigure(const PipelineFigures &f)
{
    return formatNaira(f.salesTotal) + QStringLiteral(" · ") + countedNoun(f.salesThisWeek, QStringLiteral("sale"));
}

// --- producing ----------------------------------------------------------------

double lineQty(const QString &text)
{
    return decimalField(text).value_or(0);
}

qint64 unitsTaken(double qty)
{
    return wholePiecesFor(qty);
}

bool lineShort(const InventoryItem &material, const QString &qtyText)
{
    // With 2 in stock, a typed "2.5" takes 3 whole units and is short, though 2 covers most of it;
    // comparing the unrounded amount would let 2.5 pass against a stock of 2.7 or the like.
    return material.qty < unitsTaken(lineQty(qtyText));
}

// Leaves the quantity at 0, as receivePlan does; the opening stock is read separately through
// openingQty and openingCost. A blank name is an answer here, not an error, so the caller decides
// what it means.
std::optional<InventoryItem> finishedProduct(const ProductFields &fields, const QString &bizId, const DateTime &now)
{
    const QString name = fields.name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    InventoryItem item;
    item.id = generateId();
    item.bizId = bizId;
    item.name = name;
    item.category = QStringLiteral("Finished Product");
    item.barcode = fields.barcode.trimmed();
    item.piecesPerCarton = 1;
    item.unit = fields.unit.trimmed().isEmpty() ? QStringLiteral("Unit") : fields.unit.trimmed();
    item.qty = 0;
    // The item's own cost price falls back to 0, while openingCost keeps a blank cost as none for
    // the batch.
    item.costPrice = decimalField(fields.cost).value_or(0);
    item.sellingPrice = decimalField(fields.price).value_or(0);
    item.wholesalePrice = 0;
    item.lowAlert = 5;
    item.isRawMaterial = false;
    item.createdAt = now;
    item.updatedAt = now;
    return item;
}

int openingQty(const ProductFields &fields)
{
    return wholeField(fields.openingQty).value_or(0);
}

std::optional<double> openingCost(const ProductFields &fields)
{
    return decimalField(fields.cost);
}

QString shortageMessage(const QString &material, qint64 needed, qint64 available)
{
    return QStringLiteral("Not enough ") + material + QStringLiteral(" — need ") + QString::number(needed)
           + QStringLiteral(", only ") + QString::number(available) + QStringLiteral(" in stock");
}

QString startedMessage(const ProductionBatch &run)
{
    return QStringLiteral("Batch ") + run.batchNo + QStringLiteral(" started! Record the quantity from History once ")
           + run.finishedItemName + QStringLiteral(" is ready.");
}

// --- the history --------------------------------------------------------------

RunState runState(const ProductionBatch &run)
{
    // Checked before the quantity, so a voided run without output is voided, not pending, and
    // doesn't sort to the top of the history.
    if (run.voided)
        return RunState::voided;
    // Tests whether a quantity was recorded, not its size: a recorded 0 makes the run completed.
    if (!run.qtyProduced)
        return RunState::pending;
    return RunState::completed;
}

QList<ProductionBatch> historyRows(const QList<ProductionBatch> &runs, const QString &search)
{
    QList<ProductionBatch> out;
    for (const ProductionBatch &run : runs) {
        if (search.isEmpty() || containsFolded(run.batchNo, search) || containsFolded(run.finishedItemName, search))
            out << run;
    }
    // The stable sort keeps runs with equal creation times in the order they came in, so rows
    // don't swap places between reloads of the same list.
    std::stable_sort(out.begin(), out.end(), [](const ProductionBatch &a, const ProductionBatch &b) {
        const bool aPending = runState(a) == RunState::pending;
        const bool bPending = runState(b) == RunState::pending;
        // True only when the pending run is the first argument, which keeps the order consistent
        // for the sort. A pending run of 1 March thus comes before a completed one of 5 March.
        if (aPending != bPending)
            return aPending;
        return a.createdAt > b.createdAt;
    });
    return out;
}

// Starts from the page, so a run in both lists keeps the page's copy. Older pending runs land at
// the end, and the result needs historyRows to put it in display order.
QList<ProductionBatch> mergedRuns(const QList<ProductionBatch> &page, const QList<ProductionBatch> &pending)
{
    QList<ProductionBatch> out = page;
    QSet<QString> seen;
    for (const ProductionBatch &run : page)
        seen.insert(run.id);
    for (const ProductionBatch &run : pending) {
        if (!seen.contains(run.id))
            out << run;
    }
    return out;
}

QString runTitle(const ProductionBatch &run)
{
    if (!run.qtyProduced)
        return run.finishedItemName;
    return QString::number(*run.qtyProduced) + QStringLiteral(" × ") + run.finishedItemName;
}

QString costLine(const ProductionBatch &run)
{
    QString text = QStringLiteral("Materials ") + formatNaira(run.materialsCost);
    if (run.otherCost > 0)
        text += QStringLiteral(" + Other ") + formatNaira(run.otherCost);
    // The total and the cost per unit wait for a recorded quantity; a pending run with ₦1,000 of
    // materials and no other cost shows only the materials part.
    if (run.qtyProduced) {
        text += QStringLiteral(" = ") + formatNaira(run.materialsCost + run.otherCost) + QStringLiteral(" (")
                + formatNaira(run.costPerUnit()) + QStringLiteral("/unit)");
    }
    return text;
}

QString materialLineText(const ProductionMaterialLine &line)
{
    return line.name + QStringLiteral(" — ") + quantityText(line.qty) + QLatin1Char(' ') + unitFor(line.qty, line.unit);
}

QString dateLine(const ProductionBatch &run)
{
    return formatDateTime(run.createdAt) + QStringLiteral(" · ") + run.staffName.value_or(QString());
}

QString deleteQuestion(const ProductionBatch &run)
{
    // Counts the run's material lines, not units: 3 Kg of flour and 2 litres of oil read as 2
    // materials.
    return QStringLiteral("Entered by mistake? This removes it and restocks the ")
           + countedNoun(run.materials.size(), QStringLiteral("material")) + QStringLiteral(" it used. No stock was produced yet, so nothing else is affected.");
}

QString voidQuestion(const ProductionBatch &run)
{
    return QStringLiteral("This deducts the ") + QString::number(run.qtyProduced.value_or(0)) + QLatin1Char(' ')
           + run.finishedItemName
           + QStringLiteral(" it produced back out of stock and restocks the materials it used. It only works if "
                            "none of the output has been sold yet.");
}

QString costPerUnitText(double materialsCost, const QString &qtyText, const QString &otherCostText)
{
    const int qty = wholeField(qtyText).value_or(0);
    // Also guards the division below, since a blank quantity has become 0.
    if (qty <= 0)
        return {};
    const double other = decimalField(otherCostText).value_or(0);
    // Materials of 1,000 with a blank other cost and a quantity of 3 give 1,000 / 3, held to two
    // places as 333.33.
    return amountFieldText((materialsCost + other) / qty, 2);
}

std::optional<double> decimalField(const QString &text)
{
    const QString trimmed = withoutGrouping(text).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

MaterialHints materialHints(const QString &businessType)
{
    if (businessType == QLatin1String("restaurant"))
        return {QStringLiteral("Material name (e.g. Tomatoes)"), QStringLiteral("Unit (e.g. Kg, Basket, Litre)")};
    if (businessType == QLatin1String("boutique"))
        return {QStringLiteral("Material name (e.g. Ankara Fabric)"), QStringLiteral("Unit (e.g. Yard, Roll)")};
    // Also the answer for an empty or unknown business type.
    return {QStringLiteral("Material name (e.g. Flour)"), QStringLiteral("Unit (e.g. Kg, Bag, Litre)")};
}

} // namespace production
