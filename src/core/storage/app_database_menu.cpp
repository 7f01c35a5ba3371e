#include "core/api/api_client.h"
#include "core/api/push_payloads.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/sql_query.h"
#include "core/storage/transaction.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/customer.h"
#include "shared/models/field_patch.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/json_read.h"

#include <QJsonArray>
#include <QJsonObject>
#include "core/storage/insufficient_material.h"
#include "core/storage/menu_item_save.h"
#include "core/storage/stock_internal.h"
#include "shared/models/menu.h"
#include "shared/models/production_batch.h"
#include "shared/utils/app_error.h"

#include <QHash>

#include <algorithm>
#include <vector>
#include <cmath>

namespace {

const QString kCombos = QStringLiteral("combos");
const QString kRecipes = QStringLiteral("dish_recipes");
const QString kDayLines = QStringLiteral("restaurant_day_lines");

// --- what the service is told (one place per kind of call) ---

void pushCombo(AppDatabase &db, const Combo &combo, background::PushOptions options = {})
{
    background::push(db, kCombos, combo.id, comboPushPayload(combo), &ApiClient::pushCombo, std::move(options));
}

void tellComboDeleted(AppDatabase &db, const QString &comboId, const std::optional<QString> &bizId)
{
    background::call(db, apicall::deleteCombo(comboId), bizId);
}

void pushRecipe(AppDatabase &db, const DishRecipe &recipe, background::PushOptions options = {})
{
    background::push(db, kRecipes, recipe.id, dishRecipePushPayload(recipe), &ApiClient::pushDishRecipe,
                     std::move(options));
}

void pushDayLine(AppDatabase &db, const DayLine &line)
{
    background::push(db, kDayLines, line.id, dayLinePushPayload(line), &ApiClient::pushDayLine);
}

// The close goes through the outbox, so it reaches the service even after a
// failed attempt or a restart; the service's reply is not needed here. It
// carries the figures worked out here from this computer's stock, which no
// other computer could work out again.
void tellDayLineClosed(AppDatabase &db, const DayLine &closed)
{
    const apicall::DayLineCloseFigures figures{closed.expectedQty.value_or(0), closed.soldQty.value_or(0),
                                               closed.wastageQty.value_or(0)};
    background::call(db,
                     apicall::closeDayLine(closed.id, closed.carriedOver, closed.closedQty.value_or(0), figures),
                     closed.bizId);
}

// Items in the order they first appear, with what one combo (or, for
// `wholeFor`, `n` combos) uses of each: a combo may name an item twice.
struct ItemNeed
{
    ComboComponent first; // names the item in a refusal
    double perCombo = 0;
    qint64 whole = 0;
};

QList<ItemNeed> needsByItem(const QList<ComboComponent> &components, int n)
{
    QList<ItemNeed> needs;
    QHash<QString, qsizetype> index;
    for (const ComboComponent &c : components) {
        if (c.qty <= 0)
            continue;
        auto it = index.find(c.itemId);
        if (it == index.end()) {
            it = index.insert(c.itemId, needs.size());
            needs.append({c, 0, 0});
        }
        needs[*it].perCombo += c.qty;
        needs[*it].whole += wholePiecesFor(c.qty * n);
    }
    return needs;
}

template <typename Record>
void sortByLowerName(QList<Record> &records, QString Record::*name)
{
    // Each name lowered once, not once per comparison.
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        keys.emplace_back((records.at(i).*name).toLower(), i);
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Record> sorted;
    sorted.reserve(records.size());
    for (const auto &key : keys)
        sorted << std::move(records[key.second]);
    records = std::move(sorted);
}

} // namespace

// --- combos ---

QList<Combo> AppDatabase::getCombos(const QString &bizId)
{
    QList<Combo> combos =
        sql::records<Combo>(rows(QStringLiteral("SELECT * FROM combos WHERE biz_id = ?"), {bizId}), {"components"});
    sortByLowerName(combos, &Combo::name);
    return combos;
}

void AppDatabase::upsertCombo(const Combo &combo)
{
    insertOrReplace(kCombos, combo.toJson());
    pushCombo(*this, combo);
}

Combo AppDatabase::saveComboDetails(const std::optional<Combo> &opened, const Combo &edited)
{
    Transaction tx(*this);
    const std::optional<Combo> stored = sql::firstRecord<Combo>(
        query(QStringLiteral("SELECT * FROM combos WHERE id = ? LIMIT 1"), {edited.id}), {"components"});
    Combo combo = formSave(stored, opened, edited, {"name", "price", "active", "components"});
    // Components: those the form added, removed or changed go over the list
    // as stored now; one another computer added meanwhile stays.
    if (stored && opened)
        combo.components = linesSavedOver(stored->components, opened->components, edited.components);
    // The service is told the fields the form changed; it keeps the rest,
    // which another computer may have changed meanwhile.
    std::optional<QStringList> changed;
    if (stored)
        changed = background::formPushKeys(*this, kCombos, combo.id, comboPushPayload(*stored), comboPushPayload(combo));
    insertOrReplace(kCombos, combo.toJson());
    pushCombo(*this, combo, {.formKeys = std::move(changed)});
    tx.commit();
    return combo;
}

void AppDatabase::deleteCombo(const QString &id)
{
    Transaction tx(*this);
    const QVariant bizId = scalar(QStringLiteral("SELECT biz_id FROM combos WHERE id = ? LIMIT 1"), {id});
    exec(QStringLiteral("DELETE FROM combos WHERE id = ?"), {id});
    tellComboDeleted(*this, id,
                     bizId.isValid() && !bizId.isNull() ? std::optional<QString>(bizId.toString()) : std::nullopt);
    tx.commit();
}

int AppDatabase::comboAvailableQty(const Combo &combo, const std::optional<QString> &locationId)
{
    constexpr qint64 unlimited = qint64(1) << 30;
    qint64 best = unlimited;
    for (const ItemNeed &need : needsByItem(combo.components, 1)) {
        const int available = availableQtyAtLocation(need.first.itemId, locationId);
        best = std::min(best, qint64(std::floor(available / need.perCombo + 1e-9)));
    }
    return best == unlimited ? 0 : int(best);
}

void AppDatabase::sellComboItem(const Combo &combo, int qty, const std::optional<QString> &locationId,
                                const QString &note)
{
    Transaction tx(*this);
    for (const ItemNeed &need : needsByItem(combo.components, qty)) {
        const int available = availableQtyAtLocation(need.first.itemId, locationId);
        if (available < need.whole)
            throw InsufficientMaterialException(need.first.name, need.whole, available);
    }
    for (const ComboComponent &component : combo.components) {
        const qint64 need = wholePiecesFor(component.qty * qty);
        if (need <= 0)
            continue;
        const int taken = deductFefo(component.itemId, int(need), QStringLiteral("sold"), note, locationId);
        if (taken < need)
            throw InsufficientMaterialException(component.name, need, taken);
    }
    tx.commit();
}

// --- dish recipes ---

QList<DishRecipe> AppDatabase::getDishRecipes(const QString &bizId)
{
    QList<DishRecipe> recipes =
        sql::records<DishRecipe>(rows(QStringLiteral("SELECT * FROM dish_recipes WHERE biz_id = ?"), {bizId}), {"lines"});
    sortByLowerName(recipes, &DishRecipe::finishedItemName);
    return recipes;
}

std::optional<DishRecipe> AppDatabase::getDishRecipeForItem(const QString &finishedItemId)
{
    return sql::firstRecord<DishRecipe>(
        query(QStringLiteral("SELECT * FROM dish_recipes WHERE finished_item_id = ? LIMIT 1"), {finishedItemId}),
        {"lines"});
}

void AppDatabase::upsertDishRecipe(const DishRecipe &recipe)
{
    insertOrReplace(kRecipes, recipe.toJson());
    pushRecipe(*this, recipe);
}

namespace menustore {

void saveMenuItem(AppDatabase &db, const std::optional<InventoryItem> &opened, const InventoryItem &item,
                  const std::optional<DishRecipe> &openedRecipe, const std::optional<DishRecipe> &recipe,
                  const std::optional<StockFigure> &stock, const std::optional<Cooking> &cook)
{
    Transaction tx(db);
    // The form writes the fields it changed over the stored item: the
    // stored quantity stays what the item's batches hold, so a save that
    // leaves the stock alone never shows the dish as sold out, and the cost
    // (which the batches set), a price changed on another computer and the
    // rest stay as they are now, whatever the copy the form opened with held.
    const std::optional<InventoryItem> stored = db.getInventoryItemById(item.id);
    InventoryItem kept = formSave(stored, opened, item,
                                  {"name", "category", "pieces_per_carton", "unit", "selling_price",
                                   "wholesale_price", "updated_at"});
    kept.qty = stored ? db.availableQtyAtLocation(item.id, std::nullopt) : 0;
    std::optional<QStringList> changed;
    if (stored)
        changed = background::formPushKeys(db, QStringLiteral("inventory"), item.id, inventoryItemPushPayload(*stored),
                                           inventoryItemPushPayload(kept));
    db.upsertInventoryItem(kept);
    // The service is told the fields the form changed and keeps the rest:
    // this push replaces the whole one just registered in this transaction.
    if (changed)
        background::push(db, QStringLiteral("inventory"), item.id, inventoryItemPushPayload(kept),
                         &ApiClient::pushInventoryItem, {.formKeys = std::move(changed)});
    if (recipe) {
        std::optional<DishRecipe> storedRecipe = db.getDishRecipeForItem(recipe->finishedItemId);
        if (storedRecipe && storedRecipe->id != recipe->id)
            storedRecipe.reset();
        DishRecipe saved = formSave(storedRecipe, openedRecipe, *recipe, {"finished_item_name", "lines", "updated_at"});
        // The ingredients the form added, removed or changed go over the
        // list as stored now: one another computer added meanwhile stays.
        // The service takes the list whole: it is sent as merged here.
        std::optional<QStringList> changed;
        if (storedRecipe) {
            if (openedRecipe)
                saved.lines = linesSavedOver(storedRecipe->lines, openedRecipe->lines, recipe->lines);
            changed = background::formPushKeys(db, kRecipes, saved.id, dishRecipePushPayload(*storedRecipe),
                                               dishRecipePushPayload(saved));
        }
        db.upsertDishRecipe(saved);
        if (changed)
            pushRecipe(db, saved, {.formKeys = std::move(changed)});
    }
    if (stock)
        db.setItemQty(item.id, stock->qty, stock->costPrice, stock->batchNo, stock->batchDate);
    if (cook && cook->portions > 0)
        db.produceBatch(kept, cook->locationId, cook->materials, cook->note, cook->staffId, cook->otherCost,
                        cook->staffName, cook->portions);
    tx.commit();
}

} // namespace menustore

// --- restaurant day lines ---

QList<DayLine> AppDatabase::getDayLines(const QString &bizId, const QString &businessDate)
{
    return sql::records<DayLine>(
        query(QStringLiteral("SELECT * FROM restaurant_day_lines WHERE biz_id = ? AND business_date = ? AND status = ? "
                              "ORDER BY item_name ASC"),
               {bizId, businessDate, DayLine::statusOpen}));
}

void AppDatabase::openDayLine(const DayLine &line)
{
    insertOrReplace(kDayLines, line.toJson());
    pushDayLine(*this, line);
}

DayLine AppDatabase::closeDayLine(const DayLine &line, bool carriedOver, qint64 counted,
                                  const std::optional<QString> &locationId)
{
    Transaction tx(*this);
    const auto stored =
        selectOne(QStringLiteral("SELECT status, synced FROM restaurant_day_lines WHERE id = ? LIMIT 1"), {line.id});
    if (stored && stored->value(QStringLiteral("status")).toString() == DayLine::statusClosed)
        throw AppError(QStringLiteral("This line has already been closed."));

    const QVariant left = scalar(QStringLiteral("SELECT qty FROM inventory WHERE id = ? LIMIT 1"), {line.itemId});
    const qint64 expected = left.isNull() ? 0 : left.toLongLong();
    // Sold is what the day's sales took, not the opening less the stock
    // now: portions cooked or restocked during the day are no sales.
    const DayLine closed = line.closedWith(carriedOver, counted, expected, daySalesOf(line, locationId).qty);
    // The close reaches the service through the outbox, so the row keeps
    // the mark it had: a line the service holds stays synced.
    QJsonObject row = closed.toJson();
    row.insert(QStringLiteral("synced"), stored ? stored->value(QStringLiteral("synced")).toInt() : 0);
    insertOrReplace(kDayLines, row);
    setItemQty(line.itemId, carriedOver ? int(counted) : 0);
    tellDayLineClosed(*this, closed);
    tx.commit();
    return closed;
}
