#include "core/providers/shared_data.h"

#include "core/providers/stock_scope.h"
#include "core/providers/service_list.h"

#include "core/api/api_client.h"
#include "core/providers/app_state.h"
#include "core/providers/cart.h"
#include "core/storage/app_database.h"
#include "core/storage/device_settings.h"
#include "core/storage/list_reads.h"
#include "core/storage/sync_state.h"
#include "shared/models/app_notification.h"
#include "shared/models/app_user.h"
#include "shared/models/audit_log_entry.h"
#include "shared/models/business.h"
#include "shared/models/customer.h"
#include "shared/models/device_unit.h"
#include "shared/models/employee.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/location.h"
#include "shared/models/menu.h"
#include "shared/models/payslip.h"
#include "shared/models/pos_transaction.h"
#include "shared/models/production_batch.h"
#include "shared/models/sale.h"
#include "shared/models/server_records.h"
#include "shared/models/student.h"
#include "shared/models/waybill.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <array>
#include <initializer_list>
#include <map>
#include <type_traits>

namespace {

Q_LOGGING_CATEGORY(lcSharedData, "tovra.shareddata")

SharedData *g_instance = nullptr;

// The tables behind the application state's load (mode choice, session,
// business, the signed-in user and the position its permissions may come
// from).
const QStringList &stateTables()
{
    static const QStringList tables{QStringLiteral("app_meta"), QStringLiteral("session"),
                                    QStringLiteral("business"), QStringLiteral("users"),
                                    QStringLiteral("positions")};
    return tables;
}

QStringList unite(std::initializer_list<const SharedList *> inputs)
{
    QStringList tables;
    for (const SharedList *input : inputs) {
        for (const QString &table : input->tables()) {
            if (!tables.contains(table))
                tables.append(table);
        }
    }
    return tables;
}

// A list read from the service: each object of the answer read with
// T::fromJson. Without `applies` the list is empty and nothing is asked.
template<typename T>
std::unique_ptr<SharedList> serverList(QString name, std::function<bool()> applies,
                                       std::function<QCoro::Task<QList<QJsonObject>>()> fetch)
{
    return std::make_unique<ServiceList<QList<T>>>(std::move(name), std::move(applies), recordsOf<T>(std::move(fetch)));
}

} // namespace

// The lists made so far; each is made on its first use.
struct SharedData::Lists
{
    // In the order refreshAll() goes through them; the agent options of the
    // refreshed kinds come after posDaySessions.
    enum Slot {
        users,
        inventory,
        allBatches,
        scopedInventory,
        services,
        sales,
        deviceReturns,
        productReturns,
        posTransactions,
        posSettings,
        openPosDaySession,
        posDaySessions,
        proformaInvoices,
        debtors,
        customers,
        locations,
        allLocations,
        positions,
        students,
        employees,
        payslips,
        suppliers,
        income,
        expenses,
        allExpenses,
        expenseHeads,
        inventoryCategories,
        auditLog,
        waybills,
        notifications,
        productionBatches,
        combos,
        dishRecipes,
        openTabs,
        allMenuBatches,
        // Made from others: they follow their inputs.
        finishedProducts,
        rawMaterials,
        unreadNotifCount,
        // Left alone by refreshAll().
        invoices,
        inventoryUnits,
        count
    };
    std::array<std::unique_ptr<SharedList>, count> made;
    std::map<QString, std::unique_ptr<SharedList>> posOptions;
    std::map<QString, std::unique_ptr<SharedList>> menuBatches;
    // The areas' own lists, by key (areaList).
    std::map<QString, std::unique_ptr<SharedList>> areaLists;
    // The lists made from others, by the list each follows (followRows).
    std::multimap<const SharedList *, SharedList *> followers;
};

namespace {

const QStringList &refreshedOptionKinds()
{
    static const QStringList kinds{QStringLiteral("network"), QStringLiteral("biller")};
    return kinds;
}

// The rows of the location (all rows without one), in their order.
template<typename T>
QList<T> inLocation(QList<T> rows, const std::optional<QString> &locationId)
{
    if (!locationId)
        return rows;
    rows.removeIf([&locationId](const T &row) { return row.locationId != locationId; });
    return rows;
}

template<typename T>
QList<T> sortedByName(QList<T> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const T &a, const T &b) { return a.name < b.name; });
    return rows;
}

// More rows written than this since a list's last load: it reads whole.
constexpr qsizetype kMostRowsPatched = 256;

// A list read ahead on a worker is read there again, up to this many times
// in all, while more of its rows were written during each read than it
// would put in place by itself on arrival (an import going on); then the
// value is taken as it is.
constexpr int kMostReadsAhead = 16;

// The tables whose rows the stock read ahead holds: the items and their
// batches (a write of the locations makes the batches read whole anyway).
const QStringList &stockTables()
{
    static const QStringList tables{QStringLiteral("inventory"), QStringLiteral("inventory_batches")};
    return tables;
}

// Whether a value of `tables` read on a worker, `reads` times so far, from
// the store's change counter `readAt`, is better read there again than
// taken: more of their rows written since than a list puts in place by
// itself, so that taking it would read the whole list on this thread.
bool readAgainAhead(AppDatabase &store, const QStringList &tables, quint64 readAt, int reads)
{
    // A worker would not see the rows of a transaction still open here.
    if (reads >= kMostReadsAhead || store.inTransaction())
        return false;
    try {
        qsizetype written = 0;
        for (const QString &table : tables) {
            if (store.tableGeneration(table) <= readAt)
                continue;
            const std::optional<QStringList> ids = store.rowsWrittenSince(table, readAt);
            if (!ids)
                return true;
            written += ids->size();
        }
        return written > kMostRowsPatched;
    } catch (const std::exception &) {
        return false; // taken as it is: the list's own load reports what failed
    }
}

// A list of records keyed by id that, after writes of rows only
// (SharedList::invalidateRows), puts the rows written since its last load
// in place instead of reading whole. `patch` changes the held rows and
// names the ids it touched (for the lists made from this one); it returns
// false when it cannot tell, and the list reads whole. A patch that
// touched nothing leaves the list as it was, without changed().
template<typename T>
class RowPatchedList final : public ComputedList<QList<T>>
{
public:
    using Patch = std::function<bool(QList<T> &rows, quint64 since, QSet<QString> &touched)>;

    RowPatchedList(QString name, QStringList tables, std::function<QList<T>()> compute,
                   std::function<quint64()> counter, Patch patch)
        : ComputedList<QList<T>>(std::move(name), std::move(tables), std::move(compute), counter),
          m_counter(std::move(counter)), m_patch(std::move(patch))
    {
    }

    // The ids the last load touched when it patched; nothing when it read
    // whole (or failed).
    const std::optional<QSet<QString>> &lastTouched() const { return m_lastTouched; }

    // Ids touched in the lists this one is made from, gathered until its
    // next load; an input read whole meanwhile makes it read whole.
    QSet<QString> &pendingInputs() { return m_pendingInputs; }
    void inputReadWhole() { m_inputReadWhole = true; }
    void setPatch(Patch patch) { m_patch = std::move(patch); }

protected:
    void onArrival() override
    {
        // A whole value came: the lists made from this one read whole.
        m_lastTouched.reset();
        m_pendingInputs.clear();
        m_inputReadWhole = false;
    }

    void startLoad(quint64 generation) override
    {
        m_lastTouched.reset();
        if (this->mayPatch()) {
            QSet<QString> touched;
            bool patched = false;
            try {
                patched = m_patch && m_patch(this->held(), this->loadedAt(), touched);
            } catch (...) {
                patched = false; // read whole below, which reports the failure
            }
            if (patched && !m_inputReadWhole) {
                m_pendingInputs.clear();
                const quint64 counter = m_counter();
                m_inputReadWhole = false;
                if (touched.isEmpty()) {
                    this->finishUnchanged(generation, counter);
                } else {
                    m_lastTouched = std::move(touched);
                    this->finish(generation, counter);
                }
                return;
            }
        }
        m_pendingInputs.clear();
        m_inputReadWhole = false;
        ComputedList<QList<T>>::startLoad(generation);
    }

private:
    std::function<quint64()> m_counter;
    Patch m_patch;
    std::optional<QSet<QString>> m_lastTouched;
    QSet<QString> m_pendingInputs;
    bool m_inputReadWhole = false;
};

// The lists made from each list, by the list they follow.
using Followers = std::multimap<const SharedList *, SharedList *>;

// Lets `list` follow `input`: a patch of the input passes its touched ids
// on and marks only rows out of date, anything else marks the whole list.
// While both wait for the input's value read elsewhere, the input's news
// that it waits changes nothing: the list hears when the value comes, or
// when it does not.
template<typename T, typename U>
void followRows(RowPatchedList<T> &list, AsyncList<QList<U>> &input, Followers &followers)
{
    followers.emplace(&input, &list);
    auto *patched = dynamic_cast<RowPatchedList<U> *>(&input);
    QObject::connect(&input, &SharedValue::changed, &list, [&list, &input, patched] {
        if (input.arriving() && list.arriving())
            return;
        if (patched && input.status() == LoadStatus::loaded && patched->lastTouched()) {
            list.pendingInputs().unite(*patched->lastTouched());
            list.invalidateRows();
        } else {
            list.inputReadWhole();
            list.invalidate();
        }
    });
}

// The ids a patch looks for while it goes through a long list: a few are
// compared one by one, which costs less than hashing every row's id. Each
// comparison starts with one word made of the id's length and its first
// characters, so a row whose id differs there (nearly every row: ids are
// random) costs no string comparison.
class IdFilter
{
public:
    template<typename Ids>
    explicit IdFilter(const Ids &ids)
    {
        if (ids.size() <= kFew) {
            for (const QString &id : ids) {
                m_few.append(id);
                m_keys.append(keyOf(id));
            }
        } else {
            m_many = QSet<QString>(ids.begin(), ids.end());
        }
        m_size = ids.size();
    }
    bool contains(const QString &id) const
    {
        if (m_size > kFew)
            return m_many.contains(id);
        const quint64 key = keyOf(id);
        for (qsizetype i = 0; i < m_keys.size(); ++i) {
            if (m_keys[i] == key && m_few.at(i) == id)
                return true;
        }
        return false;
    }
    qsizetype size() const { return m_size; }

private:
    static constexpr qsizetype kFew = 16;
    // The length (its low 16 bits) and the first three UTF-16 units.
    static quint64 keyOf(const QString &id)
    {
        quint64 key = quint64(id.size()) & 0xffff;
        const qsizetype n = std::min<qsizetype>(id.size(), 3);
        const QChar *chars = id.constData();
        for (qsizetype i = 0; i < n; ++i)
            key |= quint64(chars[i].unicode()) << (16 * (i + 1));
        return key;
    }
    QVarLengthArray<QString, kFew> m_few;
    QVarLengthArray<quint64, kFew> m_keys;
    QSet<QString> m_many;
    qsizetype m_size = 0;
};

// SQLite's order of text (BINARY: the UTF-8 bytes), which differs from
// QString's only for characters beyond U+FFFF.
int compareAsStored(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    const int common = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
    return common ? common : int(x.size() - y.size());
}

// Puts `fresh` into `rows` at their places in the order `compare` gives
// (-1, 0, 1), each after the rows at the places `dropAt` (ascending) leave,
// and calls `changed(old, now)` for each row that came (old null), went
// (now null) or differs. False when a row compares equal to another: its
// place in a read of the whole list is not known.
template<typename T, typename Compare, typename Changed>
bool placeRowsAt(QList<T> &rows, const QList<qsizetype> &dropAt, const QList<T> &fresh, Compare compare,
                 Changed changed)
{
    // A row read again whose place cannot have moved (the same key, strictly
    // between its neighbours) is replaced where it is; the list then moves
    // nothing, which is the usual case (a quantity, a balance).
    QHash<QString, qsizetype> dropped;
    for (const qsizetype i : dropAt)
        dropped.insert(rows.at(i).id, i);
    QList<T> moving;
    QSet<qsizetype> gone;
    for (const T &row : fresh) {
        const auto it = dropped.constFind(row.id);
        if (it == dropped.cend()) {
            changed(static_cast<const T *>(nullptr), &row);
            moving.append(row);
            continue;
        }
        const qsizetype i = it.value();
        dropped.erase(it);
        if (rows.at(i).toJson() != row.toJson())
            changed(&rows.at(i), &row);
        if (compare(rows.at(i), row) == 0 && (i == 0 || compare(rows.at(i - 1), row) < 0)
            && (i + 1 == rows.size() || compare(row, rows.at(i + 1)) < 0)) {
            rows[i] = row;
            continue;
        }
        gone.insert(i);
        moving.append(row);
    }
    for (const qsizetype i : std::as_const(dropped)) {
        changed(&rows.at(i), static_cast<const T *>(nullptr));
        gone.insert(i);
    }
    if (!gone.isEmpty()) {
        qsizetype index = 0;
        rows.removeIf([&gone, &index](const T &) { return gone.contains(index++); });
    }
    for (const T &row : moving) {
        const auto at = std::lower_bound(rows.begin(), rows.end(), row,
                                         [&compare](const T &a, const T &b) { return compare(a, b) < 0; });
        if (at != rows.end() && compare(*at, row) == 0)
            return false;
        rows.insert(at, row);
    }
    return true;
}

// The same, the rows that `drop` keeps leaving.
template<typename T, typename Drop, typename Compare, typename Changed>
bool placeRows(QList<T> &rows, Drop drop, const QList<T> &fresh, Compare compare, Changed changed)
{
    QList<qsizetype> dropAt;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (drop(rows.at(i)))
            dropAt.append(i);
    }
    return placeRowsAt(rows, dropAt, fresh, compare, changed);
}

// The places [first, last) of the rows of item `itemId` in a list ordered by
// item as stored (the batches).
template<typename T>
std::pair<qsizetype, qsizetype> itemRange(const QList<T> &rows, const QString &itemId)
{
    const auto before = [&itemId](const T &row) { return compareAsStored(row.itemId, itemId) < 0; };
    const auto first = std::partition_point(rows.begin(), rows.end(), before);
    auto last = first;
    while (last != rows.end() && last->itemId == itemId)
        ++last;
    return {first - rows.begin(), last - rows.begin()};
}

// `touched` gathers the ids of the rows that came, went or differ.
template<typename T>
auto touchedIds(QSet<QString> &touched)
{
    return [&touched](const T *old, const T *now) { touched.insert(now ? now->id : old->id); };
}

template<typename T>
int compareNames(const T &a, const T &b)
{
    return compareAsStored(a.name, b.name);
}

// The rows of a list ordered by name read again by id: the written ones
// leave, those still in the list come back at their places.
template<typename T, typename Read>
bool patchByName(QList<T> &rows, const std::optional<QStringList> &written, QSet<QString> &touched, Read read)
{
    if (!written || written->size() > kMostRowsPatched)
        return false;
    if (written->isEmpty())
        return true;
    const QList<T> fresh = read(*written);
    const IdFilter ids(*written);
    // Only rows that came, went or differ count as touched: a write rolled
    // back, or of a row this list leaves out, changes nothing here.
    return placeRows(rows, [&ids](const T &row) { return ids.contains(row.id); }, fresh, compareNames<T>,
                     touchedIds<T>(touched));
}

} // namespace

SharedData::SharedData(AppDatabase &store, ApiClient &api, QObject *parent)
    : QObject(parent), m_store(store), m_api(api), m_business(std::make_unique<std::optional<Business>>()),
      m_user(std::make_unique<std::optional<AppUser>>()), m_lists(std::make_unique<Lists>())
{
    connect(&m_activeLocation, &SharedValue::changed, this, &SharedData::applyScope);
    // A run of the outbox that had calls refused undid them here and read
    // the stock they touched from the service, with no pull after it: the
    // lists show that at once, never the undo on this computer's older copy.
    const std::shared_ptr<SyncState> sync = m_store.syncState();
    connect(&sync->runner, &Notifier::finished, this, [this, weak = std::weak_ptr<SyncState>(sync)] {
        const std::shared_ptr<SyncState> state = weak.lock();
        if (state && !state->lastRunRefused.isEmpty())
            refreshChanged();
    });
}

SharedData::~SharedData()
{
    if (g_instance == this)
        g_instance = nullptr;
}

CartNotifier &SharedData::cartProvider()
{
    if (!m_cart)
        m_cart = new CartNotifier(this);
    return *m_cart;
}

SharedData &SharedData::instance()
{
    if (g_instance)
        return *g_instance;
    // Made once and kept for the whole run, like the store and the client.
    static SharedData *fallback = [] {
        auto *data = new SharedData(AppDatabase::instance(), ApiClient::instance());
        data->setAppState(&AppStateNotifier::instance());
        return data;
    }();
    return *fallback;
}

void SharedData::setInstance(SharedData *data)
{
    g_instance = data;
}

void SharedData::setAppState(AppStateNotifier *state)
{
    if (m_appState)
        disconnect(m_appState.data(), nullptr, this, nullptr);
    m_appState = state;
    if (m_appState) {
        connect(m_appState.data(), &AppStateNotifier::changed, this, &SharedData::onStateChanged);
        m_stateLoadedAt = m_store.changeCounter();
    }
    onStateChanged();
}

AppStateNotifier *SharedData::appStateProvider() const
{
    return m_appState;
}

const std::optional<Business> &SharedData::businessProvider() const
{
    return *m_business;
}

const std::optional<AppUser> &SharedData::currentUserProvider() const
{
    return *m_user;
}

std::optional<QString> SharedData::effectiveLocationIdProvider() const
{
    return m_effectiveLocation;
}

std::optional<QString> SharedData::businessId() const
{
    if (!m_business->has_value())
        return std::nullopt;
    return (*m_business)->id;
}

void SharedData::onStateChanged()
{
    std::optional<Business> business;
    std::optional<AppUser> user;
    if (m_appState) {
        business = m_appState->state().business;
        user = m_appState->state().user;
    }

    const std::optional<Business> before = *m_business;
    const bool sameBusiness = business.has_value() == before.has_value()
                              && (!business || business->toJson() == before->toJson());
    const bool sameUser = user.has_value() == m_user->has_value() && (!user || user->toJson() == (*m_user)->toJson());
    const std::optional<AppUser> userBefore = *m_user;
    *m_business = std::move(business);
    *m_user = std::move(user);

    if (!sameBusiness) {
        const auto idOf = [](const std::optional<Business> &b) { return b ? std::optional<QString>(b->id) : std::nullopt; };
        const auto typeOf = [](const std::optional<Business> &b) { return b ? b->type : QString(); };
        if (idOf(before) != businessId()) {
            // Another business (or none): every list of the business reads
            // again; the accounts do not follow the business.
            for (auto &slot : m_lists->made) {
                if (slot && slot.get() != m_lists->made[Lists::users].get())
                    slot->invalidate();
            }
            for (auto &[kind, list] : m_lists->posOptions)
                list->invalidate();
            for (auto &[itemId, list] : m_lists->menuBatches)
                list->invalidate();
        } else if (typeOf(before) != typeOf(*m_business)) {
            if (auto &list = m_lists->made[Lists::allMenuBatches])
                list->invalidate();
        }
        emit businessChanged();
    }
    const auto idOfUser = [](const std::optional<AppUser> &u) { return u ? std::optional<QString>(u->id) : std::nullopt; };
    // A checkout's "Selling from" choice is its user's: another user (or
    // none) starts from the location in scope, the one this computer
    // operates as (a cashier starts on the counter, outside the tab shell).
    if (idOfUser(userBefore) != idOfUser(*m_user)) {
        m_selectedLocation.set(std::nullopt);
        if (m_user->has_value())
            loadActiveLocation();
    }
    if (!sameUser)
        emit currentUserChanged();
    applyScope();
    // Signed in (or another business): the largest lists the first screens
    // show are read on workers now, not by the first screen that asks.
    if (m_user->has_value() && m_business->has_value()
        && (idOfUser(userBefore) != idOfUser(*m_user) || !sameBusiness))
        readAhead();
}

void SharedData::loadActiveLocation()
{
    try {
        const std::optional<QString> id = m_store.getMeta(DeviceSettings::activeLocationId);
        // Empty stands for all locations: the active location stays.
        if (id && !id->isEmpty())
            m_activeLocation.set(*id);
    } catch (const std::exception &e) {
        qCWarning(lcSharedData) << "reading the active location failed:" << e.what();
    }
}

void SharedData::applyScope()
{
    std::optional<QString> next = m_activeLocation.value();
    if (m_user->has_value() && (*m_user)->locationId)
        next = (*m_user)->locationId;
    // A business that does not keep its places apart (no "warehouse"
    // module) books its sales, their income and their stock with no
    // location: nothing is kept to one place, whoever is signed in and
    // whatever place the computer was once set to.
    if (!m_business->has_value() || !(*m_business)->modules.contains(QStringLiteral("warehouse")))
        next = std::nullopt;
    if (next == m_effectiveLocation)
        return;
    m_effectiveLocation = next;
    // The lists filtered to the location; the ones made from them follow.
    for (const Lists::Slot slot : {Lists::sales, Lists::income, Lists::expenses, Lists::posTransactions,
                                   Lists::allBatches}) {
        if (auto &list = m_lists->made[slot])
            list->invalidate();
    }
    emit effectiveLocationChanged();
}

std::optional<Location> SharedData::pinnedWarehouseProvider()
{
    if (!m_user->has_value() || !(*m_user)->locationId)
        return std::nullopt;
    const QString &id = *(*m_user)->locationId;
    for (const Location &location : locationsProvider().value()) {
        if (location.id == id)
            return location.isWarehouse() ? std::optional<Location>(location) : std::nullopt;
    }
    return std::nullopt;
}

bool SharedData::changedSince(const QStringList &tables, quint64 generation) const
{
    return std::any_of(tables.begin(), tables.end(),
                       [this, generation](const QString &table) { return m_store.tableGeneration(table) > generation; });
}

std::function<bool(const QStringList &, quint64)> SharedData::changeCheck() const
{
    return [this](const QStringList &tables, quint64 since) { return changedSince(tables, since); };
}

QSet<QString> SharedData::warehousesLeftOut()
{
    QSet<QString> warehouses;
    if (!m_effectiveLocation) {
        for (const Location &location : allLocationsProvider().value()) {
            if (location.isWarehouse())
                warehouses.insert(location.id);
        }
    }
    return warehouses;
}

// ---------------------------------------------------------------------------
// The lists
// ---------------------------------------------------------------------------

namespace {

// The slot's list, made on first use by `make`.
template<typename V, typename Make>
AsyncList<V> &slotList(std::unique_ptr<SharedList> &slot, Make make)
{
    if (!slot)
        slot = make();
    return static_cast<AsyncList<V> &>(*slot);
}

} // namespace

#define TOVRA_BUSINESS_LIST(Type, slot, tableList, read)                                                                \
    slotList<QList<Type>>(m_lists->made[Lists::slot], [this] {                                                       \
        return std::make_unique<ComputedList<QList<Type>>>(                                                            \
            QStringLiteral(#slot), QStringList tableList,                                                              \
            [this]() -> QList<Type> {                                                                                  \
                const std::optional<QString> bizId = businessId();                                                     \
                if (!bizId)                                                                                            \
                    return {};                                                                                         \
                return read;                                                                                           \
            },                                                                                                         \
            [this] { return m_store.changeCounter(); });                                                               \
    })

SharedRecords<InventoryItem> &SharedData::inventoryProvider()
{
    return slotList<QList<InventoryItem>>(m_lists->made[Lists::inventory], [this] {
        return std::make_unique<RowPatchedList<InventoryItem>>(
            QStringLiteral("inventory"), QStringList{QStringLiteral("inventory")},
            [this]() -> QList<InventoryItem> {
                const std::optional<QString> bizId = businessId();
                return bizId ? m_store.getInventory(*bizId) : QList<InventoryItem>();
            },
            [this] { return m_store.changeCounter(); },
            [this](QList<InventoryItem> &rows, quint64 since, QSet<QString> &touched) {
                const std::optional<QString> bizId = businessId();
                return bizId
                       && patchByName(rows, m_store.rowsWrittenSince(QStringLiteral("inventory"), since), touched,
                                      [&](const QStringList &ids) { return m_store.getInventoryRows(*bizId, ids); });
            });
    });
}

SharedRecords<InventoryBatch> &SharedData::allBatchesProvider()
{
    auto &slot = m_lists->made[Lists::allBatches];
    if (!slot) {
        auto &locations = allLocationsProvider();
        // The location scope: the effective location's batches; for all
        // locations, stock held in warehouses is left out, also that of
        // inactive ones; batches without a location stay.
        const auto keepInScope = [this](QList<InventoryBatch> &batches) {
            batches = stockscope::inScope(std::move(batches), m_effectiveLocation, warehousesLeftOut());
        };
        slot = std::make_unique<RowPatchedList<InventoryBatch>>(
            QStringLiteral("allBatches"),
            QStringList{QStringLiteral("inventory_batches"), QStringLiteral("inventory"), QStringLiteral("locations")},
            [this, keepInScope]() -> QList<InventoryBatch> {
                const std::optional<QString> bizId = businessId();
                if (!bizId)
                    return {};
                QList<InventoryBatch> batches = m_store.getAllBatches(*bizId);
                keepInScope(batches);
                return batches;
            },
            [this] { return m_store.changeCounter(); },
            // Touches the ids of the items whose batches changed.
            [this, keepInScope](QList<InventoryBatch> &rows, quint64 since, QSet<QString> &touched) {
                const std::optional<QString> bizId = businessId();
                if (!bizId || m_store.tableGeneration(QStringLiteral("locations")) > since)
                    return false;
                const std::optional<QStringList> batchIds =
                    m_store.rowsWrittenSince(QStringLiteral("inventory_batches"), since);
                const std::optional<QStringList> itemIds = m_store.rowsWrittenSince(QStringLiteral("inventory"), since);
                if (!batchIds || !itemIds || batchIds->size() + itemIds->size() > kMostRowsPatched)
                    return false;
                if (batchIds->isEmpty() && itemIds->isEmpty())
                    return true;
                QList<InventoryBatch> fresh = m_store.getBatchRows(*bizId, *batchIds, *itemIds);
                keepInScope(fresh);
                const IdFilter written(*batchIds);
                const IdFilter items(*itemIds);
                const auto leaves = [&written, &items](const InventoryBatch &batch) {
                    return written.contains(batch.id) || items.contains(batch.itemId);
                };
                // The rows that leave are looked for among the batches of the
                // items written and of the items of the batches read again
                // (the list is ordered by item); only when a written batch is
                // not there (a new one, or one out of scope) is every row
                // looked at.
                QSet<QString> itemsLooked(itemIds->cbegin(), itemIds->cend());
                for (const InventoryBatch &batch : std::as_const(fresh))
                    itemsLooked.insert(batch.itemId);
                QList<qsizetype> dropAt;
                qsizetype writtenFound = 0;
                for (const QString &itemId : std::as_const(itemsLooked)) {
                    const auto [first, last] = itemRange(rows, itemId);
                    for (qsizetype i = first; i < last; ++i) {
                        if (!leaves(rows.at(i)))
                            continue;
                        dropAt.append(i);
                        writtenFound += written.contains(rows.at(i).id) ? 1 : 0;
                    }
                }
                if (writtenFound == batchIds->size()) {
                    std::sort(dropAt.begin(), dropAt.end());
                } else {
                    dropAt.clear();
                    for (qsizetype i = 0; i < rows.size(); ++i) {
                        if (leaves(rows.at(i)))
                            dropAt.append(i);
                    }
                }
                // An item written may have changed nothing of its batches
                // (a sale writes both): it is touched only when one changed.
                return placeRowsAt(
                    rows, dropAt, fresh,
                    [](const InventoryBatch &a, const InventoryBatch &b) {
                        const int byItem = compareAsStored(a.itemId, b.itemId);
                        return byItem ? byItem : compareAsStored(a.id, b.id);
                    },
                    [&touched](const InventoryBatch *old, const InventoryBatch *now) {
                        touched.insert(now ? now->itemId : old->itemId);
                        if (old && now)
                            touched.insert(old->itemId);
                    });
            });
        connect(&locations, &SharedValue::changed, slot.get(), &SharedList::invalidate);
    }
    return static_cast<SharedRecords<InventoryBatch> &>(*slot);
}

SharedRecords<Service> &SharedData::servicesProvider()
{
    return TOVRA_BUSINESS_LIST(Service, services, ({QStringLiteral("services")}), m_store.getServices(*bizId));
}

SharedRecords<Sale> &SharedData::salesProvider()
{
    return slotList<QList<Sale>>(m_lists->made[Lists::sales], [this] {
        return std::make_unique<RowPatchedList<Sale>>(
            QStringLiteral("sales"), QStringList{QStringLiteral("sales")},
            [this]() -> QList<Sale> {
                const std::optional<QString> bizId = businessId();
                return bizId ? inLocation(m_store.getSalesPage(*bizId, recentSalesLimit), m_effectiveLocation)
                             : QList<Sale>();
            },
            [this] { return m_store.changeCounter(); },
            [this](QList<Sale> &rows, quint64 since, QSet<QString> &touched) {
                return patchRecentSales(rows, since, touched);
            });
    });
}

// The newest sales after writes of sale rows: new and changed sales come in
// at their places and the oldest leave past the edge of the newest
// `recentSalesLimit`. A sale voided or deleted lets an older one in, which
// only a whole read finds; so does a time shared at the edge.
bool SharedData::patchRecentSales(QList<Sale> &rows, quint64 since, QSet<QString> &touched)
{
    const std::optional<QString> bizId = businessId();
    const std::optional<QStringList> written = m_store.rowsWrittenSince(QStringLiteral("sales"), since);
    if (!bizId || !written || written->size() > kMostRowsPatched)
        return false;
    if (written->isEmpty())
        return true;
    const std::optional<QString> edge = m_store.saleTimeAt(*bizId, recentSalesLimit - 1);
    if (edge && m_store.saleTimeAt(*bizId, recentSalesLimit) == edge)
        return false;
    const auto inWindow = [&edge](const Sale &sale) { return !edge || compareAsStored(sale.createdAt.toIso(), *edge) >= 0; };
    QList<Sale> fresh;
    for (const Sale &sale : m_store.getSaleRows(*written)) {
        if (sale.bizId != *bizId)
            continue;
        if (sale.voided)
            return false;
        if (inWindow(sale))
            fresh.append(sale);
    }
    fresh = inLocation(std::move(fresh), m_effectiveLocation);
    const IdFilter ids(*written);
    const bool placed = placeRows(
        rows, [&ids](const Sale &sale) { return ids.contains(sale.id); }, fresh,
        [](const Sale &a, const Sale &b) { return compareAsStored(b.createdAt.toIso(), a.createdAt.toIso()); },
        touchedIds<Sale>(touched));
    if (!placed)
        return false;
    // The oldest leave past the edge.
    for (qsizetype i = rows.size() - 1; i >= 0 && !inWindow(rows.at(i)); --i) {
        touched.insert(rows.at(i).id);
        rows.removeAt(i);
    }
    return true;
}

SharedRecords<DeviceReturn> &SharedData::deviceReturnsProvider()
{
    return TOVRA_BUSINESS_LIST(
        DeviceReturn, deviceReturns,
        ({QStringLiteral("device_returns"), QStringLiteral("device_units"), QStringLiteral("inventory")}),
        m_store.getDeviceReturns(*bizId));
}

SharedRecords<ProductReturn> &SharedData::productReturnsProvider()
{
    return TOVRA_BUSINESS_LIST(ProductReturn, productReturns, ({QStringLiteral("product_returns")}),
                               m_store.getProductReturns(*bizId));
}

SharedRecords<POSTransaction> &SharedData::posTransactionsProvider()
{
    return TOVRA_BUSINESS_LIST(POSTransaction, posTransactions, ({QStringLiteral("pos_transactions")}),
                               inLocation(m_store.getPOSTransactions(*bizId), m_effectiveLocation));
}

AsyncList<std::optional<POSSettings>> &SharedData::posSettingsProvider()
{
    return slotList<std::optional<POSSettings>>(m_lists->made[Lists::posSettings], [this] {
        return std::make_unique<ComputedList<std::optional<POSSettings>>>(
            // The float on hand follows every transaction and void.
            QStringLiteral("posSettings"), QStringList{QStringLiteral("pos_settings"), QStringLiteral("pos_transactions")},
            [this]() -> std::optional<POSSettings> {
                const std::optional<QString> bizId = businessId();
                if (!bizId)
                    return std::nullopt;
                return m_store.getPOSSettings(*bizId);
            },
            [this] { return m_store.changeCounter(); });
    });
}

AsyncList<std::optional<PosDaySession>> &SharedData::openPosDaySessionProvider()
{
    return slotList<std::optional<PosDaySession>>(m_lists->made[Lists::openPosDaySession], [this] {
        return std::make_unique<ComputedList<std::optional<PosDaySession>>>(
            QStringLiteral("openPosDaySession"), QStringList{QStringLiteral("pos_day_sessions")},
            [this]() -> std::optional<PosDaySession> {
                const std::optional<QString> bizId = businessId();
                if (!bizId)
                    return std::nullopt;
                return m_store.getOpenDaySession(*bizId);
            },
            [this] { return m_store.changeCounter(); });
    });
}

SharedRecords<PosDaySession> &SharedData::posDaySessionsProvider()
{
    return TOVRA_BUSINESS_LIST(PosDaySession, posDaySessions, ({QStringLiteral("pos_day_sessions")}),
                               m_store.getDaySessions(*bizId));
}

SharedRecords<PosOption> &SharedData::posOptionsProvider(const QString &kind)
{
    auto &slot = m_lists->posOptions[kind];
    if (!slot) {
        slot = std::make_unique<ComputedList<QList<PosOption>>>(
            QStringLiteral("posOptions:") + kind, QStringList{QStringLiteral("pos_options")},
            [this, kind]() -> QList<PosOption> {
                const std::optional<QString> bizId = businessId();
                if (!bizId)
                    return {};
                return m_store.getPosOptions(*bizId, kind);
            },
            [this] { return m_store.changeCounter(); });
    }
    return static_cast<SharedRecords<PosOption> &>(*slot);
}

SharedRecords<ProformaInvoice> &SharedData::proformaInvoicesProvider()
{
    return TOVRA_BUSINESS_LIST(ProformaInvoice, proformaInvoices, ({QStringLiteral("proforma_invoices")}),
                               m_store.getProformas(*bizId));
}

SharedRecords<Debtor> &SharedData::debtorsProvider()
{
    return TOVRA_BUSINESS_LIST(Debtor, debtors, ({QStringLiteral("debtors")}), m_store.getDebtors(*bizId));
}

SharedRecords<Customer> &SharedData::customersProvider()
{
    return slotList<QList<Customer>>(m_lists->made[Lists::customers], [this] {
        return std::make_unique<RowPatchedList<Customer>>(
            QStringLiteral("customers"), QStringList{QStringLiteral("customers")},
            [this]() -> QList<Customer> {
                const std::optional<QString> bizId = businessId();
                return bizId ? m_store.getCustomers(*bizId) : QList<Customer>();
            },
            [this] { return m_store.changeCounter(); },
            [this](QList<Customer> &rows, quint64 since, QSet<QString> &touched) {
                const std::optional<QString> bizId = businessId();
                return bizId
                       && patchByName(rows, m_store.rowsWrittenSince(QStringLiteral("customers"), since), touched,
                                      [&](const QStringList &ids) { return m_store.getCustomerRows(*bizId, ids); });
            });
    });
}

SharedRecords<Location> &SharedData::locationsProvider()
{
    return TOVRA_BUSINESS_LIST(Location, locations, ({QStringLiteral("locations")}), m_store.getLocations(*bizId));
}

SharedRecords<Location> &SharedData::allLocationsProvider()
{
    return TOVRA_BUSINESS_LIST(Location, allLocations, ({QStringLiteral("locations")}),
                               m_store.getAllLocations(*bizId));
}

SharedRecords<Position> &SharedData::positionsProvider()
{
    return TOVRA_BUSINESS_LIST(Position, positions, ({QStringLiteral("positions")}), m_store.getPositions(*bizId));
}

SharedRecords<Student> &SharedData::studentsProvider()
{
    return TOVRA_BUSINESS_LIST(Student, students, ({QStringLiteral("students")}), m_store.getStudents(*bizId));
}

SharedRecords<Employee> &SharedData::employeesProvider()
{
    return TOVRA_BUSINESS_LIST(Employee, employees, ({QStringLiteral("employees")}), m_store.getEmployees(*bizId));
}

SharedRecords<Payslip> &SharedData::payslipsProvider()
{
    return TOVRA_BUSINESS_LIST(Payslip, payslips, ({QStringLiteral("payslips")}), m_store.getPayslips(*bizId));
}

SharedRecords<Supplier> &SharedData::suppliersProvider()
{
    return TOVRA_BUSINESS_LIST(Supplier, suppliers, ({QStringLiteral("suppliers")}), m_store.getSuppliers(*bizId));
}

SharedRecords<IncomeRecord> &SharedData::incomeProvider()
{
    return TOVRA_BUSINESS_LIST(IncomeRecord, income, ({QStringLiteral("income")}),
                               inLocation(m_store.getIncome(*bizId), m_effectiveLocation));
}

SharedRecords<ExpenseRecord> &SharedData::expensesProvider()
{
    return TOVRA_BUSINESS_LIST(ExpenseRecord, expenses, ({QStringLiteral("expenses")}),
                               inLocation(m_store.getExpenses(*bizId), m_effectiveLocation));
}

SharedRecords<ExpenseRecord> &SharedData::allExpensesProvider()
{
    return TOVRA_BUSINESS_LIST(ExpenseRecord, allExpenses, ({QStringLiteral("expenses")}),
                               m_store.getAllExpenses(*bizId));
}

SharedRecords<ExpenseHead> &SharedData::expenseHeadsProvider()
{
    return TOVRA_BUSINESS_LIST(ExpenseHead, expenseHeads, ({QStringLiteral("expense_heads")}),
                               m_store.getExpenseHeads(*bizId));
}

SharedRecords<InventoryCategory> &SharedData::inventoryCategoriesProvider()
{
    return TOVRA_BUSINESS_LIST(InventoryCategory, inventoryCategories, ({QStringLiteral("inventory_categories")}),
                               m_store.getInventoryCategories(*bizId));
}

SharedRecords<AuditLogEntry> &SharedData::auditLogProvider()
{
    return TOVRA_BUSINESS_LIST(AuditLogEntry, auditLog, ({QStringLiteral("audit_log")}), m_store.getAuditLog(*bizId));
}

SharedRecords<Waybill> &SharedData::waybillsProvider()
{
    return TOVRA_BUSINESS_LIST(Waybill, waybills, ({QStringLiteral("waybills")}), m_store.getWaybills(*bizId));
}

SharedRecords<AppNotification> &SharedData::notificationsProvider()
{
    return TOVRA_BUSINESS_LIST(AppNotification, notifications, ({QStringLiteral("notifications")}),
                               m_store.getNotifications(*bizId));
}

SharedRecords<ProductionBatch> &SharedData::productionBatchesProvider()
{
    return TOVRA_BUSINESS_LIST(ProductionBatch, productionBatches, ({QStringLiteral("production_batches")}),
                               m_store.getProductionBatches(*bizId));
}

SharedRecords<Combo> &SharedData::combosProvider()
{
    return TOVRA_BUSINESS_LIST(Combo, combos, ({QStringLiteral("combos")}), m_store.getCombos(*bizId));
}

SharedRecords<DishRecipe> &SharedData::dishRecipesProvider()
{
    return TOVRA_BUSINESS_LIST(DishRecipe, dishRecipes, ({QStringLiteral("dish_recipes")}),
                               m_store.getDishRecipes(*bizId));
}

SharedRecords<Invoice> &SharedData::invoicesProvider()
{
    return TOVRA_BUSINESS_LIST(Invoice, invoices, ({QStringLiteral("invoices")}), m_store.getInvoices(*bizId));
}

SharedRecords<InventoryUnit> &SharedData::inventoryUnitsProvider()
{
    return TOVRA_BUSINESS_LIST(InventoryUnit, inventoryUnits, ({QStringLiteral("inventory_units")}),
                               m_store.getInventoryUnits(*bizId));
}

#undef TOVRA_BUSINESS_LIST

SharedRecords<AppUser> &SharedData::usersProvider()
{
    return slotList<QList<AppUser>>(m_lists->made[Lists::users], [this] {
        return std::make_unique<ComputedList<QList<AppUser>>>(
            QStringLiteral("users"), QStringList{QStringLiteral("users"), QStringLiteral("business")},
            [this] { return m_store.getUsers(); }, [this] { return m_store.changeCounter(); });
    });
}

namespace {

// The ids of `ids` whose rows in `before` and `after` differ, or are in
// one only.
QSet<QString> differingItems(const QList<InventoryItem> &before, const QList<InventoryItem> &after,
                             const IdFilter &ids)
{
    QHash<QString, const InventoryItem *> old;
    for (const InventoryItem &item : before) {
        if (ids.contains(item.id))
            old.insert(item.id, &item);
    }
    QSet<QString> differing;
    for (const InventoryItem &item : after) {
        const InventoryItem *was = old.take(item.id);
        if (!was || was->toJson() != item.toJson())
            differing.insert(item.id);
    }
    for (auto it = old.cbegin(); it != old.cend(); ++it)
        differing.insert(it.key());
    return differing;
}

// The rows of `from` whose ids `ids` names and that `keep` keeps, put back
// into `rows` (ordered by name, stable: equal names in the order of `from`)
// after those ids leave it; `touched` names the rows that differ.
template<typename Keep>
bool patchNamed(QList<InventoryItem> &rows, const QList<InventoryItem> &from, const QSet<QString> &idSet,
                QSet<QString> &touched, Keep keep)
{
    if (idSet.size() > kMostRowsPatched)
        return false;
    const IdFilter ids(idSet);
    QList<InventoryItem> fresh;
    for (const InventoryItem &item : from) {
        if (ids.contains(item.id) && keep(item))
            fresh.append(item);
    }
    return placeRows(
        rows, [&ids](const InventoryItem &item) { return ids.contains(item.id); }, fresh,
        [](const InventoryItem &a, const InventoryItem &b) { return QString::compare(a.name, b.name); },
        touchedIds<InventoryItem>(touched));
}

} // namespace

std::optional<QMap<QString, int>> SharedData::unitsInScope(const QStringList *itemIds)
{
    const std::optional<QString> bizId = businessId();
    if (!bizId || !m_effectiveLocation)
        return std::nullopt;
    if (itemIds)
        return m_store.inStockUnitsAt(*bizId, *m_effectiveLocation, *itemIds);
    return m_store.inStockUnitsAt(*bizId, *m_effectiveLocation);
}

SharedRecords<InventoryItem> &SharedData::scopedInventoryProvider()
{
    auto &slot = m_lists->made[Lists::scopedInventory];
    if (!slot) {
        auto &items = inventoryProvider();
        auto &batches = allBatchesProvider();
        QStringList tables = unite({&items, &batches});
        tables << QStringLiteral("device_units");
        auto list = std::make_unique<RowPatchedList<InventoryItem>>(
            QStringLiteral("scopedInventory"), tables,
            [this]() -> QList<InventoryItem> {
                const std::optional<QMap<QString, int>> units = unitsInScope();
                return stockscope::scopedItems(inventoryProvider().value(), allBatchesProvider().value(),
                                               units ? &*units : nullptr);
            },
            [this] { return m_store.changeCounter(); }, nullptr);
        RowPatchedList<InventoryItem> *self = list.get();
        // The items touched in either input are counted again; the others
        // keep their places (the order is the items').
        list->setPatch([this, self](QList<InventoryItem> &rows, quint64 since, QSet<QString> &touched) {
            const QList<InventoryItem> &items = inventoryProvider().value();
            const QList<InventoryBatch> &batches = allBatchesProvider().value();
            QSet<QString> counted = self->pendingInputs();
            // A unit moved, sold or back counts at its location only: with a
            // location in scope, the items of the units written are counted
            // again, although their own rows may be untouched (a unit keeps
            // its item).
            if (m_effectiveLocation && m_store.tableGeneration(QStringLiteral("device_units")) > since) {
                const std::optional<QStringList> units =
                    m_store.rowsWrittenSince(QStringLiteral("device_units"), since);
                if (!units || units->size() > kMostRowsPatched)
                    return false;
                for (const QString &itemId : m_store.getItemIdsOfUnits(*units))
                    counted.insert(itemId);
            }
            if (counted.size() > kMostRowsPatched)
                return false;
            if (counted.isEmpty())
                return true;
            const IdFilter ids(counted);
            // Each item's batches are together (the batches are ordered by
            // item): its stock is summed from its own range.
            QHash<QString, qint64> stock;
            for (const QString &itemId : std::as_const(counted)) {
                const auto [first, last] = itemRange(batches, itemId);
                for (qsizetype i = first; i < last; ++i)
                    stock[itemId] += batches.at(i).qty;
            }
            QList<InventoryItem> fresh;
            QStringList serialized;
            for (const InventoryItem &item : items) {
                if (!ids.contains(item.id))
                    continue;
                fresh.append(item);
                if (!item.isSerialized)
                    fresh.last().qty = static_cast<int>(stock.value(item.id, 0));
                else
                    serialized.append(item.id);
            }
            // Only the serialized items counted here have their units read.
            if (const std::optional<QMap<QString, int>> units = unitsInScope(&serialized)) {
                for (InventoryItem &item : fresh) {
                    if (item.isSerialized)
                        item.qty = units->value(item.id, 0);
                }
            }
            touched = differingItems(rows, fresh, ids);
            if (touched.isEmpty())
                return true;
            // The same items as before, in the same places: each counted
            // item is replaced where it is.
            if (rows.size() == items.size()) {
                qsizetype next = 0;
                bool inPlace = true;
                for (qsizetype i = 0; i < items.size() && inPlace; ++i) {
                    if (!ids.contains(items.at(i).id))
                        continue;
                    inPlace = next < fresh.size() && rows.at(i).id == items.at(i).id;
                    if (inPlace)
                        rows[i] = fresh.at(next++);
                }
                if (inPlace && next == fresh.size())
                    return true;
                return false; // half replaced: read whole
            }
            rows.removeIf([&ids](const InventoryItem &item) { return ids.contains(item.id); });
            qsizetype at = 0;
            qsizetype next = 0;
            for (const InventoryItem &item : items) {
                if (!ids.contains(item.id)) {
                    if (at >= rows.size() || rows.at(at).id != item.id)
                        return false; // not the items' order: read whole
                    ++at;
                    continue;
                }
                rows.insert(at++, fresh.at(next++));
            }
            return at == rows.size();
        });
        followRows(*list, items, m_lists->followers);
        followRows(*list, batches, m_lists->followers);
        slot = std::move(list);
    }
    return static_cast<SharedRecords<InventoryItem> &>(*slot);
}

SharedRecords<InventoryItem> &SharedData::finishedProductsProvider()
{
    auto &slot = m_lists->made[Lists::finishedProducts];
    if (!slot) {
        auto &scoped = scopedInventoryProvider();
        auto list = std::make_unique<RowPatchedList<InventoryItem>>(
            QStringLiteral("finishedProducts"), scoped.tables(),
            [&scoped] {
                QList<InventoryItem> items = scoped.value();
                items.removeIf([](const InventoryItem &item) { return item.isRawMaterial; });
                return sortedByName(std::move(items));
            },
            [this] { return m_store.changeCounter(); }, nullptr);
        RowPatchedList<InventoryItem> *self = list.get();
        list->setPatch([&scoped, self](QList<InventoryItem> &rows, quint64, QSet<QString> &touched) {
            const QList<InventoryItem> &from = scoped.value();
            return patchNamed(rows, from, self->pendingInputs(), touched,
                              [](const InventoryItem &item) { return !item.isRawMaterial; });
        });
        followRows(*list, scoped, m_lists->followers);
        slot = std::move(list);
    }
    return static_cast<SharedRecords<InventoryItem> &>(*slot);
}

SharedRecords<InventoryItem> &SharedData::rawMaterialsProvider()
{
    auto &slot = m_lists->made[Lists::rawMaterials];
    if (!slot) {
        auto &items = inventoryProvider();
        auto list = std::make_unique<RowPatchedList<InventoryItem>>(
            QStringLiteral("rawMaterials"), items.tables(),
            [&items] {
                QList<InventoryItem> raw = items.value();
                raw.removeIf([](const InventoryItem &item) { return !item.isRawMaterial; });
                return sortedByName(std::move(raw));
            },
            [this] { return m_store.changeCounter(); }, nullptr);
        RowPatchedList<InventoryItem> *self = list.get();
        list->setPatch([&items, self](QList<InventoryItem> &rows, quint64, QSet<QString> &touched) {
            const QList<InventoryItem> &from = items.value();
            return patchNamed(rows, from, self->pendingInputs(), touched,
                              [](const InventoryItem &item) { return item.isRawMaterial; });
        });
        followRows(*list, items, m_lists->followers);
        slot = std::move(list);
    }
    return static_cast<SharedRecords<InventoryItem> &>(*slot);
}

AsyncList<int> &SharedData::unreadNotifCountProvider()
{
    auto &slot = m_lists->made[Lists::unreadNotifCount];
    if (!slot) {
        auto &notifications = notificationsProvider();
        slot = std::make_unique<ComputedList<int>>(
            QStringLiteral("unreadNotifCount"), notifications.tables(),
            [&notifications] {
                const QList<AppNotification> &list = notifications.value();
                if (notifications.status() == LoadStatus::failed)
                    throw std::runtime_error(notifications.error().toStdString());
                return static_cast<int>(std::count_if(list.begin(), list.end(),
                                                      [](const AppNotification &n) { return !n.read; }));
            },
            [this] { return m_store.changeCounter(); });
        connect(&notifications, &SharedValue::changed, slot.get(), &SharedList::invalidate);
    }
    return static_cast<AsyncList<int> &>(*slot);
}

SharedRecords<TableTab> &SharedData::openTabsProvider()
{
    return slotList<QList<TableTab>>(m_lists->made[Lists::openTabs], [this] {
        return serverList<TableTab>(
            QStringLiteral("openTabs"), [this] { return businessId().has_value(); },
            [this] { return m_api.fetchOpenTabs(); });
    });
}

SharedRecords<MenuBatchValue> &SharedData::allMenuBatchesProvider()
{
    return slotList<QList<MenuBatchValue>>(m_lists->made[Lists::allMenuBatches], [this] {
        return serverList<MenuBatchValue>(
            QStringLiteral("allMenuBatches"),
            [this] { return m_business->has_value() && (*m_business)->type == QLatin1String("restaurant"); },
            [this] { return m_api.fetchMenuBatches(); });
    });
}

SharedRecords<MenuBatchValue> &SharedData::menuBatchesProvider(const QString &itemId)
{
    auto &slot = m_lists->menuBatches[itemId];
    if (!slot) {
        slot = serverList<MenuBatchValue>(
            QStringLiteral("menuBatches:") + itemId, [this] { return businessId().has_value(); },
            [this, itemId] { return m_api.fetchMenuBatches(itemId); });
    }
    return static_cast<SharedRecords<MenuBatchValue> &>(*slot);
}

SharedList &SharedData::areaListSlot(const QString &key, const std::function<std::unique_ptr<SharedList>()> &make)
{
    auto &slot = m_lists->areaLists[key];
    if (!slot)
        slot = make();
    return *slot;
}

// ---------------------------------------------------------------------------
// Reading ahead at sign-in
// ---------------------------------------------------------------------------

void SharedData::readAhead()
{
    const std::optional<QString> bizId = businessId();
    // Inside a transaction of the store's a worker would not see its rows
    // yet, though the change counter already counts them: the lists load
    // when read instead.
    if (!bizId || m_store.inTransaction())
        return;
    const auto check = changeCheck();
    auto &items = inventoryProvider();
    auto &batches = allBatchesProvider();
    auto &customers = customersProvider();
    if (items.isStale() && batches.isStale()) {
        // The scope's warehouses (a few rows) are read here, before the
        // batches wait: a first read of them marks the batches out of date.
        auto &locations = allLocationsProvider();
        const bool firstRead = locations.isStale();
        QSet<QString> warehouses = warehousesLeftOut();
        if (firstRead) {
            locations.setChangeCheck(check);
            locations.checkAtFirstRead();
        }
        items.setChangeCheck(check);
        batches.setChangeCheck(check);
        const quint64 itemsAt = items.awaitArrival();
        const quint64 batchesAt = batches.awaitArrival();
        // The items in scope are made from both once they are here.
        auto &scoped = scopedInventoryProvider();
        if (scoped.isStale())
            scoped.awaitArrival();
        // The read starts on the next turn of the event loop, so its answer
        // never comes within this change of state, however soon a worker
        // is done; a list wanted before then is read where it is wanted.
        // What it reads counts as read now, when its scope was taken: a
        // write in between (a warehouse added, say) makes it look again.
        const quint64 readAt = m_store.changeCounter();
        QMetaObject::invokeMethod(
            this,
            [this, itemsAt, batchesAt, readAt, bizId = *bizId, location = m_effectiveLocation,
             warehouses = std::move(warehouses)]() mutable {
                if (inventoryProvider().awaits(itemsAt) || allBatchesProvider().awaits(batchesAt))
                    readStockAhead(itemsAt, batchesAt, readAt, std::move(bizId), std::move(location),
                                   std::move(warehouses));
                else if (scopedInventoryProvider().arriving())
                    scopedInventoryProvider().invalidate();
            },
            Qt::QueuedConnection);
    }
    if (customers.isStale()) {
        customers.setChangeCheck(check);
        const quint64 customersAt = customers.awaitArrival();
        QMetaObject::invokeMethod(
            this,
            [this, customersAt, bizId = *bizId]() mutable {
                if (customersProvider().awaits(customersAt))
                    readCustomersAhead(customersAt, m_store.changeCounter(), std::move(bizId));
            },
            Qt::QueuedConnection);
    }
}

namespace {

// The slot's list when it was made, else none.
template<typename V>
AsyncList<V> *madeList(const std::unique_ptr<SharedList> &slot)
{
    return static_cast<AsyncList<V> *>(slot.get());
}

// The slot's list was made and waits for the value of `generation`.
bool awaits(const std::unique_ptr<SharedList> &slot, quint64 generation)
{
    return slot && slot->awaits(generation);
}

// A list read ahead on a worker and handed on when it comes: `arrive` takes
// what `read` gave with the change counter it was read at, `fail` hears that
// it failed; neither once `owner` is gone (the read of a session that has
// ended, its file perhaps gone, is nobody's concern, and goes unsaid).
// After each read `again(readAt, reads)` may send it back to read again on
// the worker (more was written meanwhile than the list can put in by
// itself), giving the counter the next read counts from. `read` is held
// here while its read runs, so what it captured lasts as long. Whatever
// either throws is said and goes no further.
template<typename Read, typename Again, typename Arrive, typename Fail>
QCoro::Task<void> takeReadAhead(QPointer<QObject> owner, const char *what, quint64 readAt, Read read, Again again,
                                Arrive arrive, Fail fail)
{
    std::optional<typename std::invoke_result_t<Read &>::value_type> value;
    for (int reads = 1;; ++reads) {
        value.reset();
        try {
            value = co_await read();
        } catch (const std::exception &error) {
            if (owner)
                qWarning("the %s could not be read ahead: %s", what, error.what());
        }
        if (!owner)
            co_return;
        if (!value)
            break;
        std::optional<quint64> next;
        try {
            next = again(readAt, reads);
        } catch (const std::exception &error) {
            qWarning("the %s read ahead could not be looked at: %s", what, error.what());
        }
        if (!next)
            break;
        readAt = *next;
    }
    try {
        if (value)
            arrive(std::move(*value), readAt);
        else
            fail();
    } catch (const std::exception &error) {
        qWarning("the %s read ahead could not be taken: %s", what, error.what());
    }
}

} // namespace

QCoro::Task<void> SharedData::readStockAhead(quint64 itemsAt, quint64 batchesAt, quint64 readAt, QString bizId,
                                             std::optional<QString> location, QSet<QString> warehouses)
{
    using Stock = std::pair<QList<InventoryItem>, QList<InventoryBatch>>;
    return takeReadAhead(
        this, "stock", readAt,
        [this, bizId = std::move(bizId), location = std::move(location),
         warehouses = std::move(warehouses)]() -> QCoro::Task<Stock> {
            Stock read = co_await m_store.getStockOffThread(bizId);
            read.second = stockscope::inScope(std::move(read.second), location, warehouses);
            co_return read;
        },
        [this, itemsAt, batchesAt](quint64 since, int reads) -> std::optional<quint64> {
            if (!awaits(m_lists->made[Lists::inventory], itemsAt) && !awaits(m_lists->made[Lists::allBatches], batchesAt))
                return std::nullopt; // wanted sooner: read here already
            // The scope (its warehouses) was taken before the first read: once
            // the locations change, the lists look again themselves.
            if (m_store.tableGeneration(QStringLiteral("locations")) > since
                || !readAgainAhead(m_store, stockTables(), since, reads))
                return std::nullopt;
            return m_store.changeCounter();
        },
        // Only the lists made so far take part: none is made here.
        [this, itemsAt, batchesAt](Stock read, quint64 since) {
            auto *items = madeList<QList<InventoryItem>>(m_lists->made[Lists::inventory]);
            auto *batches = madeList<QList<InventoryBatch>>(m_lists->made[Lists::allBatches]);
            // The batches first: the items' news makes the items in scope
            // count them.
            if (batches)
                batches->arrive(batchesAt, std::move(read.second), since);
            if (items)
                items->arrive(itemsAt, std::move(read.first), since);
            // Neither came (both were wanted sooner): the items in scope
            // load when read.
            SharedList *scoped = m_lists->made[Lists::scopedInventory].get();
            if (scoped && scoped->arriving() && !(items && items->arriving()) && !(batches && batches->arriving()))
                scoped->invalidate();
        },
        [this, itemsAt, batchesAt] {
            for (const Lists::Slot slot : {Lists::inventory, Lists::allBatches}) {
                if (SharedList *list = m_lists->made[slot].get())
                    list->arrivalFailed(slot == Lists::inventory ? itemsAt : batchesAt);
            }
            SharedList *scoped = m_lists->made[Lists::scopedInventory].get();
            if (scoped && scoped->arriving())
                scoped->invalidate();
        });
}

QCoro::Task<void> SharedData::readCustomersAhead(quint64 customersAt, quint64 readAt, QString bizId)
{
    return takeReadAhead(
        this, "customers", readAt, [this, bizId = std::move(bizId)] { return listreads::customers(m_store, bizId); },
        [this, customersAt](quint64 since, int reads) -> std::optional<quint64> {
            if (!customersProvider().awaits(customersAt)
                || !readAgainAhead(m_store, customersProvider().tables(), since, reads))
                return std::nullopt;
            return m_store.changeCounter();
        },
        [this, customersAt](QList<Customer> read, quint64 since) {
            customersProvider().arrive(customersAt, std::move(read), since);
        },
        [this, customersAt] { customersProvider().arrivalFailed(customersAt); });
}

quint64 SharedData::awaitWithFollowers(SharedList &list)
{
    // The lists made from it wait first: when it says it waits, none of
    // them is current any more, and none reads it here to catch up.
    const auto [first, last] = m_lists->followers.equal_range(&list);
    for (auto it = first; it != last; ++it) {
        SharedList *follower = it->second;
        if (!follower->isStale() && !follower->arriving())
            awaitWithFollowers(*follower);
    }
    return list.awaitArrival();
}

void SharedData::readChangedAhead()
{
    const std::optional<QString> bizId = businessId();
    // A worker would not see the rows of a transaction still open here.
    if (!bizId || m_store.inTransaction())
        return;
    // A list holding a value of the store whose tables were written since.
    const auto written = [this](const std::unique_ptr<SharedList> &list) {
        return list && !list->isStale() && !list->arriving() && list->status() == LoadStatus::loaded
               && changedSince(list->tables(), list->loadedAt());
    };
    SharedList *items = m_lists->made[Lists::inventory].get();
    SharedList *batches = m_lists->made[Lists::allBatches].get();
    bool readItems = written(m_lists->made[Lists::inventory]);
    bool readBatches = written(m_lists->made[Lists::allBatches]);
    // A change of the locations changes the batches' scope: they read whole
    // here, as before.
    if (readBatches && m_store.tableGeneration(QStringLiteral("locations")) > batches->loadedAt())
        readItems = readBatches = false;
    if (readItems || readBatches) {
        const quint64 since = std::min(readItems ? items->loadedAt() : batches->loadedAt(),
                                       readBatches ? batches->loadedAt() : items->loadedAt());
        if (readAgainAhead(m_store, stockTables(), since, 0)) {
            // The scope's warehouses (a few rows) are read before anything
            // waits: a first read of them marks the batches out of date.
            QSet<QString> warehouses = warehousesLeftOut();
            readBatches = readBatches && written(m_lists->made[Lists::allBatches]);
            // The items and their batches are read together; whichever held
            // a value waits for it, with the lists made from it.
            quint64 itemsAt = 0;
            quint64 batchesAt = 0;
            if (readItems) {
                items->setChangeCheck(changeCheck());
                itemsAt = awaitWithFollowers(*items);
            }
            if (readBatches) {
                batches->setChangeCheck(changeCheck());
                batchesAt = awaitWithFollowers(*batches);
            }
            // As at sign-in, the read starts on the next turn, so its answer
            // never comes within this refresh however soon a worker is done.
            const quint64 readAt = m_store.changeCounter();
            QMetaObject::invokeMethod(
                this,
                [this, itemsAt, batchesAt, readAt, bizId = *bizId, location = m_effectiveLocation,
                 warehouses = std::move(warehouses)]() mutable {
                    if (awaits(m_lists->made[Lists::inventory], itemsAt)
                        || awaits(m_lists->made[Lists::allBatches], batchesAt))
                        readStockAhead(itemsAt, batchesAt, readAt, std::move(bizId), std::move(location),
                                       std::move(warehouses));
                },
                Qt::QueuedConnection);
        }
    }
    SharedList *customers = m_lists->made[Lists::customers].get();
    if (written(m_lists->made[Lists::customers])
        && readAgainAhead(m_store, customers->tables(), customers->loadedAt(), 0)) {
        customers->setChangeCheck(changeCheck());
        const quint64 customersAt = awaitWithFollowers(*customers);
        const quint64 readAt = m_store.changeCounter();
        QMetaObject::invokeMethod(
            this,
            [this, customersAt, readAt, bizId = *bizId]() mutable {
                if (awaits(m_lists->made[Lists::customers], customersAt))
                    readCustomersAhead(customersAt, readAt, std::move(bizId));
            },
            Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------------------
// The refresh step
// ---------------------------------------------------------------------------

QList<SharedList *> SharedData::lists() const
{
    QList<SharedList *> made;
    for (int slot = 0; slot < Lists::count; ++slot) {
        if (const auto &list = m_lists->made[slot])
            made.append(list.get());
        if (slot == Lists::posDaySessions) {
            for (const auto &[kind, list] : m_lists->posOptions)
                made.append(list.get());
        }
    }
    for (const auto &[itemId, list] : m_lists->menuBatches)
        made.append(list.get());
    return made;
}

void SharedData::refreshAll()
{
    refresh(false);
}

void SharedData::refreshChanged()
{
    refresh(true);
}

void SharedData::refresh(bool rowsOnly)
{
    // What a patch would not take is read on workers; those lists wait and
    // are left alone below.
    if (rowsOnly)
        readChangedAhead();
    const auto refreshIfChanged = [this, rowsOnly](SharedList *list) {
        if (!list || list->isStale() || list->arriving())
            return; // never read yet, or already marked: it loads on its next read; one on its way looks at its tables when it comes
        if (list->status() == LoadStatus::failed)
            list->invalidate();
        else if (changedSince(list->tables(), list->loadedAt()))
            rowsOnly ? list->invalidateRows() : list->invalidate();
    };
    for (int slot = 0; slot < Lists::invoices; ++slot) {
        SharedList *list = m_lists->made[slot].get();
        if (slot == Lists::openTabs || slot == Lists::allMenuBatches) {
            // Read from the service: nothing local says they changed.
            if (list && !list->isStale())
                list->invalidate();
        } else {
            refreshIfChanged(list);
        }
        if (slot == Lists::posDaySessions) {
            for (const QString &kind : refreshedOptionKinds()) {
                const auto it = m_lists->posOptions.find(kind);
                if (it != m_lists->posOptions.end())
                    refreshIfChanged(it->second.get());
            }
        }
    }

    // The application state reads again when its tables were written; the
    // load runs on the event loop, after this returns.
    if (m_appState && !m_stateRefreshQueued && changedSince(stateTables(), m_stateLoadedAt)) {
        m_stateRefreshQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_stateRefreshQueued = false;
                if (!m_appState)
                    return;
                m_stateLoadedAt = m_store.changeCounter();
                m_appState->refresh();
            },
            Qt::QueuedConnection);
    }
    emit refreshed();
}
