/*
 * Decides what each parsed import row does to the stock, as a new product, a restock or a skip,
 * and words that decision for the user. The text functions work from the rows and from the targets
 * matchRows finds for them; a valid row without a target is one that makes a new product.
 * InventoryImporter takes the same decisions on its own when it builds the rows to store, so a
 * change to the matching or skipping rules must be made in both places or the texts will promise
 * something else than the import does. Its plan must run before outcome, which tallies the kinds
 * plan recorded.
 */
#include "features/inventory/import_rules.h"
#include "shared/utils/number_text.h"

#include "core/storage/stock_import.h"
#include "features/inventory/import_reader.h"
#include "features/inventory/product_form_rules.h"
#include "shared/models/inventory_item.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <algorithm>
#include <cmath>

namespace importrules {

namespace {

// "1 new product", "2 new products".
QString counted(int count, const QString &singular)
{
    // Only adds an "s", so it suits words with a regular plural; 0 takes the plural too ("0
    // rows").
    return QString::number(count) + QLatin1Char(' ') + singular + (count == 1 ? QString() : QStringLiteral("s"));
}

QString quotedName(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

// Walks the rows in file order, because a row can match a product that an earlier row makes. With
// "Rice" in row 4 and "rice " in row 7, and neither in stock, row 4 gets no target and row 7 gets
// one with madeByRow 4. The products to match come from items, the quantities to show from shown.
RowTargets matchRows(const QList<ImportRow> &rows, const QList<InventoryItem> &items,
                     const QList<InventoryItem> &shown)
{
    QHash<QString, int> shownQty;
    for (const InventoryItem &item : shown)
        shownQty.insert(item.id, item.qty);
    // Holds a pointer into items, which stays good because the list is const here and outlives the
    // map. The name and unit are kept apart from it, since a product made by a row has no item to
    // read them from.
    struct Known
    {
        const InventoryItem *item = nullptr; // null: made by an earlier row
        int madeByRow = 0;
        QString name;
        QString unit;
    };
    QHash<QString, Known> known; // as InventoryImporter::plan matches names
    // Where two items share a name the later one replaces the earlier, the same choice the
    // InventoryImporter constructor makes.
    for (const InventoryItem &item : items)
        known.insert(item.name.trimmed().toLower(), {&item, 0, item.name, item.unit});
    RowTargets targets;
    for (const ImportRow &row : rows) {
        // A row with an error neither matches nor claims its name, so a valid row below it with
        // the same name still counts as the new product.
        if (!row.valid())
            continue;
        const QString key = row.name.trimmed().toLower();
        const auto found = known.constFind(key);
        if (found == known.constEnd()) {
            // The first row with an unknown name becomes the product that later rows add to. It is
            // left out of the result, and callers read that absence as "new".
            known.insert(key, {nullptr, row.rowNumber, row.name, row.unit});
            continue;
        }
        RowTarget target;
        target.product = found->name;
        target.unit = found->unit;
        target.madeByRow = found->madeByRow;
        // An item missing from shown counts as 0 in stock.
        if (found->item)
            target.inStock = shownQty.value(found->item->id);
        // The serial number check comes before the negative one, as in plan: a row with quantity
        // -2 for a serialized item is reported as serialized, not as negative.
        if (found->item && found->item->isSerialized)
            target.kind = RowTarget::Kind::skippedSerialized;
        else if (row.qty < 0)
            target.kind = RowTarget::Kind::skippedNegative;
        else
            target.kind = found->item ? RowTarget::Kind::restock : RowTarget::Kind::restockNew;
        targets.insert(row.rowNumber, target);
    }
    return targets;
}

QList<ImportRow> readyRows(const QList<ImportRow> &rows)
{
    QList<ImportRow> ready;
    for (const ImportRow &row : rows) {
        if (row.valid())
            ready.append(row);
    }
    return ready;
}

int readyCount(const QList<ImportRow> &rows)
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [](const ImportRow &row) { return row.valid(); }));
}

// Warns only about rows that make a product, so a row with a target gets none: the product it
// matches keeps its own prices.
std::optional<QString> rowWarning(const ImportRow &row, const RowTarget *target)
{
    if (!row.valid() || target)
        return std::nullopt;
    // Written as "not above zero" so that zero, a negative number and NaN all count as no price.
    const bool noCost = !(row.costPrice > 0);
    const bool noSell = !(row.sellingPrice > 0);
    if (noCost && noSell)
        return QStringLiteral("No price read: its cost and selling price would both be ₦0");
    if (noSell)
        return QStringLiteral("No selling price read: it would sell for ₦0");
    if (noCost)
        return QStringLiteral("No cost price read: its cost would be ₦0, so its profit the whole price");
    return std::nullopt;
}

namespace {

// A null target is a new product, which does add something, so it gives false.
bool addsNothing(const RowTarget *target)
{
    return target
           && (target->kind == RowTarget::Kind::skippedSerialized || target->kind == RowTarget::Kind::skippedNegative);
}

} // namespace

// Counts valid rows that either carry a price warning or will be skipped. The two cannot overlap,
// since a warning needs a missing target and a skip needs one; rows with an error are left to the
// count of those that need fixing.
int toCheckCount(const QList<ImportRow> &rows, const RowTargets &targets)
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [&targets](const ImportRow &row) {
        const auto at = targets.constFind(row.rowNumber);
        const RowTarget *target = at == targets.constEnd() ? nullptr : &*at;
        return row.valid() && (rowWarning(row, target).has_value() || addsNothing(target));
    }));
}

QString targetText(const ImportRow &row, const RowTarget &target)
{
    const QString name = quotedName(target.product);
    switch (target.kind) {
    case RowTarget::Kind::restock:
        if (row.qty == 0)
            return QStringLiteral("Matches ") + name
                   + QStringLiteral(" in stock and adds nothing to it (quantity 0); it keeps its name, category and "
                                    "prices.");
        // The sum is widened to 64 bits before adding, as two large int quantities could overflow.
        // With 12 in stock and a row of 5 it shows 17 after.
        return QStringLiteral("Restocks ") + name + QStringLiteral(": ") + countedUnits(target.inStock, target.unit)
               + QStringLiteral(" in stock, ") + QString::number(qint64(target.inStock) + row.qty)
               + QStringLiteral(" after; it keeps its name, category and prices.");
    case RowTarget::Kind::restockNew:
        return QStringLiteral("Adds to ") + name + QStringLiteral(", which row ") + QString::number(target.madeByRow)
               + QStringLiteral(" makes; that row's name, category and prices are used.");
    case RowTarget::Kind::skippedSerialized:
        return QStringLiteral("Not imported: ") + name
               + QStringLiteral(" is tracked by serial number, so its units are added one by one.");
    case RowTarget::Kind::skippedNegative:
        return QStringLiteral("Not imported: ") + name
               + QStringLiteral(" is already there, and a negative quantity adds no stock.");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new kind lacks its text.
    return QString();
}

// A missing cost price alone does not put a row here; only the selling price is tested, in the
// same way as in rowWarning.
QList<ImportRow> unpricedNewRows(const QList<ImportRow> &rows, const RowTargets &targets)
{
    QList<ImportRow> out;
    for (const ImportRow &row : rows) {
        if (row.valid() && !targets.contains(row.rowNumber) && !(row.sellingPrice > 0))
            out << row;
    }
    return out;
}

QString unpricedTitle(int count)
{
    return productform::unpricedTitle(QStringLiteral("Import"), count);
}

QString unpricedMessage(const QList<ImportRow> &unpriced)
{
    // Longer lists are cut to keep the message short: 7 rows give five names and " and 2 more".
    constexpr int kNamed = 5;
    QStringList names;
    for (qsizetype i = 0; i < std::min<qsizetype>(unpriced.size(), kNamed); ++i)
        names << quotedName(unpriced.at(i).name);
    QString list = names.join(QStringLiteral(", "));
    if (unpriced.size() > kNamed)
        list += QStringLiteral(" and ") + QString::number(unpriced.size() - kNamed) + QStringLiteral(" more");
    const bool one = unpriced.size() == 1;
    return (one ? QStringLiteral("1 new product has no selling price in the file: ")
                : QString::number(unpriced.size())
                      + QStringLiteral(" new products have no selling price in the file: "))
           + list + QStringLiteral(". ") + productform::unpricedOutcome(int(unpriced.size()))
           + QStringLiteral(" Cancel to fix the file first.");
}

QString unpricedConfirmText()
{
    return productform::unpricedConfirmText(QStringLiteral("Import"));
}

QString readyText(int count)
{
    return QString::number(count) + QStringLiteral(" ready");
}

QString toCheckText(int count)
{
    return QString::number(count) + QStringLiteral(" to check");
}

QString needFixingText(int count)
{
    return QString::number(count) + QStringLiteral(" need fixing");
}

// Below 1 the label states why there is nothing to import instead of naming a count.
QString importButtonText(int ready)
{
    if (ready < 1)
        return QStringLiteral("No valid rows to import");
    return QStringLiteral("Import ") + counted(ready, QStringLiteral("Product"));
}

QString importingText(int done, int total)
{
    return QStringLiteral("Importing ") + QString::number(done) + QStringLiteral(" of ") + QString::number(total)
           + QStringLiteral("…");
}

QString fileTitle(const QString &fileName)
{
    return fileName.isEmpty() ? QStringLiteral("Imported file") : fileName;
}

// Takes what follows the last dot, in the case it was typed: "stock.may.CSV" gives "CSV". A name
// without a dot comes back whole, and one ending in a dot gives an empty string.
QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.mid(dot + 1);
}

// A row with an error is named by its number first, because its name may be missing: "Row 9", or
// "Row 9 — Rice" when it has one.
QString rowTitle(const ImportRow &row)
{
    if (row.valid())
        return row.name;
    QString title = QStringLiteral("Row ") + QString::number(row.rowNumber);
    if (!row.name.isEmpty())
        title += QStringLiteral(" — ") + row.name;
    return title;
}

QString rowDetail(const ImportRow &row, const RowTarget *target)
{
    if (!row.valid())
        return *row.error;
    // A matched row shows just what it brings, in the unit of the product it joins rather than its
    // own. Its cost appears only with a quantity above zero, since plan makes a batch, and so uses
    // that cost, only then.
    if (target) {
        QStringList parts{QStringLiteral("+") + countedUnits(row.qty, target->unit)};
        if (row.costPrice > 0 && row.qty > 0)
            parts << QStringLiteral("Cost ") + formatNaira(row.costPrice);
        return parts.join(QStringLiteral(" · "));
    }
    QStringList parts{row.category};
    for (const QString &text : {row.brand, row.type, row.size, row.color, row.barcode}) {
        if (!text.isEmpty())
            parts << text;
    }
    // One piece per carton is the default and says nothing, so it is left out.
    if (row.piecesPerCarton > 1)
        parts << QString::number(row.piecesPerCarton) + QStringLiteral("/carton");
    parts << countedUnits(row.qty, row.unit);
    parts << QStringLiteral("Cost ") + formatNaira(row.costPrice);
    parts << QStringLiteral("Sell ") + formatNaira(row.sellingPrice);
    return parts.join(QStringLiteral(" · "));
}

// Skipped rows are mentioned only when there are some: 1 added, 2 restocked and none skipped out
// of 3 rows gives "1 new product, 2 restocked from 3 rows".
QString auditDetail(const Outcome &outcome, int rows)
{
    QString detail = counted(outcome.added, QStringLiteral("new product")) + QStringLiteral(", ")
                     + QString::number(outcome.restocked) + QStringLiteral(" restocked");
    if (outcome.skipped() > 0)
        detail += QStringLiteral(", ") + QString::number(outcome.skipped()) + QStringLiteral(" skipped");
    return detail + QStringLiteral(" from ") + counted(rows, QStringLiteral("row"));
}

QString successText(const Outcome &outcome)
{
    QString text = counted(outcome.added, QStringLiteral("new product")) + QStringLiteral(" added, ")
                   + QString::number(outcome.restocked) + QStringLiteral(" restocked");
    text += QLatin1Char('!');
    // The two skip reasons get a sentence each, as the user has to deal with them differently.
    if (outcome.skippedSerialized > 0)
        text += QLatin1Char(' ') + QString::number(outcome.skippedSerialized)
                + QStringLiteral(" skipped: items tracked by serial number take their units one by one.");
    if (outcome.skippedNegative > 0)
        text += QLatin1Char(' ') + QString::number(outcome.skippedNegative)
                + QStringLiteral(" skipped: a negative quantity adds no stock.");
    return text;
}

QString stoppedText(int done, int total)
{
    return QStringLiteral("The import stopped after ") + QString::number(done) + QStringLiteral(" of ")
           + counted(total, QStringLiteral("row")) + QStringLiteral(". Those are saved; the rest are still listed.");
}

} // namespace importrules

InventoryImporter::InventoryImporter(QString bizId, const QList<InventoryItem> &items, const DateTime &now)
    : m_bizId(std::move(bizId)), m_now(now)
{
    // Of two items with one name the later in the list wins.
    for (const InventoryItem &item : items)
        m_known.insert(item.name.trimmed().toLower(), {item.id, item.isSerialized});
}

// Returns exactly one planned row per input row, in the same order, and records its kind at the
// same index; outcome relies on that. Rows that change nothing therefore still get an empty entry.
// The kinds start afresh on each call, but m_known keeps the products planned so far, so a later
// call treats their names as existing.
QList<StockImportRow> InventoryImporter::plan(const QList<ImportRow> &rows)
{
    QList<StockImportRow> planned;
    planned.reserve(rows.size());
    m_kinds.clear();
    m_kinds.reserve(rows.size());
    for (const ImportRow &row : rows) {
        StockImportRow stored;
        if (!row.valid()) {
            planned << stored;
            m_kinds << Kind::nothing;
            continue;
        }
        const QString key = row.name.trimmed().toLower();
        const auto found = m_known.constFind(key);
        if (found != m_known.constEnd() && found->serialized) {
            // Its units are entered one by one, never as a quantity.
            planned << stored;
            m_kinds << Kind::skippedSerialized;
            continue;
        }
        // Applies only to a known name. A new name with quantity -3 still makes its product, just
        // without a batch.
        if (found != m_known.constEnd() && row.qty < 0) {
            planned << stored;
            m_kinds << Kind::skippedNegative;
            continue;
        }
        QString itemId;
        if (found == m_known.constEnd()) {
            InventoryItem item;
            item.id = generateId();
            item.bizId = m_bizId;
            item.name = row.name;
            item.category = row.category;
            item.brand = row.brand;
            item.type = row.type;
            item.size = row.size;
            item.color = row.color;
            item.barcode = row.barcode;
            item.piecesPerCarton = row.piecesPerCarton;
            item.unit = row.unit;
            // The row's quantity is not put on the item; it travels in the batch made below.
            item.qty = 0;
            item.costPrice = row.costPrice;
            item.sellingPrice = row.sellingPrice;
            item.lowAlert = row.lowAlert;
            item.createdAt = m_now;
            item.updatedAt = m_now;
            // Copied before the item is moved into the planned row, because the map and the batch
            // both need the id afterwards.
            itemId = item.id;
            stored.newItem = std::move(item);
            // Lets a later row with this name add its batch to the same id instead of making a
            // second product.
            m_known.insert(key, {itemId, false});
            m_kinds << Kind::added;
        } else {
            itemId = found->id;
            m_kinds << Kind::restocked;
        }
        // Zero or less makes no batch, so such a row stores at most the new product.
        if (row.qty > 0) {
            // A cost that is not above zero is passed on as absent, so the batch does not record a
            // purchase at ₦0.
            const std::optional<double> cost = row.costPrice > 0 ? std::optional<double>(row.costPrice) : std::nullopt;
            const std::optional<DateTime> expiry =
                row.expiryDate ? std::optional<DateTime>(DateTime::fromDate(*row.expiryDate)) : std::nullopt;
            stored.batch = productform::newBatch(itemId, row.qty, cost, std::nullopt, expiry, m_now);
        }
        planned << std::move(stored);
    }
    return planned;
}

// Counts only the first stored rows of the last plan, so an import that stopped early reports what
// was saved: with 10 planned and 4 stored, kinds 0 to 3 are tallied. A number beyond the plan is
// cut to its size, and rows with an error count towards nothing.
importrules::Outcome InventoryImporter::outcome(int stored) const
{
    importrules::Outcome outcome;
    for (qsizetype at = 0; at < std::min<qsizetype>(stored, m_kinds.size()); ++at) {
        switch (m_kinds.at(at)) {
        case Kind::nothing:
            break;
        case Kind::added:
            ++outcome.added;
            break;
        case Kind::restocked:
            ++outcome.restocked;
            break;
        case Kind::skippedSerialized:
            ++outcome.skippedSerialized;
            break;
        case Kind::skippedNegative:
            ++outcome.skippedNegative;
            break;
        }
    }
    return outcome;
}
