/*
 * Wraps the SQLite C API thinly. keptStatement prepares a text once and hands back the same
 * statement afterwards; a Use borrows it for one run, binding, stepping and finally resetting it.
 * While a Use stands on a row, Columns turns names into positions and the free functions read the
 * values there, so a row must be copied out before its Use ends. Tx runs its three statements
 * through Use as well. The KeptStatements map holds the statements until finalizeAll releases
 * them.
 */
#pragma once

// The pieces every bare SQLite yardstick of the benchmarks shares: kept
// statements reset after each use, column positions by name, values read
// the way a hand-written program reads them, one BEGIN ... COMMIT, and the
// statements of the store that more than one of them runs.

#include "bare_store.h"

#include <QDateTime>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace bare {

// Takes the text of the connection's latest error, so call it right after the failing call, before
// another call on `db` replaces it.
[[noreturn]] inline void fail(sqlite3 *db, const char *what)
{
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Resets a kept statement when its use ends, so the next use starts clean.
class Use
{
public:
    explicit Use(sqlite3_stmt *statement) : m_statement(statement) {}
    ~Use()
    {
        // The reset ends the run; without it SQLite refuses new bindings. It leaves the old
        // bindings in place, so they are cleared too: some point at strings of the caller that may
        // soon be gone.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;

    // A value that outlives the statement's step is bound in place; a
    // temporary one is copied.
    void text(int index, const std::string &value)
    {
        // SQLITE_STATIC keeps only the pointer, so `value` must stay alive and unchanged until the
        // last step.
        sqlite3_bind_text(m_statement, index, value.data(), int(value.size()), SQLITE_STATIC);
    }
    void text(int index, std::string &&value)
    {
        sqlite3_bind_text(m_statement, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
    }
    // An empty optional is bound as NULL. A filled one goes to the in-place overload, so the
    // optional must outlive the step.
    void text(int index, const OptText &value)
    {
        if (value)
            text(index, *value);
        else
            sqlite3_bind_null(m_statement, index);
    }
    void real(int index, double value) { sqlite3_bind_double(m_statement, index, value); }
    void integer(int index, long long value) { sqlite3_bind_int64(m_statement, index, value); }

    // Runs a statement that returns no rows.
    void run()
    {
        // Only SQLITE_DONE passes, so a statement that yields a row also ends in fail().
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            fail(sqlite3_db_handle(m_statement), "step");
    }
    // The next row; false at the end.
    bool next()
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail(sqlite3_db_handle(m_statement), "step");
        return false;
    }

private:
    sqlite3_stmt *m_statement;
};

// Column positions of a result, looked up by name once per query.
class Columns
{
public:
    explicit Columns(sqlite3_stmt *statement) : m_statement(statement) {}
    // Case matters, and the first match wins. Going by name keeps SELECT * independent of the
    // order of the table's columns.
    int operator[](const char *name) const
    {
        const int count = sqlite3_column_count(m_statement);
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(sqlite3_column_name(m_statement, i), name) == 0)
                return i;
        }
        throw std::runtime_error(std::string("no column ") + name);
    }

private:
    sqlite3_stmt *m_statement;
};

inline QString text(sqlite3_stmt *s, int column)
{
    // The text is fetched before its length because the first call may convert the value to UTF-8,
    // and the second then counts the converted bytes. A NULL column gives a null pointer and
    // length 0, which becomes an empty QString.
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(s, column));
}

inline std::optional<QString> optText(sqlite3_stmt *s, int column)
{
    if (sqlite3_column_type(s, column) == SQLITE_NULL)
        return std::nullopt;
    return text(s, column);
}

inline double real(sqlite3_stmt *s, int column)
{
    return sqlite3_column_double(s, column);
}

inline int integer(sqlite3_stmt *s, int column)
{
    return sqlite3_column_int(s, column);
}

inline std::string nowText()
{
    // Local time without an offset, the time part looking like 09:07:02.045. The fixed width lets
    // ORDER BY on the text follow the clock.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString();
}

inline std::string newId()
{
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toStdString();
}

inline std::string naira(double amount)
{
    char buffer[64];
    // Prints no decimals: 1499.6 comes out as 1500. snprintf cuts anything that would not fit the
    // buffer.
    std::snprintf(buffer, sizeof buffer, "\xe2\x82\xa6%.0f", amount);
    return buffer;
}

inline std::string utf8(const QString &value)
{
    return value.toStdString();
}

// One BEGIN ... COMMIT; rolled back when the scope is left by an error.
class Tx
{
public:
    // If BEGIN fails, the constructor throws and no rollback follows. SQLite does not nest BEGIN,
    // so only one Tx may be open on a connection at a time.
    Tx(sqlite3_stmt *begin, sqlite3_stmt *commit, sqlite3_stmt *rollback)
        : m_commit(commit), m_rollback(rollback)
    {
        Use(begin).run();
    }
    ~Tx()
    {
        // Reached without commit() on a plain early return too, not just on an exception.
        if (!m_done)
            Use(m_rollback).next();
    }
    void commit()
    {
        Use(m_commit).run();
        // Set only once COMMIT has succeeded, so a failed COMMIT still leads to the rollback.
        m_done = true;
    }

private:
    sqlite3_stmt *m_commit;
    sqlite3_stmt *m_rollback;
    bool m_done = false;
};

const char kBegin[] = "BEGIN";
const char kCommit[] = "COMMIT";
const char kRollback[] = "ROLLBACK";

const char kCustomerById[] = "SELECT * FROM customers WHERE id = ? LIMIT 1";
const char kUpdateBalance[] =
    "UPDATE customers SET total_owed = ?, debt_since = ?, updated_at = ?, synced = 0 WHERE id = ?";
const char kInsertCredit[] =
    "INSERT INTO customer_credits (id, customer_id, amount, synced, created_at) VALUES (?, ?, ?, 0, ?)";
// Nine values for twelve columns: amount_paid, status and synced are fixed in the text, so
// created_at is position 8 and updated_at position 9.
const char kInsertInvoice[] =
    "INSERT INTO invoices (id, biz_id, customer_id, customer_name, sale_id, ref, total, amount_paid, status, "
    "synced, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 'unpaid', 0, ?, ?)";
// The oldest invoice of the sale that is not voided; the fixed-width text of created_at sorts by
// time.
const char kInvoiceOfSale[] =
    "SELECT * FROM invoices WHERE sale_id = ? AND status != 'voided' ORDER BY created_at ASC LIMIT 1";
const char kUpdateInvoice[] = "UPDATE invoices SET total = ?, status = ?, updated_at = ?, synced = 0 WHERE id = ?";

const char kInsertPos[] =
    "INSERT INTO pos_transactions (id, biz_id, location_id, ref, type, amount, commission, float_before, "
    "float_after, staff_id, staff_name, sub_type, account_name, commission_via, voided, created_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)";

const char kInsertIncome[] =
    "INSERT INTO income (id, biz_id, location_id, description, category, amount, date, voided, voided_at, "
    "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 0, NULL, ?)";

const char kItemById[] = "SELECT * FROM inventory WHERE id = ? LIMIT 1";
const char kInsertItem[] =
    "INSERT OR REPLACE INTO inventory (id, biz_id, name, category, brand, type, size, color, barcode, "
    "description, pieces_per_carton, unit, qty, cost_price, selling_price, wholesale_price, low_alert, "
    "is_serialized, capture_serial_at_sale, require_serial_at_sale, is_raw_material, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Takes the same 23 values in the same order as kInsertItem, then the id for WHERE as the 24th. A
// change to one column list must be made in both.
const char kUpdateItem[] =
    "UPDATE inventory SET id = ?, biz_id = ?, name = ?, category = ?, brand = ?, type = ?, size = ?, color = ?, "
    "barcode = ?, description = ?, pieces_per_carton = ?, unit = ?, qty = ?, cost_price = ?, selling_price = ?, "
    "wholesale_price = ?, low_alert = ?, is_serialized = ?, capture_serial_at_sale = ?, "
    "require_serial_at_sale = ?, is_raw_material = ?, created_at = ?, updated_at = ?, synced = 0 WHERE id = ?";
const char kInsertAudit[] =
    "INSERT INTO audit_log (id, biz_id, location_id, actor_id, actor_name, action, entity_type, entity_name, "
    "detail, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

const char kCustomers[] = "SELECT * FROM customers WHERE biz_id = ? ORDER BY name ASC";
const char kInvoices[] = "SELECT * FROM invoices WHERE biz_id = ? ORDER BY created_at DESC";
const char kDebtors[] = "SELECT * FROM debtors WHERE biz_id = ? ORDER BY total_owed DESC";
const char kInventory[] = "SELECT * FROM inventory WHERE biz_id = ? AND archived = 0 ORDER BY name ASC";
// Statements prepared once and kept, by the address of their text.
using KeptStatements = std::map<const char *, sqlite3_stmt *>;

// The kept statement of `sql`, prepared on `db` on its first use.
inline sqlite3_stmt *keptStatement(sqlite3 *db, KeptStatements &kept, const char *sql)
{
    // The key is the address, not the characters, so pass a constant that lives as long as the
    // map. Two users of one constant share one statement and must not have it in use at the same
    // time.
    auto it = kept.find(sql);
    if (it != kept.end())
        return it->second;
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK)
        fail(db, sql);
    // Stored only after a successful prepare, so a failed text is tried again on the next call.
    kept.emplace(sql, prepared);
    return prepared;
}

inline void finalizeAll(KeptStatements &kept)
{
    for (auto &[sql, statement] : kept)
        sqlite3_finalize(statement);
    // Emptying the map keeps a later keptStatement from returning a finalized statement.
    kept.clear();
}

} // namespace bare
