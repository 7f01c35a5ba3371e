/*
 * Creates the tables for who the business is, who works in it and where. Rows refer to each other
 * by plain text ids such as users.position_id, with no foreign keys, so SQLite neither checks them
 * nor cascades a delete. Only positions and locations get an index here, made right after their
 * table.
 */
#include "core/storage/schema.h"

// The business itself, its sign-in accounts, the signed-in user of this
// computer, the device settings, staff positions and locations.
namespace schema {

// A row inserted without the VAT columns has VAT off but a rate of 7.5, so read vat_enabled before
// vat_rate.
void createBusinessTable(QSqlDatabase &db)
{
    exec(db, QStringLiteral(R"(CREATE TABLE business (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  type TEXT NOT NULL DEFAULT 'other',
  modules TEXT NOT NULL DEFAULT '[]',
  owner_user_id TEXT NOT NULL,
  address TEXT,
  vat_enabled INTEGER NOT NULL DEFAULT 0,
  vat_rate REAL NOT NULL DEFAULT 7.5,
  stock_field_config TEXT NOT NULL DEFAULT '',
  allow_price_override INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))"));
}

void createUsersTable(QSqlDatabase &db)
{
    // base_salary, commission_percent and last_paid_at are kept for older
    // files; payroll figures live in employees.
    exec(db, QStringLiteral(R"(CREATE TABLE users (
  id TEXT PRIMARY KEY,
  biz_id TEXT NOT NULL,
  name TEXT NOT NULL,
  phone TEXT NOT NULL,
  pin TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT 'cashier',
  is_active INTEGER NOT NULL DEFAULT 1,
  location_id TEXT,
  position_id TEXT,
  permissions TEXT NOT NULL DEFAULT '[]',
  base_salary REAL NOT NULL DEFAULT 0,
  commission_percent REAL NOT NULL DEFAULT 0,
  last_paid_at TEXT,
  synced INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
))"));
}

// An insert without an id gets 1 in the empty table; the next would get 2 and fail, so a change of
// user must replace or update the row.
void createSessionTable(QSqlDatabase &db)
{
    // One signed-in user per computer: the CHECK refuses a second row.
    exec(db, QStringLiteral(R"(CREATE TABLE session (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  user_id TEXT NOT NULL
))"));
}

// One value per key: a second plain insert of a key fails. Values have text affinity, so a number
// 5 is kept as '5'.
void createAppMetaTable(QSqlDatabase &db)
{
    exec(db, QStringLiteral(R"(CREATE TABLE app_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
))"));
}

void createPositionsTable(QSqlDatabase &db)
{
    exec(db, QStringLiteral(R"(CREATE TABLE positions (
  id TEXT PRIMARY KEY,
  biz_id TEXT NOT NULL,
  name TEXT NOT NULL,
  permissions TEXT NOT NULL DEFAULT '[]',
  synced INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))"));
    exec(db, QStringLiteral("CREATE INDEX idx_positions_biz ON positions(biz_id)"));
}

// is_default is a plain flag; the table does not limit it to one row per business, so that is up
// to the writer.
void createLocationsTable(QSqlDatabase &db)
{
    exec(db, QStringLiteral(R"(CREATE TABLE locations (
  id TEXT PRIMARY KEY,
  biz_id TEXT NOT NULL,
  name TEXT NOT NULL,
  address TEXT,
  phone TEXT,
  type TEXT NOT NULL DEFAULT 'branch',
  is_default INTEGER NOT NULL DEFAULT 0,
  is_active INTEGER NOT NULL DEFAULT 1,
  synced INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))"));
    exec(db, QStringLiteral("CREATE INDEX idx_locations_biz ON locations(biz_id)"));
}

} // namespace schema
