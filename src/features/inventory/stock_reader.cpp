#include "features/inventory/stock_reader.h"

#include <QCoro/QCoroTask>

#include "core/providers/shared_data.h"
#include "core/providers/stock_scope.h"
#include "core/storage/app_database.h"
#include "core/widgets/on_worker.h"
#include "shared/models/business.h"
#include "shared/models/location.h"


namespace {

// The tables whose writes change what the stock screens show.
const QStringList &stockTables()
{
    static const QStringList tables{QStringLiteral("inventory"), QStringLiteral("inventory_batches"),
                                    QStringLiteral("locations"), QStringLiteral("device_units")};
    return tables;
}

// The stock in scope the shared lists hold, when it is what the store has
// now: the items in scope and the batches, both loaded, neither waiting nor
// out of date, and no stock table written since the older of the two was
// read. Nothing is read here.
std::optional<std::pair<QList<InventoryItem>, QList<InventoryBatch>>> sharedStock(SharedData &data)
{
    auto &items = data.scopedInventoryProvider();
    auto &batches = data.allBatchesProvider();
    for (const SharedList *list : {static_cast<const SharedList *>(&items), static_cast<const SharedList *>(&batches)}) {
        if (!list->hasValue() || list->status() != LoadStatus::loaded || list->isStale() || list->arriving()
            || list->loadedAt() == 0)
            return std::nullopt;
    }
    const QStringList written = data.store().tablesChangedSince(std::min(items.loadedAt(), batches.loadedAt()));
    for (const QString &table : stockTables()) {
        if (written.contains(table))
            return std::nullopt;
    }
    return std::make_pair(items.current(), batches.current());
}

} // namespace

StockReader::StockReader(SharedData &data, QObject *parent) : QObject(parent), m_data(data)
{
    connect(&m_data, &SharedData::refreshed, this, &StockReader::reloadIfChanged);
    connect(&m_data, &SharedData::businessChanged, this, [this] {
        m_hasValue = false;
        reload();
    });
    connect(&m_data, &SharedData::effectiveLocationChanged, this, &StockReader::reload);
}

void StockReader::reloadIfChanged()
{
    if (!m_hasValue && reading())
        return; // the first read is on its way
    const QStringList written = m_data.store().tablesChangedSince(m_loadedAt);
    for (const QString &table : stockTables()) {
        if (written.contains(table)) {
            reload();
            return;
        }
    }
}

void StockReader::reload()
{
    m_loadedAt = m_data.store().changeCounter();
    const quint64 generation = ++m_generation;
    const auto &business = m_data.businessProvider();
    if (!business) {
        take(generation, {}, QString());
        return;
    }
    const std::optional<QString> location = m_data.effectiveLocationIdProvider();
    QSet<QString> warehouses;
    if (!location) {
        try {
            for (const Location &place : m_data.allLocationsProvider().value()) {
                if (place.isWarehouse())
                    warehouses.insert(place.id);
            }
        } catch (...) {
        }
    }
    // The shared lists' records are taken as they are (one copy for the
    // whole application); only the product list is made, on a worker.
    read(QPointer<StockReader>(this), generation, business->id, location, warehouses, sharedStock(m_data));
}

QCoro::Task<void> StockReader::read(QPointer<StockReader> self, quint64 generation, QString bizId,
                                    std::optional<QString> location, QSet<QString> warehouses,
                                    std::optional<std::pair<QList<InventoryItem>, QList<InventoryBatch>>> shared)
{
    StockView view;
    QString failure;
    try {
        std::function<StockView()> work;
        if (shared) {
            work = [scoped = std::move(*shared)]() mutable {
                StockView out;
                out.scoped = std::move(scoped.first);
                out.batches = std::move(scoped.second);
                out.overview = stockrules::overview(stockrules::stockData(out.scoped, out.batches));
                return out;
            };
        } else {
            // GCC 12: every value a co_await takes is a local first, never a
            // temporary of the expression (it would be destroyed twice).
            auto reading = self->m_data.store().getStockOffThread(bizId, location);
            auto lists = co_await reading;
            work = [lists = std::move(lists), location, warehouses]() mutable {
                StockView out;
                out.batches = stockscope::inScope(std::move(lists.second), location, warehouses);
                out.scoped = stockscope::scopedItems(std::move(lists.first), out.batches);
                out.overview = stockrules::overview(stockrules::stockData(out.scoped, out.batches));
                return out;
            };
        }
        auto working = onWorker(std::move(work));
        view = co_await working;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("the stock could not be read");
    }
    if (self)
        self->take(generation, std::move(view), failure);
}

void StockReader::take(quint64 generation, StockView view, const QString &failure)
{
    if (generation != m_generation)
        return; // a later read is on its way
    m_taken = generation;
    m_failure = failure;
    if (failure.isEmpty()) {
        m_view = std::move(view);
        m_hasValue = true;
    }
    emit changed();
}
