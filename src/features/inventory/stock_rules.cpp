/*
 * Turns item, batch and service records into what the stock and service views show, without
 * touching a widget or the store. stockData() drops raw materials and groups batches by item;
 * overview() then walks the products once, giving each row its stock level and expiry while it
 * gathers counts, banners and chip options. isVisible(), statusText() and expiryMark() work on
 * those finished rows, so a changed filter needs no new overview. "All" stands for no filter and
 * leads the option lists, so a list longer than one entry holds something to pick. Row expiry is
 * as old as the overview that holds it.
 */
#include "features/inventory/stock_rules.h"
#include "shared/utils/number_text.h"

#include "features/inventory/catalogue_rules.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/utils/date_time.h"
#include "shared/utils/helpers.h"

#include <algorithm>

namespace stockrules {

namespace {

// The first factor is a qint64 so that the whole product is worked out in 64 bits: 86,400,000,000
// does not fit a 32-bit int.
constexpr qint64 kUsecsPerDay = qint64(24) * 60 * 60 * 1000 * 1000;

QString plural(int count, const QString &word)
{
    return QString::number(count) + QLatin1Char(' ') + word + (count == 1 ? QString() : QStringLiteral("s"));
}

// "All", then each distinct non-empty value in the order first seen.
template<typename Of>
QStringList optionsOf(const QList<ProductRow> &rows, Of of)
{
    // Sizes "M", "", "L", "M" give "All", "M", "L". The list is never empty, so callers test for
    // size() > 1 to learn whether there is a real choice.
    QStringList out{all};
    QSet<QString> seen;
    for (const ProductRow &row : rows) {
        const QString &value = of(*row.item);
        if (!value.isEmpty() && !seen.contains(value)) {
            seen.insert(value);
            out << value;
        }
    }
    return out;
}

} // namespace

// Fields left out here, such as size, colour or barcode, make two rows differ only through
// updatedAt, so a change to one of them must also move updatedAt to be noticed.
bool operator==(const ProductRow &a, const ProductRow &b)
{
    const InventoryItem &x = *a.item;
    const InventoryItem &y = *b.item;
    return a.level == b.level && a.expiry == b.expiry && a.soonestDays == b.soonestDays && x.qty == y.qty
           && x.name == y.name && x.unit == y.unit && x.sellingPrice == y.sellingPrice && x.costPrice == y.costPrice
           && x.updatedAt == y.updatedAt;
}

StockLevel stockLevel(const InventoryItem &item)
{
    // With an alert of 5, a quantity of 5 is low and 6 is in stock. With an alert of 0 nothing is
    // ever low, as the range from 1 to 0 is empty.
    if (item.qty == 0)
        return StockLevel::out;
    if (item.qty >= 1 && item.qty <= item.lowAlert)
        return StockLevel::low;
    return StockLevel::inStock;
}

std::optional<qint64> wholeDaysToExpiry(const InventoryBatch &batch)
{
    if (!batch.expiryDate)
        return std::nullopt;
    // At 18:00 on the 10th, a batch expiring on the 12th is 30 hours away and gives 1. One dated
    // the 10th is 18 hours past its midnight and gives 0, so 0 alone does not tell today from
    // tomorrow.
    const qint64 until = batch.expiryDate->startOfDay().toUsecsSinceEpoch() - nowLocal().toUsecsSinceEpoch();
    return until / kUsecsPerDay; // truncated toward zero
}

ExpiryStatus expiryStatus(const QList<InventoryBatch> &batches)
{
    // Only remembered, not returned at once, because a later batch may be expired and that
    // outranks expiring soon. An empty list ends as ok.
    bool soon = false;
    for (const InventoryBatch &batch : batches) {
        if (batch.isExpired())
            return ExpiryStatus::expired;
        soon = soon || batch.isExpiringSoon();
    }
    return soon ? ExpiryStatus::expiring : ExpiryStatus::ok;
}

// isVisible() compares these names with the chosen expiry filter, so the first two must stay the
// same strings that the filter chips carry.
QString expiryStatusName(ExpiryStatus status)
{
    switch (status) {
    case ExpiryStatus::expired:
        return expired;
    case ExpiryStatus::expiring:
        return expiring;
    case ExpiryStatus::ok:
        break;
    }
    return QStringLiteral("OK");
}

StockData stockData(const QList<InventoryItem> &scopedItems, const QList<InventoryBatch> &batches)
{
    StockData data;
    // Only the products are filtered here. The loop below takes every batch, so a raw material's
    // batch is grouped too, and its expiry date turns expiryData on.
    data.products = records::refsWhere(scopedItems, [](const InventoryItem &item) { return !item.isRawMaterial; });
    for (const InventoryBatch &batch : batches) {
        data.batchesByItem[batch.itemId] << batch;
        data.expiryData = data.expiryData || batch.expiryDate.has_value();
    }
    return data;
}

bool Overview::showsChipRow() const
{
    return categories.size() > 1 || showsFilterPill();
}

bool Overview::showsFilterPill() const
{
    return sizes.size() > 1 || colors.size() > 1 || expiryData;
}

Overview overview(const StockData &data)
{
    Overview o;
    o.expiryData = data.expiryData;
    o.rows.reserve(data.products.size());
    QStringList outNames, lowNames, expiredNames, expiringNames;
    // A named empty list lets the choice below bind a reference in both cases, so a product's
    // batches are not copied and the reference does not outlive what it points to.
    static const QList<InventoryBatch> none;
    for (const RecordRef<InventoryItem> &ref : data.products) {
        const InventoryItem &item = *ref;
        ProductRow row;
        row.item = ref;
        row.level = stockLevel(item);
        const auto found = data.batchesByItem.constFind(item.id);
        const QList<InventoryBatch> &batches = found == data.batchesByItem.constEnd() ? none : *found;
        row.expiry = expiryStatus(batches);
        // A product with an expired batch gets no soonestDays, even if other batches of it expire
        // soon, because its mark then reads "Expired" without a number.
        if (row.expiry == ExpiryStatus::expiring) {
            for (const InventoryBatch &batch : batches) {
                if (batch.isExpiringSoon()) {
                    // The dereference relies on isExpiringSoon() being true only for a batch with
                    // an expiry date, since wholeDaysToExpiry() returns nothing without one.
                    // Batches at 5 and 2 days leave 2.
                    const qint64 days = *wholeDaysToExpiry(batch);
                    row.soonestDays = row.soonestDays ? std::min(*row.soonestDays, days) : days;
                }
            }
        }
        // The counter goes up for every matching row but the name is kept for the first three: the
        // fourth finds 3, fails the test and still leaves the count at 4. The level must be tested
        // first, or rows of other levels would be counted.
        if (row.level == StockLevel::out && o.out++ < 3)
            outNames << item.name;
        if (row.level == StockLevel::low && o.low++ < 3)
            lowNames << item.name + QStringLiteral(" (") + QString::number(item.qty) + QLatin1Char(')');
        if (row.expiry == ExpiryStatus::expired && o.expired++ < 3)
            expiredNames << item.name;
        if (row.expiry == ExpiryStatus::expiring && o.expiring++ < 3)
            expiringNames << item.name;
        o.rows << std::move(row);
    }
    o.categories = catalogue::categoryOptions(data.products);
    o.sizes = optionsOf(o.rows, [](const InventoryItem &item) -> const QString & { return item.size; });
    o.colors = optionsOf(o.rows, [](const InventoryItem &item) -> const QString & { return item.color; });
    const QString comma = QStringLiteral(", ");
    // One banner covers stock, and products that are out win over low ones. The low count is still
    // kept in the overview when its names go unused.
    if (o.out > 0)
        o.stockBanner = Banner{QStringLiteral("🔴 Out of stock: ") + outNames.join(comma), true};
    else if (o.low > 0)
        o.stockBanner = Banner{QStringLiteral("⚠️ Running low: ") + lowNames.join(comma), false};
    if (o.expired > 0)
        o.expiryBanner = Banner{QStringLiteral("⏰ Expired: ") + expiredNames.join(comma), true};
    else if (o.expiring > 0)
        o.expiryBanner = Banner{QStringLiteral("⏳ Expiring soon: ") + expiringNames.join(comma), false};
    return o;
}

int Filters::active() const
{
    // Each comparison adds 1 when it holds: size "M" with expiry "Expired" gives 2. Search and
    // category are left out, and clear() leaves them alone too.
    return int(size != all) + int(color != all) + int(expiry != all);
}

void Filters::clear()
{
    size = all;
    color = all;
    expiry = all;
}

bool isVisible(const ProductRow &row, const Filters &filters)
{
    const InventoryItem &item = *row.item;
    // Every condition must hold, so filters narrow each other: size "M" and colour "Red" keep only
    // products that have both.
    return catalogue::inCategory(item, filters.category) && (filters.size == all || item.size == filters.size)
           && (filters.color == all || item.color == filters.color)
           && (filters.expiry == all || expiryStatusName(row.expiry) == filters.expiry)
           && catalogue::nameMatches(item.name, filters.search);
}

QString statusText(const ProductRow &row)
{
    const QString qty = countedUnits(row.item->qty, row.item->unit);
    switch (row.level) {
    case StockLevel::out:
        return QStringLiteral("🔴 Out of stock");
    case StockLevel::low:
        return QStringLiteral("⚠️ ") + qty + QStringLiteral(" — low");
    case StockLevel::inStock:
        break;
    }
    return qty + QStringLiteral(" in stock");
}

QString expiryMark(const ProductRow &row)
{
    if (row.expiry == ExpiryStatus::expired)
        return expired;
    // The number is tested as well as the status, so a row without one gives an empty mark instead
    // of reading an empty optional. A batch at 0 days reads "Expires in 0d".
    if (row.expiry == ExpiryStatus::expiring && row.soonestDays)
        return QStringLiteral("Expires in ") + QString::number(*row.soonestDays) + QLatin1Char('d');
    return {};
}

QString marginText(const InventoryItem &item)
{
    return QString::number(item.marginPercent()) + QStringLiteral("% margin");
}

// --- missing barcodes ---

QList<InventoryItem> missingBarcodes(const QList<InventoryItem> &products)
{
    QList<InventoryItem> out;
    for (const InventoryItem &item : products) {
        if (item.barcode.isEmpty())
            out << item;
    }
    return out;
}

QString generateQuestion(int count)
{
    return QString::number(count) + QStringLiteral(" product") + (count == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" don't have a barcode yet. Generate one for each, then print labels for them?");
}

QString generatedToast(int count)
{
    return QStringLiteral("Generated ") + plural(count, QStringLiteral("barcode")) + QLatin1Char('!');
}

QString printQuestion(int count)
{
    return QStringLiteral("Print ") + plural(count, QStringLiteral("barcode label"))
           + QStringLiteral(" for the products just generated.");
}

QList<QString> drawBarcodes(int count, QSet<QString> taken, const std::function<QString()> &draw)
{
    // The set was passed by value, so the caller's stays as it was. With A taken and the draws A,
    // B, B, C, two codes come out as B and C. The source must be able to give enough free codes,
    // or the inner loop does not end.
    QList<QString> codes;
    for (int i = 0; i < count; ++i) {
        QString code = draw();
        while (taken.contains(code))
            code = draw();
        taken.insert(code);
        codes << code;
    }
    return codes;
}

// --- services ---

QStringList serviceCategoryOptions(const QList<Service> &services)
{
    QStringList out{all};
    QSet<QString> seen;
    for (const Service &service : services) {
        if (!service.category.isEmpty() && !seen.contains(service.category)) {
            seen.insert(service.category);
            out << service.category;
        }
    }
    return out;
}

QList<Service> visibleServices(const QList<Service> &services, const QString &category, const QString &search)
{
    QList<Service> out;
    for (const Service &service : services) {
        if ((category == all || service.category == category) && catalogue::nameMatches(service.name, search))
            out << service;
    }
    return out;
}

// The form has no cost, colour or creation time, so these are carried over from the edited record;
// otherwise saving a new name would reset them.
Service serviceFrom(const ServiceInput &input, const std::optional<Service> &edited, const QString &bizId)
{
    Service s;
    s.id = edited ? edited->id : generateId();
    s.bizId = bizId;
    s.name = input.name.trimmed();
    s.emoji = input.emoji.trimmed();
    if (s.emoji.isEmpty())
        s.emoji = Service::defaultEmoji;
    s.category = input.category.trimmed();
    s.price = input.price;
    s.costPrice = edited ? edited->costPrice : 0;
    s.color = edited ? edited->color : Service::defaultColor;
    // A new service starts active whatever the input says; the input's flag counts only for an
    // edit.
    s.active = edited ? input.active : true;
    s.createdAt = edited ? edited->createdAt : nowLocal();
    return s;
}

QString serviceSavedToast(const QString &name, bool edited)
{
    return QLatin1Char('"') + name.trimmed() + QLatin1Char('"')
           + (edited ? QStringLiteral(" updated!") : QStringLiteral(" added!"));
}

// --- restock ---

std::optional<QString> defaultRestockLocationId(const std::optional<QString> &effective,
                                                const QList<Location> &activeLocations)
{
    if (!effective)
        return std::nullopt;
    for (const Location &location : activeLocations) {
        if (location.id == *effective)
            return location.isWarehouse() ? std::nullopt : effective;
    }
    // A location that is not in the active list is passed on unchanged, since nothing here shows
    // it to be a warehouse.
    return effective;
}

bool restockMatches(const InventoryItem &item, const QString &search)
{
    const QString q = search.trimmed().toLower();
    if (q.isEmpty())
        return true;
    return item.name.toLower().contains(q) || item.category.toLower().contains(q)
           || (!item.barcode.isEmpty() && item.barcode.contains(q));
}

QHash<QString, qint64> stockByItem(const QList<InventoryBatch> &batches)
{
    QHash<QString, qint64> out;
    // A missing key starts at 0, so batches of 4 and 6 for one item give 10. An item without
    // batches gets no entry, and a lookup must allow for that.
    for (const InventoryBatch &batch : batches)
        out[batch.itemId] += batch.qty;
    return out;
}

RestockEntry restockEntry(int typed, std::optional<double> cost, int piecesPerCarton, bool cartons)
{
    // Three cartons of 12 at 6000 a carton become 36 pieces at 500 each. Below 2 pieces per carton
    // the carton flag is ignored, which also keeps the division away from zero. No cost stays no
    // cost.
    if (piecesPerCarton >= 2 && cartons)
        return {typed * piecesPerCarton, cost ? std::optional<double>(*cost / piecesPerCarton) : std::nullopt};
    return {typed, cost};
}

QString restockToast(int qty, const QString &unit, const QString &itemName)
{
    return countedUnits(qty, unit) + QStringLiteral(" added to ") + itemName
           + QLatin1Char('!');
}

// --- stock table ---

QList<RecordRef<InventoryItem>> tableRows(const QList<InventoryItem> &scoped, const QString &search)
{
    QList<RecordRef<InventoryItem>> out = records::refsWhere(scoped, [&search](const InventoryItem &item) {
        return !item.isRawMaterial && catalogue::nameMatches(item.name, search);
    });
    // Names compare by character code, so "Zinc" comes before "apple". The stable sort keeps
    // products of the same name in list order, so they do not swap places between searches.
    std::stable_sort(out.begin(), out.end(), [](const RecordRef<InventoryItem> &a, const RecordRef<InventoryItem> &b) {
        return a->name < b->name;
    });
    return out;
}

QString tableSummary(const QList<InventoryItem> &rows)
{
    int out = 0;
    int low = 0;
    for (const InventoryItem &item : rows) {
        const StockLevel level = stockLevel(item);
        // The comparisons add as 0 or 1. Quantities 0, 2 and 9 with an alert of 5 give "3 products
        // · 1 out of stock · 1 low stock".
        out += level == StockLevel::out;
        low += level == StockLevel::low;
    }
    return tableSummary(int(rows.size()), out, low);
}

QString tableSummary(int products, int out, int low)
{
    return QString::number(products) + QStringLiteral(" product") + (products == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(" · ") + QString::number(out) + QStringLiteral(" out of stock · ") + QString::number(low)
           + QStringLiteral(" low stock");
}

} // namespace stockrules
