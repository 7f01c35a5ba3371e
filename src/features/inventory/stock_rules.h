#pragma once

// The rules of the stock screen, its services view, the restock sheet and
// the stock table, without their pixels: stock and expiry status, the
// banners, chips, filters and counts of the product list, the cards' texts,
// the missing-barcode fill, the service form's record, the restock entry
// and the table's rows. Statuses that depend on time read the store's
// clock (nowLocal), so tests fix it.

#include "shared/models/inventory_item.h"
#include "shared/utils/record_ref.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct Location;
struct Service;
class DateTime;

namespace stockrules {

inline const QString all = QStringLiteral("All");
inline const QString expiring = QStringLiteral("Expiring");
inline const QString expired = QStringLiteral("Expired");

enum class StockLevel { inStock, low, out };
enum class ExpiryStatus { ok, expiring, expired };

// Out at exactly 0, low from 1 up to the low-stock alert, else in stock
// (a negative quantity too).
StockLevel stockLevel(const InventoryItem &item);
// Whole days from now to 00:00 of the batch's expiry day, truncated toward
// zero; nothing without an expiry date.
std::optional<qint64> wholeDaysToExpiry(const InventoryBatch &batch);
// "Expired" when any batch is expired, else "Expiring" when any expires
// within 0 to 7 whole days, else "OK".
ExpiryStatus expiryStatus(const QList<InventoryBatch> &batches);
QString expiryStatusName(ExpiryStatus status);

// What the product list is worked out from: the in-scope items that are not
// raw materials (list order; the items' own records, not copies), the
// in-scope batches by item, and whether any in-scope batch has an expiry
// date.
struct StockData
{
    QList<RecordRef<InventoryItem>> products;
    QHash<QString, QList<InventoryBatch>> batchesByItem;
    bool expiryData = false;
};
StockData stockData(const QList<InventoryItem> &scopedItems, const QList<InventoryBatch> &batches);

// One product with what its card and the filters need. The item is the
// record of the list the overview was made from (never null), not a copy.
struct ProductRow
{
    RecordRef<InventoryItem> item;
    StockLevel level = StockLevel::inStock;
    ExpiryStatus expiry = ExpiryStatus::ok;
    // The fewest whole days among its batches that expire soon.
    std::optional<qint64> soonestDays;

    // The same card: what a card shows and the item's update time.
    friend bool operator==(const ProductRow &a, const ProductRow &b);
};

struct Banner
{
    QString text;
    bool critical = false;
};

// The product list with its options and counts, over all products.
struct Overview
{
    QList<ProductRow> rows;
    QStringList categories; // "All" first
    QStringList sizes;      // "All" first, non-empty values
    QStringList colors;     // "All" first, non-empty values
    bool expiryData = false;
    int out = 0;
    int low = 0;
    int expired = 0;
    int expiring = 0;
    std::optional<Banner> stockBanner;
    std::optional<Banner> expiryBanner;

    // The chip row shows; its filter pill shows.
    bool showsChipRow() const;
    bool showsFilterPill() const;
};
Overview overview(const StockData &data);

struct Filters
{
    QString search;
    QString category = all;
    QString size = all;
    QString color = all;
    QString expiry = all; // "All", "Expiring" or "Expired"

    // Size, colour and expiry filters that are not "All".
    int active() const;
    // "Clear all": size, colour and expiry back to "All".
    void clear();
};
bool isVisible(const ProductRow &row, const Filters &filters);

// The card's status line ("🔴 Out of stock", "⚠️ 3 Piece(s) — low",
// "12 Piece(s) in stock") and its expiry mark ("Expired", "Expires in 3d"
// or empty).
QString statusText(const ProductRow &row);
QString expiryMark(const ProductRow &row);
QString marginText(const InventoryItem &item);

// --- missing barcodes ---

QList<InventoryItem> missingBarcodes(const QList<InventoryItem> &products);
QString generateQuestion(int count);
QString generatedToast(int count);
QString printQuestion(int count);
// A new code for each item in order, drawn until it is not taken; each code
// joins the taken set.
QList<QString> drawBarcodes(int count, QSet<QString> taken, const std::function<QString()> &draw);

// --- services ---

// "All", then each distinct non-empty category in the order first seen.
QStringList serviceCategoryOptions(const QList<Service> &services);
QList<Service> visibleServices(const QList<Service> &services, const QString &category, const QString &search);

// What the service form holds when saved.
struct ServiceInput
{
    QString name;
    QString emoji;
    QString category;
    double price = 0;
    bool active = true;
};
// The record the form saves: the edited service's id, colour, cost and
// creation time kept, else a new id, "#1E1B4B", 0 and now.
Service serviceFrom(const ServiceInput &input, const std::optional<Service> &edited, const QString &bizId);
// "\"Haircut\" added!" or "\"Haircut\" updated!".
QString serviceSavedToast(const QString &name, bool edited);

// --- restock ---

// The stock location of new stock: the effective location, unless it is an
// active warehouse (then none: the store books it at the default location).
std::optional<QString> defaultRestockLocationId(const std::optional<QString> &effective,
                                                const QList<Location> &activeLocations);
// The picker keeps the item: the name or category holds the lowered,
// trimmed search, or a non-empty barcode does.
bool restockMatches(const InventoryItem &item, const QString &search);
// Figures in stock by item id, from the in-scope batches.
QHash<QString, qint64> stockByItem(const QList<InventoryBatch> &batches);
// The batch's quantity in pieces and its cost per piece: cartons of
// `piecesPerCarton` (2 or more) when `cartons`, else pieces as typed.
struct RestockEntry
{
    int qty = 0;
    std::optional<double> cost;
};
RestockEntry restockEntry(int typed, std::optional<double> cost, int piecesPerCarton, bool cartons);
QString restockToast(int qty, const QString &unit, const QString &itemName);

// --- stock table ---

// The in-scope items that are not raw materials and whose name holds the
// search (ignoring case), by name in plain character order: the records of
// `scoped` themselves, by pointer (not copies).
QList<RecordRef<InventoryItem>> tableRows(const QList<InventoryItem> &scoped, const QString &search);
// "<n> product<s> · <o> out of stock · <l> low stock".
QString tableSummary(const QList<InventoryItem> &rows);
// The same from the counts (n products, o of them out, l low).
QString tableSummary(int products, int out, int low);

} // namespace stockrules
