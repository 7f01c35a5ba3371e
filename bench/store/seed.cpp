/*
 * Fills an existing database file with made-up data for one business, drawn from seeded generators
 * so that the same seed and sizes repeat the same rows. seedFile() writes everything in one
 * transaction: the business and its owner, then stock, customers, debtors and income, then sales,
 * expenses and POS transactions. Sales come after items and customers because they draw on the ids
 * and facts those steps leave behind, and what each customer owes is written back once the sales
 * are done. The draws share one sequence, so adding, removing or moving one changes the values
 * that come after it. seedYearBusiness() runs AppDatabase on the file first, then seeds it with
 * the one-year sizes.
 */
#include "seed.h"
#include "core/storage/app_database.h"

#include "shared/utils/helpers.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// The word lists pick() draws from. An index is a draw modulo the list's size, so adding or moving
// a word changes the rows a given seed produces. Words repeat between rows, which is why the names
// built from them end in the row's number.
const std::array kFirstNames{"Adaeze", "Chinedu", "Bola", "Emeka", "Funke", "Ibrahim", "Ngozi", "Tunde",
                             "Aisha", "Kelechi", "Yetunde", "Segun", "Halima", "Obinna", "Zainab", "Uche"};
const std::array kLastNames{"Okafor", "Adeyemi", "Bello", "Eze", "Ogunleye", "Musa", "Nwosu", "Balogun",
                            "Abubakar", "Okonkwo", "Afolabi", "Danjuma", "Ibekwe", "Lawal", "Obi", "Yusuf"};
// The part before the first space is stored as the item's brand.
const std::array kProducts{"Peak Milk", "Indomie Noodles", "Golden Penny Semovita", "Dangote Sugar",
                           "Milo Refill", "Titus Sardine", "Kings Oil", "Honeywell Flour", "Coca-Cola",
                           "Malta Guinness", "Dettol Soap", "Omo Detergent", "Bournvita", "Cabin Biscuit",
                           "Mama Gold Rice", "Gino Tomato Paste"};
const std::array kSizes{"50g", "70g", "400g", "500g", "1kg", "2kg", "5kg", "35cl", "50cl", "1L", "5L"};
const std::array kCategories{"Provisions", "Drinks", "Toiletries", "Grains", "Beverages", "Other"};
const std::array kUnits{"Unit", "Pack", "Carton", "Bag", "Bottle"};
const std::array kIncomeCategories{"Sales", "POS Commission", "Credit Received", "Other"};

// Owns the connection. sqlite3_close() refuses while a statement is still open, so each Insert has
// to be gone before its Db is; seedFile() sees to that by declaring the Db first. Closing with a
// transaction still open rolls it back, so an exception halfway leaves none of the rows.
class Db
{
public:
    explicit Db(const QString &path)
    {
        // Without the create flag a missing file is an error, not a new empty database.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the file to seed: " + std::string(sqlite3_errmsg(m_db)));
    }
    ~Db() { sqlite3_close(m_db); }

    void exec(const char *sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            // Copied before sqlite3_free(), because the buffer belongs to SQLite and the exception
            // needs the text afterwards.
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(std::string(sql) + ": " + message);
        }
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// One prepared INSERT, bound column by column and run once per row.
class Insert
{
public:
    Insert(Db &db, const char *sql)
    {
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db.handle()));
    }
    ~Insert() { sqlite3_finalize(m_statement); }

    // Binds the next placeholder, so the calls in a chain must follow the order of the question
    // marks in the SQL. An empty or null QString is stored as empty text; a NULL column needs
    // null() or optText().
    Insert &text(const QString &value)
    {
        const QByteArray bytes = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, since `bytes` is gone when this method
        // returns.
        sqlite3_bind_text(m_statement, ++m_index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert &null()
    {
        sqlite3_bind_null(m_statement, ++m_index);
        return *this;
    }
    // The value is worked out by the caller even when `present` is false. A draw inside the
    // argument, such as phone(random), therefore advances the generator for every row, whether or
    // not it is stored.
    Insert &optText(bool present, const QString &value) { return present ? text(value) : null(); }
    Insert &real(double value)
    {
        sqlite3_bind_double(m_statement, ++m_index, value);
        return *this;
    }
    Insert &integer(long long value)
    {
        sqlite3_bind_int64(m_statement, ++m_index, value);
        return *this;
    }
    // Writes the row and makes the statement ready for the next one. A placeholder that was not
    // bound goes in as NULL.
    void run()
    {
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            throw std::runtime_error(std::string("seeding: ") + sqlite3_errmsg(sqlite3_db_handle(m_statement)));
        sqlite3_reset(m_statement);
        // A reset alone keeps the old bindings, so without this a value from the last row could
        // turn up in the next.
        sqlite3_clear_bindings(m_statement);
        m_index = 0;
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    // The placeholder bound last. SQLite counts them from 1, hence the increment before each use.
    int m_index = 0;
};

// Local times in the stored form, spread over the two years before the
// start of 2025.
class Clock
{
public:
    // spanDays must be above zero, because randomMs() takes a remainder by the span. It is widened
    // before the multiplication: 730 days are 63072000000 ms, too much for 32 bits. The generator
    // is held by reference, so times and other values share one sequence.
    Clock(std::mt19937_64 &random, int spanDays) : m_random(random), m_spanMs(std::uint64_t(spanDays) * 24 * 3600 * 1000)
    {
        m_end = QDateTime(QDate(2025, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    }
    // The remainder runs from 0 to the span less one, so a time can equal m_end but never lies
    // after it.
    qint64 randomMs() { return m_end - qint64(m_random() % m_spanMs); }
    // Each field has a fixed width, so comparing two of these strings compares the times they
    // show. The sales step relies on this to find a customer's first debt. No time zone is
    // written.
    static QString text(qint64 ms)
    {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    }
    QString randomText() { return text(randomMs()); }

private:
    std::mt19937_64 &m_random;
    std::uint64_t m_spanMs = 0;
    qint64 m_end = 0;
};

// Takes a list with size() and an index operator, which must not be empty. The result points at
// the list's own literal, so nothing has to be freed.
template <typename List>
const char *pick(std::mt19937_64 &random, const List &list)
{
    return list[random() % list.size()];
}

// Pads the draw to eight digits, so the length is always 11: a draw of 1234 gives 08000001234.
QString phone(std::mt19937_64 &random)
{
    return QStringLiteral("080%1").arg(qulonglong(random() % 100000000ull), 8, 10, QLatin1Char('0'));
}

} // namespace

// Formats two draws as a version 4 UUID: the 4 is fixed in the format string, and 0x8000 with 14
// random bits sets the variant. For high 0123456789abcdef and low fedcba9876543210 the result is
// 01234567-89ab-4def-bedc-ba9876543210. That is 36 characters, which fit the buffer with their
// terminator.
QString IdSource::next()
{
    const std::uint64_t high = m_random();
    const std::uint64_t low = m_random();
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%08x-%04x-4%03x-%04x-%012llx", unsigned(high >> 32),
                  unsigned((high >> 16) & 0xffff), unsigned(high & 0x0fff), unsigned(0x8000 | ((low >> 48) & 0x3fff)),
                  (unsigned long long)(low & 0xffffffffffffull));
    return QString::fromLatin1(buffer);
}

// Creates no tables, so the file must already hold the schema. What it returns are the ids and
// counts gathered while writing, not read back from the file.
Seeded seedFile(const QString &path, const QString &bizId, const QString &ownerId, std::uint64_t seed,
                const SeedSizes &sizes)
{
    std::mt19937_64 random(seed);
    // The ids have a generator of their own, started from a changed seed, so drawing one more id
    // leaves the amounts, names and times as they were.
    IdSource ids(seed ^ 0x9e3779b97f4a7c15ull);
    Clock clock(random, sizes.spanDays);
    Seeded seeded;

    Db db(path);
    // One transaction for all rows: it makes the seeding all or nothing and spares SQLite a commit
    // for each INSERT.
    db.exec("BEGIN");
    const QString started = Clock::text(clock.randomMs());

    // The temporary Insert lives until the end of this full expression, so its statement is
    // finalized right after run().
    Insert(db, "INSERT INTO business (id, name, type, modules, owner_user_id, address, vat_enabled, vat_rate, "
               "stock_field_config, allow_price_override, created_at, updated_at) "
               "VALUES (?, 'Mama Nkechi Stores', 'retail', '[\"inventory\",\"pos\"]', ?, '12 Allen Avenue, Ikeja', "
               "0, 7.5, '', 0, ?, ?)")
        .text(bizId)
        .text(ownerId)
        .text(started)
        .text(started)
        .run();
    Insert(db, "INSERT INTO users (id, biz_id, name, phone, pin, role, is_active, permissions, synced, created_at) "
               "VALUES (?, ?, 'Nkechi Obi', '08030000001', '', 'owner', 1, '[]', 1, ?)")
        .text(ownerId)
        .text(bizId)
        .text(started)
        .run();

    // Both ids are drawn in any case, because units, batches and income refer to them. The rows in
    // locations, and the ids handed back in `seeded`, are written only when sales are asked for.
    const QString locations[] = {ids.next(), ids.next()};
    const QString locationNames[] = {QStringLiteral("Ikeja shop"), QStringLiteral("Yaba shop")};
    const bool withSales = sizes.sales > 0;
    if (withSales) {
        Insert location(db, "INSERT INTO locations (id, biz_id, name, address, phone, type, is_default, is_active, "
                            "synced, created_at, updated_at) VALUES (?, ?, ?, NULL, NULL, 'branch', ?, 1, 1, ?, ?)");
        for (int i = 0; i < 2; ++i) {
            location.text(locations[i]).text(bizId).text(locationNames[i]).integer(i == 0).text(started).text(started).run();
            seeded.locationIds << locations[i];
        }
    }

    // What the sales need to know of each item.
    struct ItemFacts
    {
        QString name;
        double cost = 0;
        double price = 0;
        bool serialized = false;
    };
    // Runs parallel to seeded.itemIds: both grow by one entry per item, so one index finds the id
    // in one and the facts in the other.
    std::vector<ItemFacts> facts;
    {
        Insert item(db, "INSERT INTO inventory (id, biz_id, name, category, brand, type, size, color, barcode, "
                        "description, pieces_per_carton, unit, qty, cost_price, selling_price, wholesale_price, "
                        "low_alert, is_serialized, capture_serial_at_sale, require_serial_at_sale, "
                        "is_raw_material, cogs_expensed, synced, archived, archived_at, created_at, updated_at) "
                        "VALUES (?, ?, ?, ?, ?, '', ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 1, 0, NULL, "
                        "?, ?)");
        Insert batch(db, "INSERT INTO inventory_batches (id, item_id, location_id, qty, expiry_date, cost_price, "
                         "batch_no, synced, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)");
        Insert unit(db, "INSERT INTO device_units (id, item_id, location_id, serial_no, model_no, specs, condition, "
                        "cost_price, selling_price, status, sale_id, received_at, sold_at, synced, created_at, "
                        "updated_at) VALUES (?, ?, ?, ?, ?, '{}', 'new', ?, ?, ?, NULL, ?, ?, 1, ?, ?)");
        // The last items are devices tracked unit by unit, ten units each.
        const int serializedItems = std::min(sizes.items, (sizes.deviceUnits + 9) / 10);
        // With 100 items and 25 units, (25 + 9) / 10 gives 3 serialized items and leaves 97 with
        // batches. Those 97 come first, which lets the sales pick them by index alone.
        const int batchedItems = sizes.items - serializedItems;
        int unitsLeft = sizes.deviceUnits;
        for (int i = 0; i < sizes.items; ++i) {
            const QString id = ids.next();
            seeded.itemIds << id;
            const bool serialized = i >= batchedItems;
            const QString product = QString::fromUtf8(pick(random, kProducts));
            const QString size = QString::fromUtf8(pick(random, kSizes));
            const double cost = double(100 + random() % 20000);
            const QString created = clock.randomText();
            const QString name = QStringLiteral("%1 %2 #%3").arg(product, size).arg(i);
            facts.push_back({name, cost, cost * 1.25, serialized});

            // The stock: batches (their sum is the item's qty), units in
            // stock, or a plain figure when neither is seeded.
            qint64 qty = 0;
            if (serialized) {
                // The last device item takes what remains: 25 units are dealt out as 10, 10 and 5.
                const int count = std::min(10, unitsLeft);
                unitsLeft -= count;
                for (int n = 0; n < count; ++n) {
                    // Two in five units are sold. They keep their row, with the time received
                    // standing as the time sold, but only unsold ones count towards the item's
                    // qty.
                    const bool sold = random() % 5 < 2;
                    const QString received = clock.randomText();
                    unit.text(ids.next())
                        .text(id)
                        .text(locations[0])
                        .text(QStringLiteral("SN%1").arg(qulonglong(random() % 10000000000ull), 10, 10, QLatin1Char('0')))
                        .text(QStringLiteral("M-%1").arg(i))
                        .real(cost)
                        .real(cost * 1.25)
                        .text(sold ? QStringLiteral("sold") : QStringLiteral("in_stock"))
                        .text(received)
                        .optText(sold, received)
                        .text(received)
                        .text(received)
                        .run();
                    if (!sold)
                        ++qty;
                }
            } else if (sizes.batches > 0) {
                // Deals the remainder to the first items. With 10 batches for 4 items each gets 2,
                // and items 0 and 1 get one more, so exactly 10 are written. The divisor can't be
                // zero here, since this branch is reached only for an index below batchedItems.
                const int count = sizes.batches / batchedItems + (i < sizes.batches % batchedItems ? 1 : 0);
                for (int n = 0; n < count; ++n) {
                    // A quarter of the batches are sold out: they keep their row.
                    const qint64 batchQty = random() % 4 == 0 ? 0 : qint64(1 + random() % 120);
                    const bool dated = random() % 5 < 2;
                    const QString at = clock.randomText();
                    // Every fourth batch of an item goes to the second shop, and every other one
                    // has a batch number. An expiry date falls 0 to 539 days after 1 January 2025
                    // and is drawn only for dated batches.
                    batch.text(ids.next())
                        .text(id)
                        .text(locations[n % 4 == 3 ? 1 : 0])
                        .integer(batchQty)
                        .optText(dated, dated ? QDate(2025, 1, 1).addDays(qint64(random() % 540)).toString(Qt::ISODate)
                                              : QString())
                        .real(cost)
                        .optText(n % 2 == 0, QStringLiteral("B%1-%2").arg(i).arg(n))
                        .text(at)
                        .text(at)
                        .run();
                    qty += batchQty;
                }
            } else {
                qty = qint64(random() % 500);
            }

            // Written after the item's units or batches because qty is known only now. Every third
            // item comes in cartons of 12 with a wholesale price 15% above cost; the others get 1
            // piece and a wholesale price of 0. The barcode keeps 13 digits, as less than
            // 1000000000 is added to its base.
            item.text(id)
                .text(bizId)
                .text(name)
                .text(QString::fromUtf8(pick(random, kCategories)))
                .text(product.section(QLatin1Char(' '), 0, 0))
                .text(size)
                .text(QString::number(6150000000000ull + random() % 1000000000ull))
                .text(i % 4 == 0 ? QStringLiteral("Sold by the piece or by the carton") : QString())
                .integer(i % 3 == 0 ? 12 : 1)
                .text(QString::fromUtf8(pick(random, kUnits)))
                .integer(qty)
                .real(cost)
                .real(cost * 1.25)
                .real(i % 3 == 0 ? cost * 1.15 : 0)
                .integer(5)
                .integer(serialized ? 1 : 0)
                .text(created)
                .text(created)
                .run();
        }
    }

    {
        Insert customer(db, "INSERT INTO customers (id, biz_id, name, phone, email, note, customer_type, "
                            "marketing_consent, total_owed, debt_since, synced, created_at, updated_at) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)");
        Insert credit(db, "INSERT INTO customer_credits (id, customer_id, amount, synced, created_at) "
                          "VALUES (?, ?, ?, 1, ?)");
        Insert invoice(db, "INSERT INTO invoices (id, biz_id, customer_id, customer_name, sale_id, ref, total, "
                           "amount_paid, status, synced, created_at, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)");
        for (int i = 0; i < sizes.customers; ++i) {
            const QString id = ids.next();
            seeded.customerIds << id;
            const QString name = QStringLiteral("%1 %2 %3")
                                     .arg(QString::fromUtf8(pick(random, kFirstNames)),
                                          QString::fromUtf8(pick(random, kLastNames)))
                                     .arg(i);
            const qint64 createdMs = clock.randomMs();
            // When sales are seeded they write the invoices, so none are made here and owed stays
            // 0 for now. Otherwise customers 0, 1 and 2 get 0, 1 and 2 invoices, and the pattern
            // repeats.
            const int invoices = withSales || i % 3 == 0 ? 0 : (i % 3 == 1 ? 1 : 2);
            double owed = 0;
            qint64 firstDebt = 0;
            for (int n = 0; n < invoices; ++n) {
                // The credit and its invoice share this id, which is what ties the two rows
                // together.
                const QString creditId = ids.next();
                const double total = double(500 + random() % 50000);
                // Only a first invoice can be part paid. For customer 5, with invoices of 4000 and
                // 1000, 2000 is paid and 3000 stays owed, while the credit rows keep the full
                // totals.
                const double paid = n == 0 && i % 5 == 0 ? total / 2 : 0;
                // One day after the customer was created for the first invoice, two for the
                // second. These dates can therefore pass the clock's end by up to two days.
                const qint64 at = createdMs + qint64(n + 1) * 86400000;
                // Zero means no debt yet. The dates rise with n, so the first one met is the
                // earliest.
                if (firstDebt == 0)
                    firstDebt = at;
                owed += total - paid;
                credit.text(creditId).text(id).real(total).text(Clock::text(at)).run();
                invoice.text(creditId)
                    .text(bizId)
                    .text(id)
                    .text(name)
                    .text(ids.next())
                    .text(QStringLiteral("QV%1").arg(qulonglong(10000000 + random() % 90000000)))
                    .real(total)
                    .real(paid)
                    .text(paid > 0 ? QStringLiteral("partial") : QStringLiteral("unpaid"))
                    .text(Clock::text(at))
                    .text(Clock::text(at))
                    .run();
                ++seeded.invoices;
            }
            // Follows the invoices because total_owed and debt_since come from them. Without a
            // debt, debt_since is NULL and the text made from firstDebt is dropped.
            customer.text(id)
                .text(bizId)
                .text(name)
                .optText(i % 4 != 0, phone(random))
                .optText(i % 10 == 0, QStringLiteral("customer%1@example.com").arg(i))
                .optText(i % 7 == 0, QStringLiteral("Prefers delivery on Saturdays"))
                .text(i % 6 == 0 ? QStringLiteral("wholesale") : QStringLiteral("retail"))
                .integer(i % 2)
                .real(owed)
                .optText(owed > 0, Clock::text(firstDebt))
                .text(Clock::text(createdMs))
                .text(Clock::text(createdMs))
                .run();
        }
    }

    {
        Insert debtor(db, "INSERT INTO debtors (id, biz_id, name, phone, total_owed, note, payments, synced, "
                          "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)");
        for (int i = 0; i < sizes.debtors; ++i) {
            QStringList payments;
            const int count = int(random() % 4);
            // Builds the JSON objects by hand; joined with commas and put in brackets below, no
            // payments become "[]". total_owed is drawn separately and isn't worked out from them.
            for (int n = 0; n < count; ++n)
                payments << QStringLiteral("{\"amount\":%1,\"date\":\"%2\"}")
                                .arg(double(200 + random() % 5000))
                                .arg(clock.randomText());
            const QString created = clock.randomText();
            debtor.text(ids.next())
                .text(bizId)
                .text(QStringLiteral("%1 %2 %3")
                          .arg(QString::fromUtf8(pick(random, kFirstNames)),
                               QString::fromUtf8(pick(random, kLastNames)))
                          .arg(i))
                .optText(i % 3 != 0, phone(random))
                .real(double(1000 + random() % 200000))
                .optText(i % 5 == 0, QStringLiteral("Owes from the market stall"))
                .text(QLatin1Char('[') + payments.join(QLatin1Char(',')) + QLatin1Char(']'))
                .text(created)
                .text(created)
                .run();
        }
    }

    {
        Insert income(db, "INSERT INTO income (id, biz_id, location_id, description, category, amount, date, "
                          "voided, voided_at, synced, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, NULL, 1, ?)");
        for (int i = 0; i < sizes.income; ++i) {
            const QString at = clock.randomText();
            // 0 and 1 choose a shop and 2 stores no location. The array index below needs its own
            // guard, because the argument is evaluated even when optText() stores NULL.
            const int where = int(random() % 3);
            income.text(ids.next())
                .text(bizId)
                .optText(where < 2, where < 2 ? locations[where] : QString())
                .text(QStringLiteral("Sale QV%1").arg(qulonglong(10000000 + random() % 90000000)))
                .text(QString::fromUtf8(pick(random, kIncomeCategories)))
                .real(double(100 + random() % 100000) / 4)
                .text(at)
                .text(at)
                .run();
        }
    }

    // Needs at least one item and one customer: lines are built from `facts`, and a sale with a
    // debt takes a remainder by the number of customers. Stock is not touched, so the qty figures
    // stay as the items step wrote them.
    if (withSales) {
        Insert sale(db, "INSERT INTO sales (id, biz_id, ref, items, total, discount, vat_amount, type, payments, "
                        "customer_id, customer_name, location_id, location_name, staff_id, staff_name, voided, synced, "
                        "created_at) VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, 'Nkechi Obi', ?, 1, ?)");
        Insert income(db, "INSERT INTO income (id, biz_id, location_id, description, category, amount, date, "
                          "voided, voided_at, synced, created_at) VALUES (?, ?, ?, ?, 'Sales', ?, ?, ?, ?, 1, ?)");
        Insert credit(db, "INSERT INTO customer_credits (id, customer_id, amount, synced, created_at) "
                          "VALUES (?, ?, ?, 1, ?)");
        Insert invoice(db, "INSERT INTO invoices (id, biz_id, customer_id, customer_name, sale_id, ref, total, "
                           "amount_paid, status, synced, created_at, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)");
        Insert audit(db, "INSERT INTO audit_log (id, biz_id, location_id, actor_id, actor_name, action, entity_type, "
                         "entity_name, detail, synced, created_at) VALUES (?, ?, ?, ?, 'Nkechi Obi', ?, ?, ?, ?, 1, ?)");
        // Writes one audit row with the owner as the actor and counts it. It binds through the
        // shared `audit` statement, so each call must run to its end before the next begins.
        const auto audited = [&](const QString &at, const QString &location, const char *action, const char *entityType,
                                 const QString &entityName, const QString &detail) {
            audit.text(ids.next())
                .text(bizId)
                .text(location)
                .text(ownerId)
                .text(QString::fromLatin1(action))
                .text(QString::fromLatin1(entityType))
                .text(entityName)
                .text(detail)
                .text(at)
                .run();
            ++seeded.auditEntries;
        };

        // The customers' names and what each owes after the year.
        QHash<QString, QString> customerNames;
        for (const QString &id : seeded.customerIds)
            customerNames.insert(id, QString());
        {
            Db &d = db;
            sqlite3_stmt *names = nullptr;
            // Runs on the seeding connection, which sees the customers although they are not
            // committed yet.
            sqlite3_prepare_v2(d.handle(), "SELECT id, name FROM customers", -1, &names, nullptr);
            while (sqlite3_step(names) == SQLITE_ROW)
                customerNames.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(names, 0))),
                                     QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(names, 1))));
            sqlite3_finalize(names);
        }
        QHash<QString, std::pair<double, QString>> owedBy; // customer -> (owed, first debt)
        // Serialized items stand at the end, so every index below this count is an item without
        // device units.
        const int batchedItems = int(std::count_if(facts.begin(), facts.end(), [](const ItemFacts &f) { return !f.serialized; }));

        for (int k = 0; k < sizes.sales; ++k) {
            const QString id = ids.next();
            // Eight drawn digits and then the sale's number modulo 1000 in three digits: sale 1042
            // has a ref ending in 042.
            const QString ref = QStringLiteral("QV%1%2").arg(qulonglong(10000000 + random() % 90000000)).arg(k % 1000, 3, 10, QLatin1Char('0'));
            const QString at = clock.randomText();
            const int where = random() % 5 == 0 ? 1 : 0;
            QJsonArray lines;
            double total = 0;
            const int lineCount = 1 + int(random() % 4);
            for (int n = 0; n < lineCount; ++n) {
                // The max() keeps the divisor above zero when every item is serialized; the index
                // is then 0.
                const int index = int(random() % std::max(batchedItems, 1));
                const ItemFacts &f = facts.at(index);
                const qint64 qty = qint64(1 + random() % 5);
                // Name, price and cost are copied into the line, so a sale carries its own
                // figures. Three pieces at 125 make a line total of 375.
                lines.append(QJsonObject{{"id", seeded.itemIds.at(index)}, {"name", f.name}, {"qty", qty},
                                         {"price", f.price}, {"total", double(qty) * f.price},
                                         {"cost_price", f.cost}, {"is_service", false},
                                         {"staff_id", QJsonValue()}, {"staff_name", QJsonValue()}});
                total += double(qty) * f.price;
            }
            seeded.saleLines += lineCount;
            // 70% cash, 10% transfer, 8% credit, 12% split between cash and credit.
            const int mode = int(random() % 100);
            const QString type = mode < 70 ? QStringLiteral("cash")
                : mode < 80               ? QStringLiteral("transfer")
                : mode < 88               ? QStringLiteral("credit")
                                          : QStringLiteral("split");
            double owed = 0;
            QString payments = QStringLiteral("[]");
            if (type == QStringLiteral("credit"))
                owed = total;
            if (type == QStringLiteral("split")) {
                // Between 20% and 79% goes on credit, rounded down: a total of 1000 at 55% is 550
                // owed and 450 in cash. The smallest total is 125, one piece at the lowest price,
                // so both parts stay above zero.
                owed = std::floor(total * double(20 + random() % 60) / 100);
                payments = QStringLiteral("[{\"mode\":\"cash\",\"amount\":%1},{\"mode\":\"credit\",\"amount\":%2}]")
                               .arg(total - owed)
                               .arg(owed);
            }
            // One sale in a hundred: numbers 42, 142, 242 and so on.
            const bool voided = k % 100 == 42;
            // A customer is drawn only for a sale that leaves a debt; the others store NULL for
            // the id and the name.
            const QString customerId = owed > 0 ? seeded.customerIds.at(int(random() % seeded.customerIds.size())) : QString();
            sale.text(id)
                .text(bizId)
                .text(ref)
                .text(QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact)))
                .real(total)
                .text(type)
                .text(payments)
                .optText(owed > 0, customerId)
                .optText(owed > 0, customerNames.value(customerId))
                .text(locations[where])
                .text(locationNames[where])
                .text(ownerId)
                .integer(voided)
                .text(at)
                .run();
            // The full total for cash and transfer, the cash part for split and 0 for credit,
            // which therefore gets no income row.
            const double received = total - owed;
            if (received > 0) {
                // The id is derived from the sale's, so no new one is drawn. A voided sale keeps
                // its income row, flagged and with the sale's time as voided_at.
                income.text(deriveRelatedId(id))
                    .text(bizId)
                    .text(locations[where])
                    .text(owed > 0 ? QStringLiteral("Cash sale — ") + customerNames.value(customerId) : QStringLiteral("Cash sale"))
                    .real(received)
                    .text(at)
                    .integer(voided)
                    .optText(voided, at)
                    .text(at)
                    .run();
                ++seeded.incomeRows;
            }
            if (owed > 0) {
                // As with the customers' own invoices, the credit and the invoice share one id.
                const QString creditId = ids.next();
                credit.text(creditId).text(customerId).real(owed).text(at).run();
                // Every third sale that isn't voided has half its debt paid, rounded down: 551
                // owed gives 275 paid and leaves 276. As paid is always less than owed, the "paid"
                // status never arises.
                const double paid = !voided && k % 3 == 0 ? std::floor(owed / 2) : 0;
                invoice.text(creditId)
                    .text(bizId)
                    .text(customerId)
                    .text(customerNames.value(customerId))
                    .text(id)
                    .text(ref)
                    .real(voided ? 0 : owed)
                    .real(paid)
                    .text(voided ? QStringLiteral("voided") : paid > 0 ? QStringLiteral("partial") : QStringLiteral("unpaid"))
                    .text(at)
                    .text(at)
                    .run();
                ++seeded.invoices;
                if (voided) {
                    // The opposite amount under a new id, so the two credits of a voided sale add
                    // up to zero. It stays out of owedBy for the same reason.
                    credit.text(ids.next()).text(customerId).real(-owed).text(at).run();
                } else {
                    auto &entry = owedBy[customerId];
                    entry.first += owed - paid;
                    // Sales have random times and don't come in date order, so the earliest is
                    // kept by comparing the fixed-width texts.
                    if (entry.second.isEmpty() || at < entry.second)
                        entry.second = at;
                }
            }
            if (voided) {
                // A voided sale on full credit brought in no money and leaves one audit entry; the
                // other kinds leave two.
                if (received > 0)
                    audited(at, locations[where], "income_void", "income", QStringLiteral("Cash sale"),
                            QStringLiteral("Voided income of ₦%1").arg(received, 0, 'f', 0));
                audited(at, locations[where], "sale_void", "sale", ref, QStringLiteral("Voided sale of ₦%1").arg(total, 0, 'f', 0));
            }
        }

        // Insert serves for an UPDATE too, binding in the order owed, date, id. Customers without
        // an open debt are not in owedBy and keep the 0 and NULL they were written with.
        Insert owes(db, "UPDATE customers SET total_owed = ?, debt_since = ? WHERE id = ?");
        for (auto it = owedBy.cbegin(); it != owedBy.cend(); ++it)
            owes.real(it->first).text(it->second).text(it.key()).run();
    }

    if (sizes.expenses > 0 || sizes.posTransactions > 0) {
        static const std::array kExpenseCategories{"Rent", "Transport", "Electricity", "Salaries", "Fuel",
                                                   "Inventory Loss", "Customer Refunds", "Other"};
        Insert expense(db, "INSERT INTO expenses (id, biz_id, location_id, description, category, amount, date, "
                           "voided, voided_at, synced, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)");
        Insert audit(db, "INSERT INTO audit_log (id, biz_id, location_id, actor_id, actor_name, action, entity_type, "
                         "entity_name, detail, synced, created_at) VALUES (?, ?, ?, ?, 'Nkechi Obi', ?, ?, ?, ?, 1, ?)");
        for (int k = 0; k < sizes.expenses; ++k) {
            const QString at = clock.randomText();
            const QString category = QString::fromUtf8(pick(random, kExpenseCategories));
            // Numbers 7, 107, 207 and so on. None of them divides by 5, so a voided expense always
            // belongs to the first shop, and the audit row below can name locations[0]. A change
            // to either pattern has to keep the two in step.
            const bool voided = k % 100 == 7;
            const double amount = double(500 + random() % 50000);
            expense.text(ids.next())
                .text(bizId)
                .text(locations[k % 5 == 0 ? 1 : 0])
                .text(category + QStringLiteral(" for the shop"))
                .text(category)
                .real(amount)
                .text(at)
                .integer(voided)
                .optText(voided, at)
                .text(at)
                .run();
            if (voided) {
                audit.text(ids.next()).text(bizId).text(locations[0]).text(ownerId).text(QStringLiteral("expense_void"))
                    .text(QStringLiteral("expense")).text(category).text(QStringLiteral("Voided expense of ₦%1").arg(amount, 0, 'f', 0))
                    .text(at).run();
                ++seeded.auditEntries;
            }
        }
        static const std::array kPosTypes{"withdrawal", "transfer", "deposit", "bill_payment", "airtime"};
        Insert pos(db, "INSERT INTO pos_transactions (id, biz_id, location_id, ref, type, amount, commission, "
                       "float_before, float_after, staff_id, staff_name, sub_type, account_name, commission_via, "
                       "voided, synced, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Nkechi Obi', NULL, ?, "
                       "'cash', ?, 1, ?)");
        double floatLeft = 500000;
        for (int k = 0; k < sizes.posTransactions; ++k) {
            const QString at = clock.randomText();
            const double amount = double(1000 * (1 + random() % 50));
            const bool voided = k % 100 == 13;
            const QString ref = QStringLiteral("QV%1").arg(qulonglong(10000000 + random() % 90000000));
            const double before = floatLeft;
            // A row that starts at 100000 or less refills the float to 500000 instead of taking
            // its amount off. From 120000, an amount of 30000 leaves 90000, and the next row goes
            // from 90000 to 500000. Amounts stop at 50000, so the float never falls below zero.
            floatLeft = floatLeft > 100000 ? floatLeft - amount : 500000;
            // The commission is 1% with a floor of 100: an amount of 5000 gives 100 and one of
            // 30000 gives 300.
            pos.text(ids.next())
                .text(bizId)
                .text(locations[0])
                .text(ref)
                .text(QString::fromUtf8(pick(random, kPosTypes)))
                .real(amount)
                .real(std::max(100.0, amount / 100))
                .real(before)
                .real(floatLeft)
                .text(ownerId)
                .text(QStringLiteral("Cash Float"))
                .integer(voided)
                .text(at)
                .run();
            if (voided) {
                audit.text(ids.next()).text(bizId).text(locations[0]).text(ownerId).text(QStringLiteral("pos_void"))
                    .text(QStringLiteral("pos_transaction")).text(ref).text(QStringLiteral("Voided transaction of ₦%1").arg(amount, 0, 'f', 0))
                    .text(at).run();
                ++seeded.auditEntries;
            }
        }
    }

    db.exec("COMMIT");
    // Has to follow the COMMIT, as a checkpoint can't run inside the write transaction. In WAL
    // mode it moves the rows into the main file and cuts the log to zero length.
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return seeded;
}

// The seed decides both the ids made here and, raised by one, the rows that seedFile() writes, so
// one number repeats the whole business.
YearBusiness seedYearBusiness(const QString &path, std::uint64_t seed)
{
    {
        // The inner scope destroys this object before seedFile() opens its own connection to the
        // same path.
        AppDatabase schemaOnly(path);
        schemaOnly.getMeta(QStringLiteral("last_sync_at"));
    }
    IdSource ids(seed);
    YearBusiness year;
    year.bizId = ids.next();
    year.ownerId = ids.next();
    year.seeded = seedFile(path, year.bizId, year.ownerId, seed + 1, SeedSizes::oneYear());
    return year;
}
