#include "seed.h"

#include <QDateTime>

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

const std::array kFirstNames{"Adaeze", "Chinedu", "Bola", "Emeka", "Funke", "Ibrahim", "Ngozi", "Tunde",
                             "Aisha", "Kelechi", "Yetunde", "Segun", "Halima", "Obinna", "Zainab", "Uche"};
const std::array kLastNames{"Okafor", "Adeyemi", "Bello", "Eze", "Ogunleye", "Musa", "Nwosu", "Balogun",
                            "Abubakar", "Okonkwo", "Afolabi", "Danjuma", "Ibekwe", "Lawal", "Obi", "Yusuf"};
const std::array kProducts{"Peak Milk", "Indomie Noodles", "Golden Penny Semovita", "Dangote Sugar",
                           "Milo Refill", "Titus Sardine", "Kings Oil", "Honeywell Flour", "Coca-Cola",
                           "Malta Guinness", "Dettol Soap", "Omo Detergent", "Bournvita", "Cabin Biscuit",
                           "Mama Gold Rice", "Gino Tomato Paste"};
const std::array kSizes{"50g", "70g", "400g", "500g", "1kg", "2kg", "5kg", "35cl", "50cl", "1L", "5L"};
const std::array kCategories{"Provisions", "Drinks", "Toiletries", "Grains", "Beverages", "Other"};
const std::array kUnits{"Unit", "Pack", "Carton", "Bag", "Bottle"};
const std::array kIncomeCategories{"Sales", "POS Commission", "Credit Received", "Other"};

class Db
{
public:
    explicit Db(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the file to seed: " + std::string(sqlite3_errmsg(m_db)));
    }
    ~Db() { sqlite3_close(m_db); }

    void exec(const char *sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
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

    Insert &text(const QString &value)
    {
        const QByteArray bytes = value.toUtf8();
        sqlite3_bind_text(m_statement, ++m_index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert &null()
    {
        sqlite3_bind_null(m_statement, ++m_index);
        return *this;
    }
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
    void run()
    {
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            throw std::runtime_error(std::string("seeding: ") + sqlite3_errmsg(sqlite3_db_handle(m_statement)));
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        m_index = 0;
    }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_index = 0;
};

// Local times in the stored form, spread over the two years before the
// start of 2025.
class Clock
{
public:
    explicit Clock(std::mt19937_64 &random) : m_random(random)
    {
        m_end = QDateTime(QDate(2025, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    }
    qint64 randomMs() { return m_end - qint64(m_random() % (2ull * 365 * 24 * 3600 * 1000)); }
    static QString text(qint64 ms)
    {
        return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    }
    QString randomText() { return text(randomMs()); }

private:
    std::mt19937_64 &m_random;
    qint64 m_end = 0;
};

template <typename List>
const char *pick(std::mt19937_64 &random, const List &list)
{
    return list[random() % list.size()];
}

QString phone(std::mt19937_64 &random)
{
    return QStringLiteral("080%1").arg(qulonglong(random() % 100000000ull), 8, 10, QLatin1Char('0'));
}

} // namespace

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

Seeded seedFile(const QString &path, const QString &bizId, const QString &ownerId, std::uint64_t seed,
                const SeedSizes &sizes)
{
    std::mt19937_64 random(seed);
    IdSource ids(seed ^ 0x9e3779b97f4a7c15ull);
    Clock clock(random);
    Seeded seeded;

    Db db(path);
    db.exec("BEGIN");
    const QString started = Clock::text(clock.randomMs());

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

    const QString locations[] = {ids.next(), ids.next()};

    {
        Insert item(db, "INSERT INTO inventory (id, biz_id, name, category, brand, type, size, color, barcode, "
                        "description, pieces_per_carton, unit, qty, cost_price, selling_price, wholesale_price, "
                        "low_alert, is_serialized, capture_serial_at_sale, require_serial_at_sale, "
                        "is_raw_material, cogs_expensed, synced, archived, archived_at, created_at, updated_at) "
                        "VALUES (?, ?, ?, ?, ?, '', ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 1, 0, NULL, "
                        "?, ?)");
        for (int i = 0; i < sizes.items; ++i) {
            const QString id = ids.next();
            seeded.itemIds << id;
            const QString product = QString::fromUtf8(pick(random, kProducts));
            const QString size = QString::fromUtf8(pick(random, kSizes));
            const double cost = double(100 + random() % 20000);
            const QString created = clock.randomText();
            item.text(id)
                .text(bizId)
                .text(QStringLiteral("%1 %2 #%3").arg(product, size).arg(i))
                .text(QString::fromUtf8(pick(random, kCategories)))
                .text(product.section(QLatin1Char(' '), 0, 0))
                .text(size)
                .text(QString::number(6150000000000ull + random() % 1000000000ull))
                .text(i % 4 == 0 ? QStringLiteral("Sold by the piece or by the carton") : QString())
                .integer(i % 3 == 0 ? 12 : 1)
                .text(QString::fromUtf8(pick(random, kUnits)))
                .integer(qint64(random() % 500))
                .real(cost)
                .real(cost * 1.25)
                .real(i % 3 == 0 ? cost * 1.15 : 0)
                .integer(5)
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
            const int invoices = i % 3 == 0 ? 0 : (i % 3 == 1 ? 1 : 2);
            double owed = 0;
            qint64 firstDebt = 0;
            for (int n = 0; n < invoices; ++n) {
                const QString creditId = ids.next();
                const double total = double(500 + random() % 50000);
                const double paid = n == 0 && i % 5 == 0 ? total / 2 : 0;
                const qint64 at = createdMs + qint64(n + 1) * 86400000;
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

    db.exec("COMMIT");
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return seeded;
}
