/*
 * Holds the product form rules as functions that keep no form state: typed texts go in, and
 * numbers, name lists, items, batches or question wording come out. Typed numbers pass through two
 * readers, wholeNumber for counts and optionalAmount for money, and the other number functions
 * build on these. newItem fills an item that holds no stock yet, while openingBatch decides
 * whether a first batch goes with it and leaves the filling to newBatch.
 */
#include "features/inventory/product_form_rules.h"
#include "shared/utils/number_text.h"

#include "shared/models/business.h"
#include "shared/models/inventory_item.h"
#include "shared/models/stock_field_config.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace productform {

namespace {

// Walks the items once: the set answers whether a value was seen, the list keeps the order of
// first sight. Values are compared as they stand, so "Shirt", "", "shirt", "Shirt" give "Shirt",
// "shirt". `of` picks the field, which is all that differs between the three suggestion functions.
template<typename Of>
QStringList distinctOf(const QList<InventoryItem> &items, Of of)
{
    QStringList out;
    QSet<QString> seen;
    for (const InventoryItem &item : items) {
        const QString &value = of(item);
        if (!value.isEmpty() && !seen.contains(value)) {
            seen.insert(value);
            out << value;
        }
    }
    return out;
}

} // namespace

QMap<QString, bool> fieldConfig(const std::optional<Business> &business)
{
    if (business)
        return resolveStockFieldConfig(*business);
    // Each key gets an explicit false, so a caller finds an entry for every form field key here
    // too, not an empty map.
    QMap<QString, bool> off;
    for (const QString &key : stockFormFieldKeys())
        off.insert(key, false);
    return off;
}

const QStringList &defaultUnits()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList units{QStringLiteral("Piece"), QStringLiteral("Pack"),  QStringLiteral("Carton"),
                                   QStringLiteral("Kg"),    QStringLiteral("Litre"), QStringLiteral("Dozen"),
                                   QStringLiteral("Bag"),   QStringLiteral("Box")};
    return units;
}

// Names are matched by a trimmed lower-case key, but go out in the spelling they came in. Fixed
// "Piece", "Pack" with custom "pack", "Roll" and current "roll" give "Piece", "Pack", "Roll": the
// order of the three sources decides whose spelling wins.
QStringList chipNames(const QStringList &fixed, const QStringList &custom, const QString &current)
{
    QStringList out;
    QSet<QString> seen;
    // "Pack" and "pack" are one name: the first spelling stays.
    const auto add = [&](const QString &name) {
        const QString key = name.trimmed().toLower();
        if (!seen.contains(key)) {
            seen.insert(key);
            out << name;
        }
    };
    for (const QString &name : fixed)
        add(name);
    for (const QString &name : custom)
        add(name);
    // Comes last, so the current value adds a chip only when neither list has it; a value missing
    // from both can still be shown as chosen.
    if (!current.isEmpty())
        add(current);
    return out;
}

QStringList typeSuggestions(const QList<InventoryItem> &items)
{
    return distinctOf(items, [](const InventoryItem &item) -> const QString & { return item.type; });
}

QStringList sizeSuggestions(const QList<InventoryItem> &items)
{
    return distinctOf(items, [](const InventoryItem &item) -> const QString & { return item.size; });
}

QStringList colorSuggestions(const QList<InventoryItem> &items)
{
    return distinctOf(items, [](const InventoryItem &item) -> const QString & { return item.color; });
}

// Parses in 64 bits first, so a number too big for int is held at the limit instead of failing:
// "3000000000" gives 2147483647. Text such as "12.5", or a number beyond 64 bits, does not parse
// and gives the fallback.
int wholeNumber(const QString &text, int fallback)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    return int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Blank and "0" both come out as 0 here; use optionalAmount where the two must stay apart, as for
// a batch's cost.
double amount(const QString &text)
{
    return optionalAmount(text).value_or(0);
}

std::optional<double> optionalAmount(const QString &text)
{
    bool ok = false;
    const double value = withoutGrouping(text).trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The fallback covers text that doesn't parse, the clamp covers numbers out of range: "" gives 1,
// "0" gives 1, "24" stays 24, "2000000" gives 999999.
int piecesPerCarton(const QString &text)
{
    return std::clamp(wholeNumber(text, 1), 1, 999999);
}

QString serialModeName(SerialMode mode)
{
    switch (mode) {
    case SerialMode::quick:
        return QStringLiteral("Quick");
    case SerialMode::full:
        return QStringLiteral("Full");
    case SerialMode::none:
        break;
    }
    return QStringLiteral("None");
}

// The inverse of serialModeName, matched with exact case: "quick" in lower case, like any unknown
// name, gives none. Change a name in both functions together.
SerialMode serialModeFrom(const QString &name)
{
    if (name == QStringLiteral("Quick"))
        return SerialMode::quick;
    if (name == QStringLiteral("Full"))
        return SerialMode::full;
    return SerialMode::none;
}

QString serialModeNote(SerialMode mode)
{
    switch (mode) {
    case SerialMode::quick:
        return QStringLiteral("Stocked by quantity, same as \"None\" — serial, model, and specs are captured once, "
                              "per unit, when it's actually sold.");
    case SerialMode::full:
        return QStringLiteral("Each unit entered individually now (serial, model, specs) — full lifecycle tracking "
                              "with Returns & Swaps.");
    case SerialMode::none:
        break;
    }
    return QStringLiteral("Plain quantity stock — no per-unit identity.");
}

// Free texts are trimmed, while category and unit are taken as they are. The opening quantity of
// the input is not read here; openingBatch takes that count as an argument of its own.
InventoryItem newItem(const NewProductInput &input, const QString &id, const QString &bizId, const DateTime &now)
{
    InventoryItem item;
    item.id = id;
    item.bizId = bizId;
    item.name = input.name.trimmed();
    item.category = input.category;
    item.unit = input.unit;
    item.brand = input.brand.trimmed();
    item.type = input.type.trimmed();
    item.size = input.size.trimmed();
    item.color = input.color.trimmed();
    item.barcode = input.barcode.trimmed();
    item.description = input.description.trimmed();
    item.piecesPerCarton = piecesPerCarton(input.piecesPerCarton);
    item.qty = 0;
    // A blank price is stored as 0, so the item itself no longer tells "not entered" from "free".
    item.costPrice = amount(input.costPrice);
    item.sellingPrice = amount(input.sellingPrice);
    item.wholesalePrice = amount(input.wholesalePrice);
    item.lowAlert = 5;
    // The mode becomes flags that exclude each other: full sets only isSerialized, quick sets only
    // captureSerialAtSale, none sets neither.
    item.isSerialized = input.serialMode == SerialMode::full;
    item.captureSerialAtSale = input.serialMode == SerialMode::quick;
    // The require switch counts only in quick mode, so a tick left over from before the mode was
    // changed has no effect.
    item.requireSerialAtSale = input.serialMode == SerialMode::quick && input.requireSerial;
    item.isRawMaterial = false;
    item.createdAt = now;
    item.updatedAt = now;
    return item;
}

std::optional<InventoryBatch> openingBatch(const QString &itemId, int qty, SerialMode mode, std::optional<double> cost,
                                           const std::optional<QString> &locationId,
                                           const std::optional<DateTime> &expiry, const DateTime &now)
{
    // In full mode units are entered one by one, so even a quantity of 12 gives no batch; in the
    // other modes 12 gives a batch of 12 and 0 gives none.
    if (mode == SerialMode::full || qty <= 0)
        return std::nullopt;
    return newBatch(itemId, qty, cost, locationId, expiry, now);
}

// Takes the quantity unchecked: openingBatch and the restock sheet turn away counts below 1 before
// they call it. Each call makes a new id, so calling twice with the same arguments gives two
// separate batches.
InventoryBatch newBatch(const QString &itemId, int qty, std::optional<double> cost,
                        const std::optional<QString> &locationId, const std::optional<DateTime> &expiry,
                        const DateTime &now)
{
    InventoryBatch batch;
    batch.id = generateId();
    batch.itemId = itemId;
    batch.locationId = locationId;
    batch.qty = qty;
    batch.expiryDate = expiry;
    batch.costPrice = cost;
    batch.createdAt = now;
    batch.updatedAt = now;
    return batch;
}

QString existsMessage(const InventoryItem &existing)
{
    return QStringLiteral("An item named \"") + existing.name + QStringLiteral("\" already exists (")
           + countedUnits(existing.qty, existing.unit)
           + QStringLiteral(" in stock). Add this stock to that item instead, or create a separate new item "
                            "anyway?");
}

QString unpricedTitle(const QString &verb, int count)
{
    return verb + (count == 1 ? QStringLiteral(" without a price?") : QStringLiteral(" without prices?"));
}

// Starts with a capital because it stands as a sentence of its own, also inside unpricedMessage,
// which asks for the wording of one product.
QString unpricedOutcome(int count)
{
    return (count == 1 ? QStringLiteral("It") : QStringLiteral("They"))
           + QStringLiteral(" would be made at ₦0 and sell for ₦0 until you set a price.");
}

QString unpricedConfirmText(const QString &verb)
{
    return verb + QStringLiteral(" at ₦0");
}

QString unpricedMessage(const QString &name)
{
    // The name is trimmed here because it may be the raw field text; newItem trims it the same
    // way, so the question shows the name that would be saved.
    return QLatin1Char('"') + name.trimmed() + QStringLiteral("\" has no selling price. ") + unpricedOutcome(1)
           + QStringLiteral(" Cancel to enter its price first.");
}

QString removeChipTitle(const QString &name)
{
    return QStringLiteral("Remove \"") + name + QStringLiteral("\"?");
}

QString removeChipMessage(const QString &kind, const QString &name)
{
    return QStringLiteral("This only removes ") + name + QStringLiteral(" from the ") + kind
           + QStringLiteral(" picker — any product already using it keeps showing \"") + name
           + QStringLiteral("\" unchanged.");
}

} // namespace productform
