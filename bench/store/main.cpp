// How the store's operations compare with the same statements on the bare
// SQLite C API, side by side in one run, on files with the same schema,
// content and pragmas. Prints one table; see bench/README.md for how to read
// it. scripts/bench builds this in Release and runs it.

#include "bare_store.h"
#include "harness.h"
#include "seed.h"
#include "store_side.h"

#include "core/api/api_client.h"
#include "core/api/secure_store.h"
#include "core/storage/app_database.h"
#include "core/storage/background.h"
#include "core/storage/pin_hash.h"
#include "shared/models/app_user.h"
#include "shared/models/customer.h"
#include "shared/models/finance.h"
#include "shared/models/inventory_item.h"
#include "shared/models/menu.h"
#include "shared/models/pos_transaction.h"
#include "shared/utils/helpers.h"
#include "support/fake_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

using harness::Row;
using harness::Table;
using harness::timeUs;

namespace {

// measureFirstPush starts this same program again with the flag, and main then takes the
// firstPushChild path instead of the whole benchmark.
const QString kFirstPushFlag = QStringLiteral("--first-push");
// runAll draws the business and owner ids from this value and seeds the rows from the value plus
// one, so the two sequences do not start from the same seed.
constexpr std::uint64_t kSeed = 20250305;

// --- records for the writes, and the same values as the bare side binds them ---

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// An absent value stays absent and is bound as NULL; a present but empty text stays an empty text.
// The two must not be merged, or the sides would store different rows.
bare::OptText utf8(const std::optional<QString> &text)
{
    return text ? bare::OptText(text->toStdString()) : std::nullopt;
}

// The index makes the records of a run differ: k = 7 gives the description "Sale QV10000007" and
// the amount 2507. The id is generated anew on each call and does not depend on k.
IncomeRecord makeIncome(const QString &bizId, int k)
{
    IncomeRecord r;
    r.id = generateId();
    r.bizId = bizId;
    r.description = QStringLiteral("Sale QV%1").arg(10000000 + k);
    r.category = IncomeRecord::categorySales;
    r.amount = 2500 + k;
    r.date = nowLocal();
    // Reuses the time already taken, so both columns hold the same instant.
    r.createdAt = r.date;
    return r;
}

bare::Income bareIncome(const IncomeRecord &r)
{
    // Filled by position, so the order here must follow the fields of bare::Income. Several
    // neighbours are plain text, and swapping two of them would still compile.
    return {utf8(r.id),          utf8(r.bizId),         utf8(r.locationId), utf8(r.description),
            utf8(r.category),    r.amount,              utf8(r.date.toIso()), utf8(r.createdAt.toIso())};
}

POSTransaction makePosTransaction(const QString &bizId, const QString &staffId, int k)
{
    POSTransaction t;
    t.id = generateId();
    t.bizId = bizId;
    t.ref = QStringLiteral("QV%1").arg(20000000 + k);
    t.type = POSTransaction::typeWithdrawal;
    t.amount = 10000;
    t.commission = 100;
    // The balance steps down by 10000 and starts over after 40 records: k % 40 = 0 gives 500000
    // before and 490000 after, k % 40 = 39 gives 110000 before and 100000 after. It therefore
    // never goes below zero.
    t.floatBefore = 500000 - 10000.0 * (k % 40);
    t.floatAfter = t.floatBefore - 10000;
    t.staffId = staffId;
    t.staffName = QStringLiteral("Nkechi Obi");
    t.accountName = QStringLiteral("Cash Float");
    t.createdAt = nowLocal();
    return t;
}

bare::PosTransaction barePos(const POSTransaction &t)
{
    bare::PosTransaction b;
    b.id = utf8(t.id);
    b.bizId = utf8(t.bizId);
    b.locationId = utf8(t.locationId);
    b.ref = utf8(t.ref);
    b.type = utf8(t.type);
    b.amount = t.amount;
    b.commission = t.commission;
    b.floatBefore = t.floatBefore;
    b.floatAfter = t.floatAfter;
    b.staffId = utf8(t.staffId);
    b.staffName = utf8(t.staffName);
    b.subType = utf8(t.subType);
    b.accountName = utf8(t.accountName);
    b.commissionVia = utf8(t.commissionVia);
    b.createdAt = utf8(t.createdAt.toIso());
    return b;
}

InventoryItem makeNewItem(const QString &bizId, int k)
{
    InventoryItem item;
    item.id = generateId();
    item.bizId = bizId;
    item.name = QStringLiteral("Fresh Yam Tuber #%1").arg(k);
    item.category = QStringLiteral("Provisions");
    item.brand = QStringLiteral("Farm");
    item.size = QStringLiteral("Large");
    // The ll suffix keeps the sum in 64 bits, since the number does not fit in 32. k = 3 gives
    // 6159000000003.
    item.barcode = QString::number(6159000000000ll + k);
    item.unit = QStringLiteral("Unit");
    item.qty = 20;
    item.costPrice = 1800;
    item.sellingPrice = 2500;
    item.createdAt = nowLocal();
    item.updatedAt = item.createdAt;
    return item;
}

bare::Item bareItem(const InventoryItem &i)
{
    // A new column has to be added here as well as in bare::Item; a field left out would keep its
    // default and the bare side would write another value than the store.
    bare::Item b;
    b.id = utf8(i.id);
    b.bizId = utf8(i.bizId);
    b.name = utf8(i.name);
    b.category = utf8(i.category);
    b.brand = utf8(i.brand);
    b.type = utf8(i.type);
    b.size = utf8(i.size);
    b.color = utf8(i.color);
    b.barcode = utf8(i.barcode);
    b.description = utf8(i.description);
    b.piecesPerCarton = i.piecesPerCarton;
    b.unit = utf8(i.unit);
    b.qty = i.qty;
    b.costPrice = i.costPrice;
    b.sellingPrice = i.sellingPrice;
    b.wholesalePrice = i.wholesalePrice;
    b.lowAlert = i.lowAlert;
    b.isSerialized = i.isSerialized;
    b.captureSerialAtSale = i.captureSerialAtSale;
    b.requireSerialAtSale = i.requireSerialAtSale;
    b.isRawMaterial = i.isRawMaterial;
    b.createdAt = utf8(i.createdAt.toIso());
    b.updatedAt = utf8(i.updatedAt.toIso());
    return b;
}

// --- writes ---

struct WriteCase
{
    QString name;
    // Builds the inputs of call k (untimed); then runs call k on each side.
    std::function<void(int)> prepare;
    // Gets the same k that prepare was called with. The cases in runAll look their inputs up with
    // at(), which throws for an index that was not prepared.
    std::function<void(int)> ours;
    std::function<void(int)> bare;
};

// Per call, the median over rounds of each round's mean. The two sides take
// turns call by call, so a change in the machine's load reaches both; a
// background push is finished (untimed) before the next call starts.
Row measureWrite(const WriteCase &c, int rounds, int perRound, int &next)
{
    // One untimed call on each side comes first, so the costs of a first use stay out of the
    // rounds. It uses up an index like any other call.
    c.prepare(next);
    c.ours(next);
    harness::drainBackground();
    c.bare(next);
    ++next;

    std::vector<double> ours, theirs;
    for (int r = 0; r < rounds; ++r) {
        // Inputs for the whole round are built before its first timed call. With next = 1 and
        // perRound = 40, the round covers indices 1 to 40 and leaves next at 41.
        const int first = next;
        for (int i = 0; i < perRound; ++i)
            c.prepare(first + i);
        double sumOurs = 0, sumTheirs = 0;
        for (int i = 0; i < perRound; ++i) {
            sumOurs += timeUs([&] { c.ours(first + i); });
            // Reaching the time limit only prints a warning; the measurement goes on, and the bare
            // call that follows may then share the machine with a push still running.
            if (!harness::drainBackground())
                std::fprintf(stderr, "warning: background pushes still running after 30 s\n");
            sumTheirs += timeUs([&] { c.bare(first + i); });
        }
        // Each round adds one mean per side, so the median later taken over the rounds is little
        // moved by a single disturbed round.
        ours.push_back(sumOurs / perRound);
        theirs.push_back(sumTheirs / perRound);
        next += perRound;
    }
    return {c.name, harness::median(ours), harness::median(theirs)};
}

// --- reads ---

// Each side is called at least `minCalls` times and, while it has spent
// less than `budgetMs`, again (200 calls at most); the sides take turns.
// The median call of each.
Row measureRead(const QString &name, const std::function<qsizetype()> &ours,
                const std::function<qsizetype()> &theirs, int minCalls, double budgetMs)
{
    // These first calls are not timed. They warm up both sides and give the row counts to compare;
    // a difference is reported, but the timing still goes ahead.
    const qsizetype a = ours();
    const qsizetype b = theirs();
    if (a != b)
        std::fprintf(stderr, "warning: %s read %lld rows here and %lld on the bare side\n",
                     name.toUtf8().constData(), (long long)a, (long long)b);
    std::vector<double> oursUs, theirsUs;
    double spentOurs = 0, spentTheirs = 0;
    const auto wantsMore = [&](const std::vector<double> &calls, double spentUs) {
        // The minimum holds even when the budget is spent. With minCalls = 3 and a budget of 1500
        // ms, calls of 600 ms stop after three, and calls of 20 ms stop after 75. The budget is
        // given in milliseconds and the time spent in microseconds, hence the factor 1000.
        return int(calls.size()) < minCalls || (spentUs < budgetMs * 1000 && calls.size() < 200);
    };
    // Each side has its own budget, so the faster one usually makes more calls. Once one side has
    // finished, the other goes on alone.
    while (wantsMore(oursUs, spentOurs) || wantsMore(theirsUs, spentTheirs)) {
        if (wantsMore(oursUs, spentOurs)) {
            oursUs.push_back(timeUs([&] { ours(); }));
            spentOurs += oursUs.back();
        }
        if (wantsMore(theirsUs, spentTheirs)) {
            theirsUs.push_back(timeUs([&] { theirs(); }));
            spentTheirs += theirsUs.back();
        }
    }
    // The count in the label is the store's, taken from the untimed first call.
    return {QStringLiteral("%1 (%2 rows)").arg(name).arg(a), harness::median(oursUs), harness::median(theirsUs)};
}

// --- the PIN check ---

// The bare side of a PIN check: PBKDF2-HMAC-SHA256 over the salt and round
// count of the stored hash, then a constant-time comparison.
bool opensslVerify(const QByteArray &pin, const QByteArray &salt, int rounds, const QByteArray &expected)
{
    // The buffer takes the length of the expected hash, because that length sets how much PBKDF2
    // has to derive and keeps the comparison below within both arrays. It can start uninitialized
    // since a successful derivation fills it completely.
    QByteArray derived(expected.size(), Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pin.constData(), int(pin.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), int(derived.size()),
                          reinterpret_cast<unsigned char *>(derived.data()))
        != 1)
        throw std::runtime_error("PKCS5_PBKDF2_HMAC failed");
    return CRYPTO_memcmp(derived.constData(), expected.constData(), size_t(expected.size())) == 0;
}

Row measurePin()
{
    const QString pin = QStringLiteral("4821");
    // Hashed once, outside the timing. The bare side takes its salt and round count from this
    // result, so both sides do the same derivation.
    const QString stored = hashPin(pin);
    // pbkdf2-sha256$<rounds>$<salt>$<hash>; another form falls back to the
    // documented 100,000 rounds with a 16-byte salt and 32-byte hash.
    const QStringList parts = stored.split(QLatin1Char('$'));
    int rounds = 100000;
    QByteArray salt(16, 's'), hash(32, 'h');
    if (parts.size() == 4) {
        rounds = parts.at(1).toInt();
        salt = QByteArray::fromBase64(parts.at(2).toLatin1());
        hash = QByteArray::fromBase64(parts.at(3).toLatin1());
    } else {
        std::fprintf(stderr, "note: unknown PIN hash form; the bare side uses 100,000 rounds\n");
    }

    const QByteArray pinBytes = pin.toUtf8();
    // Makes sure that the timed calls take the path of a correct PIN. A refusal throws and ends
    // the run, because the figures would then not describe a successful check.
    if (!verifyPin(pin, stored))
        throw std::runtime_error("verifyPin refused the right PIN");
    // Compared only when the salt and hash were read from the stored text; the fallback values
    // serve for timing alone and could not match.
    if (parts.size() == 4 && !opensslVerify(pinBytes, salt, rounds, hash))
        std::fprintf(stderr, "warning: OpenSSL's PBKDF2 does not reproduce the stored hash\n");

    // The sides alternate here too, and the results of the checks are dropped because both were
    // tested above.
    std::vector<double> ours, theirs;
    for (int i = 0; i < 5; ++i) {
        ours.push_back(timeUs([&] { verifyPin(pin, stored); }));
        theirs.push_back(timeUs([&] { opensslVerify(pinBytes, salt, rounds, hash); }));
    }
    return {QStringLiteral("verifyPin vs PKCS5_PBKDF2_HMAC (%1 rounds, SHA-256)").arg(rounds),
            harness::median(ours), harness::median(theirs)};
}

// --- the first pushing call after start, in a process of its own ---

// Prints "<first ours> <later ours> <first bare> <later bare>" in
// microseconds: the first new item saved through a fresh store and client,
// and the median of the next ones; the same on a fresh bare connection to a
// file with the same schema.
int firstPushChild()
{
    // One first call and ten later ones; the row label in measureFirstPush names the ten, so the
    // two must change together.
    constexpr int kCalls = 11;
    SignedInService service;
    QTemporaryDir dir;
    const QString oursPath = dir.filePath(QStringLiteral("tovra.db"));
    const QString barePath = dir.filePath(QStringLiteral("bare.db"));
    {
        // Lets the store create the schema in the bare side's file. The inner scope destroys this
        // AppDatabase before bare::Store opens the same path.
        AppDatabase schemaOnly(barePath);
        schemaOnly.getMeta(QStringLiteral("last_sync_at"));
    }
    bare::Store theirs(barePath);

    AppDatabase store(oursPath);
    store.setApiClient(service.client.get());
    // The file is opened first: what is measured is the push, not the open.
    store.getMeta(QStringLiteral("last_sync_at"));
    copyPragmas(connectionOf(oursPath), theirs);

    // Both forms of each item are built up front, so neither generating ids nor converting text is
    // counted in the calls below.
    std::vector<std::pair<InventoryItem, bare::Item>> items;
    for (int k = 0; k < kCalls; ++k) {
        const InventoryItem item = makeNewItem(service.bizId, k);
        items.emplace_back(item, bareItem(item));
    }

    std::vector<double> ours, bare;
    for (const auto &[item, bareItem] : items) {
        ours.push_back(timeUs([&] { store.upsertInventoryItem(item); }));
        // Lets the push of one call end before the next call is timed; otherwise the later calls
        // would overlap with work begun by earlier ones.
        harness::drainBackground();
    }
    // Runs after all the store's calls instead of taking turns with them, so no push from the
    // store is meant to be in flight here.
    for (const auto &[item, bareItem] : items)
        bare.push_back(timeUs([&] { theirs.upsertInventoryItem(bareItem, std::nullopt, std::nullopt); }));
    // measureFirstPush splits this line at single spaces and expects exactly four values, so
    // nothing else may be written to stdout in this process. The medians skip the first call of
    // each side.
    std::printf("%f %f %f %f\n", ours.front(), harness::median({ours.begin() + 1, ours.end()}), bare.front(),
                harness::median({bare.begin() + 1, bare.end()}));
    std::fflush(stdout);
    return 0;
}

std::vector<Row> measureFirstPush(int runs)
{
    std::vector<double> first, second, bareFirst, bareSecond;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        // A new process for each run is what makes the first call a true first one: state kept in
        // a process would otherwise carry over from the run before.
        child.start(QCoreApplication::applicationFilePath(), {kFirstPushFlag});
        // A run that fails or takes longer than 60 seconds is left out, and the medians cover the
        // remaining ones. If none succeeds, the medians are 0 and the table shows "-" as the
        // ratio.
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::fprintf(stderr, "warning: the first-push process failed: %s\n",
                         child.readAllStandardError().constData());
            continue;
        }
        const QList<QByteArray> values = child.readAllStandardOutput().trimmed().split(' ');
        if (values.size() != 4)
            continue;
        first.push_back(values.at(0).toDouble());
        second.push_back(values.at(1).toDouble());
        bareFirst.push_back(values.at(2).toDouble());
        bareSecond.push_back(values.at(3).toDouble());
    }
    return {{QStringLiteral("upsertInventoryItem (new), first call after start"), harness::median(first),
             harness::median(bareFirst)},
            {QStringLiteral("upsertInventoryItem (new), next 10 calls (median)"), harness::median(second),
             harness::median(bareSecond)}};
}

int runAll()
{
    const SeedSizes sizes;
    // Declared ahead of the store, which is handed a plain pointer to the client, so that the
    // service is destroyed after it. The same order lets both databases close before the temporary
    // directory is removed.
    SignedInService service;
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary directory");
    const QString oursPath = dir.filePath(QStringLiteral("tovra.db"));
    const QString barePath = dir.filePath(QStringLiteral("bare.db"));

    std::printf("Tovra store against the bare SQLite C API (SQLite %s, Qt %s)\n", sqlite3_libversion(), qVersion());
    std::printf("files in %s\n", QDir::toNativeSeparators(dir.path()).toUtf8().constData());
    // Other work on the machine moves every figure; say how busy it was.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average at start: %s\n", load.readLine().trimmed().constData());
    std::fflush(stdout);

    // The store makes the schema; the rows go in through the C API; the
    // bare side gets a copy of the same file.
    {
        AppDatabase schemaOnly(oursPath);
        schemaOnly.getMeta(QStringLiteral("last_sync_at"));
    }
    const auto seedStart = harness::Clock::now();
    // The local business and its owner have ids of the seed too, so the
    // whole file is the same on every run.
    IdSource ids(kSeed);
    // The order of these two calls is part of the seeded content: swapping them would exchange the
    // ids of the business and its owner.
    const QString bizId = ids.next();
    const QString ownerId = ids.next();
    const Seeded seeded = seedFile(oursPath, bizId, ownerId, kSeed + 1, sizes);
    // Done after seeding and before either side opens its file for the measurements, so both start
    // from the same rows. QFile::copy does not overwrite, so barePath must not exist yet.
    if (!QFile::copy(oursPath, barePath))
        throw std::runtime_error("cannot copy the seeded file");
    std::printf("seeded %d items, %d customers with %d invoices, %d debtors, %d income rows in %.1f s\n",
                sizes.items, sizes.customers, seeded.invoices, sizes.debtors, sizes.income,
                std::chrono::duration<double>(harness::Clock::now() - seedStart).count());

    AppDatabase store(oursPath);
    store.setApiClient(service.client.get());
    // Has the store open its file before connectionOf looks up the connection.
    store.getMeta(QStringLiteral("last_sync_at"));
    const QSqlDatabase ours = connectionOf(oursPath);
    bare::Store theirs(barePath);
    std::printf("pragmas on both: %s\n", copyPragmas(ours, theirs).join(QStringLiteral(", ")).toUtf8().constData());
    std::fflush(stdout);

    Table table;
    const std::string bareBiz = utf8(bizId);

    // Reads first, on the file as seeded.
    table.section(QStringLiteral("reads of the lists (median call)"));
    // Takes at least 3 timed calls and has a budget of 1500 ms for each side. The cast is needed
    // because std::vector counts in size_t while the comparison works with qsizetype.
    table.add(measureRead(
        QStringLiteral("getCustomers"), [&] { return store.getCustomers(bizId).size(); },
        [&] { return qsizetype(theirs.getCustomers(bareBiz).size()); }, 3, 1500));
    table.add(measureRead(
        QStringLiteral("getInvoices"), [&] { return store.getInvoices(bizId).size(); },
        [&] { return qsizetype(theirs.getInvoices(bareBiz).size()); }, 3, 1500));
    table.add(measureRead(
        QStringLiteral("getDebtors (goal: 3x)"), [&] { return store.getDebtors(bizId).size(); },
        [&] { return qsizetype(theirs.getDebtors(bareBiz).size()); }, 5, 1000));
    table.add(measureRead(
        QStringLiteral("getInventory"), [&] { return store.getInventory(bizId).size(); },
        [&] { return qsizetype(theirs.getInventory(bareBiz).size()); }, 5, 1000));
    table.add(measureRead(
        QStringLiteral("getIncome"), [&] { return store.getIncome(bizId).size(); },
        [&] { return qsizetype(theirs.getIncome(bareBiz).size()); }, 3, 1500));

    // Inputs of the writes, built before each round (untimed) in the form
    // each side takes them; index k is one call.
    struct Credit
    {
        QString customerId, saleId, saleRef;
        std::string bareCustomerId, bareSaleId, bareSaleRef;
        double amount = 0;
    };
    // Maps rather than vectors, because the indices of one case are not contiguous: the shared
    // counter gives the ones between to the other cases.
    std::map<int, Credit> credits;
    std::map<int, std::pair<IncomeRecord, bare::Income>> incomes;
    std::map<int, std::pair<POSTransaction, bare::PosTransaction>> transactions;
    std::map<int, std::pair<InventoryItem, bare::Item>> newItems, editedItems;
    const QString actorId = ownerId;
    const QString actorName = QStringLiteral("Nkechi Obi");
    const bare::OptText bareActorId = utf8(actorId);
    const bare::OptText bareActorName = utf8(actorName);
    // Pairs a record with its bare form, so both sides write the same id, times and amounts.
    // Called from prepare, which keeps the conversion out of the timing.
    const auto both = [](auto record, auto toBare) { return std::pair(record, toBare(record)); };

    const std::vector<WriteCase> writes{
        {QStringLiteral("addCustomerCredit (1 read, 1 update, 2 inserts)"),
         [&](int k) {
             Credit c;
             // Goes round the seeded customers, so one customer can be credited several times.
             // Both files receive the same credits in the same order, which keeps their balances
             // in step.
             c.customerId = seeded.customerIds.at(k % seeded.customerIds.size());
             c.saleId = generateId();
             c.saleRef = QStringLiteral("QV%1").arg(30000000 + k);
             c.bareCustomerId = utf8(c.customerId);
             c.bareSaleId = utf8(c.saleId);
             c.bareSaleRef = utf8(c.saleRef);
             // Stays positive for every index, so each call also opens an invoice and does the two
             // inserts named in the label.
             c.amount = 1500 + k;
             credits[k] = c;
         },
         [&](int k) {
             const Credit &c = credits.at(k);
             store.addCustomerCredit(c.customerId, c.saleId, c.amount, c.saleRef);
         },
         [&](int k) {
             const Credit &c = credits.at(k);
             theirs.addCustomerCredit(c.bareCustomerId, c.bareSaleId, c.amount, c.bareSaleRef);
         }},
        {QStringLiteral("addPOSTransaction (1 insert)"),
         [&](int k) { transactions[k] = both(makePosTransaction(bizId, actorId, k), barePos); },
         [&](int k) { store.addPOSTransaction(transactions.at(k).first); },
         [&](int k) { theirs.addPOSTransaction(transactions.at(k).second); }},
        {QStringLiteral("addIncome (1 insert)"), [&](int k) { incomes[k] = both(makeIncome(bizId, k), bareIncome); },
         [&](int k) { store.addIncome(incomes.at(k).first); },
         [&](int k) { theirs.addIncome(incomes.at(k).second); }},
        {QStringLiteral("upsertInventoryItem, new (1 read, 1 insert)"),
         [&](int k) { newItems[k] = both(makeNewItem(bizId, k), bareItem); },
         [&](int k) { store.upsertInventoryItem(newItems.at(k).first); },
         [&](int k) { theirs.upsertInventoryItem(newItems.at(k).second, std::nullopt, std::nullopt); }},
        {QStringLiteral("upsertInventoryItem, edited (1 read, 1 update, audit)"),
         [&](int k) {
             // Each call edits another seeded item: a new selling price, so
             // the edit is audited.
             auto item = store.getInventoryItemById(seeded.itemIds.at(k % seeded.itemIds.size()));
             // Read from the store's file only. That serves both sides, since the bare file
             // started as a copy and gets the same edits.
             if (!item)
                 throw std::runtime_error("a seeded item is missing");
             item->sellingPrice += 50;
             item->updatedAt = nowLocal();
             editedItems[k] = both(*item, bareItem);
         },
         [&](int k) { store.upsertInventoryItem(editedItems.at(k).first, actorId, actorName); },
         [&](int k) { theirs.upsertInventoryItem(editedItems.at(k).second, bareActorId, bareActorName); }},
    };

    // One counter runs through all cases and both modes, so no index is used twice. With FULL a
    // case takes 1 + 5 * 40 = 201 indices, so the five cases use 0 to 1004 and the first case with
    // OFF starts at 1005.
    int next = 0;
    struct Mode
    {
        QString pragma;
        QString heading;
        int rounds;
        int perRound;
    };
    // With FULL a commit waits for the disk, which can hide much of the difference between the
    // sides; with OFF it does not wait, so the work of the code itself makes up more of each
    // figure.
    const Mode modes[] = {
        {QStringLiteral("FULL"), QStringLiteral("writes, synchronous=FULL on both (mean call, median of 5 rounds of 40)"),
         5, 40},
        {QStringLiteral("OFF"), QStringLiteral("writes, synchronous=OFF on both (mean call, median of 5 rounds of 200)"),
         5, 200},
    };
    for (const Mode &mode : modes) {
        // Set on both connections before any case of the mode runs, or one side would pay for disk
        // syncs that the other skips.
        setSynchronous(ours, theirs, mode.pragma);
        table.section(mode.heading);
        for (const WriteCase &c : writes)
            table.add(measureWrite(c, mode.rounds, mode.perRound, next));
    }
    // Puts both connections back to FULL after the last mode. The processes started below use
    // files of their own and are not affected by it.
    setSynchronous(ours, theirs, QStringLiteral("FULL"));

    table.section(QStringLiteral("PIN check (median of 5)"));
    table.add(measurePin());

    table.section(QStringLiteral("start-up: fresh process, fake service on 127.0.0.1, synchronous=FULL (median of 5 processes)"));
    for (const Row &row : measureFirstPush(5))
        table.add(row);

    // The table reaches stdout only here. An exception earlier in the run leaves just the progress
    // lines on stderr.
    table.print();
    // Gives pushes still in flight time to finish before the store and the service they use are
    // destroyed on return.
    harness::drainBackground();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the arguments are read, the event loop is run or the path of this program
    // is asked for.
    QCoreApplication app(argc, argv);
    try {
        if (app.arguments().contains(kFirstPushFlag))
            return firstPushChild();
        return runAll();
    } catch (const std::exception &error) {
        // Ends a failed run with exit code 1. In the first-push process this is also how the
        // parent learns that the run has to be left out.
        std::fprintf(stderr, "bench_store: %s\n", error.what());
        return 1;
    }
}
