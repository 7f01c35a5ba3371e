/*
 * Issues the CREATE statements for the stock side, each function working on the connection it is
 * given and sharing no state but the database file. The creates are plain ones, so a function must
 * run on a file that lacks its table, and within a function the table comes before the indexes
 * that name it. Rows refer to each other by id without declared foreign keys: the functions can
 * run in any order, but SQLite will not stop or cascade a delete that leaves batches, units or
 * events behind.
 */
#include "core/storage/schema.h"

// The item list with its categories and units, stock batches and their
// events, serialized device units with their history and returns, returns of
// ordinary items, and waybills.
namespace schema {

void createInventoryTable(QSqlDatabase &db)
{
    // In the raw literal the first closing bracket ends the SQL and the second, with the quote,
    // ends the C++ string. INTEGER on qty is an affinity, not a check: SQLite would store 2.5 as
    // it is. Archiving is a flag, so an archived item keeps its row and a list of current items
    // must filter on it.
    exec(db, QStringLiteral(R"(CREATE TABLE inventory (
  id TEXT PRIMARY KEY,
  biz_id TEXT NOT NULL,
  name TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT 'Other',
  brand TEXT NOT NULL DEFAULT '',
  type TEXT NOT NULL DEFAULT '',
  size TEXT NOT NULL DEFAULT '',
  color TEXT NOT NULL DEFAULT '',
  barcode TEXT NOT NULL DEFAULT '',
  description TEXT NOT NULL DEFAULT '',
  pieces_per_carton INTEGER NOT NULL DEFAULT 1,
  unit TEXT NOT NULL DEFAULT 'Unit',
  qty INTEGER NOT NULL DEFAULT 0,
  cost_price REAL NOT NULL DEFAULT 0,
  selling_price REAL NOT NULL DEFAULT 0,
  wholesale_price REAL NOT NULL DEFAULT 0,
  low_alert INTEGER NOT NULL DEFAULT 5,
  is_serialized INTEGER NOT NULL DEFAULT 0,
  capture_serial_at_sale INTEGER NOT NULL DEFAULT 0,
  require_serial_at_sale INTEGER NOT NULL DEFAULT 0,
  is_raw_material INTEGER NOT NULL DEFAULT 0,
  cogs_expensed INTEGER NOT NULL DEFAULT 0,
  synced INTEGER NOT NULL DEFAULT 0,
  archived INTEGER NOT NULL DEFAULT 0,
  archived_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))"));
}

void createInventoryCategoriesTable(QSqlDatabase &db)
{
    // An item stores its category as text, not as an id from here, so renaming a row does not
    // touch the items. The default 'Other' needs no row in this table.
    exec(db, QStringLiteral(R"(CREATE TABLE inventory_categories (
  id TEXT PRIMARY KEY,
  biz_id TEXT NOT NULL,
  name TEXT NOT NULL,
  synced INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
))"));
}

void createInventoryUnitsTable(QSqlDatabase &db)
{
    // Matched to inventory.unit by name alone, as the categories are.
    exec(db, QStringLiteral(R"(CREATE TABLE inventory_units (
  id TEXT PRIMARY KEY,
  biz_id TEXT NOT NULL,
  name TEXT NOT NULL,
  synced INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
))"));
}

void createBatchesTable(QSqlDatabase &db)
{
    // A batch has no biz_id and reaches its business through item_id. cost_price may be NULL,
    // which keeps an unknown cost apart from a cost of 0. expiry_date may be NULL too, and SQLite
    // sorts NULL first in ascending order, so undated batches come ahead of dated ones unless the
    // query says otherwise.
    exec(db, QStringLiteral(R"(CREATE TABLE inventory_batches (
  id TEXT PRIMARY KEY,
  item_id TEXT NOT NULL,
  location_id TEXT,
  qty INTEGER NOT NULL DEFAULT 0,
  expiry_date TEXT,
  cost_price REAL,
  batch_no TEXT,
  synced INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  supplier_name TEXT,
  received_qty INTEGER
))"));
    // One item's batches in expiry order, as first-expiry-first-out reads them.
    exec(db, QStringLiteral("CREATE INDEX idx_batches_item ON inventory_batches(item_id, expiry_date ASC)"));
}

void createInventoryBatchEventsTable(QSqlDatabase &db)
{
    exec(db, QStringLiteral(R"(CREATE TABLE inventory_batch_events (
  id TEXT PRIMARY KEY,
  batch_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  qty INTEGER NOT NULL DEFAULT 0,
  from_location_id TEXT,
  to_location_id TEXT,
  note TEXT NOT NULL DEFAULT '',
  staff_id TEXT,
  staff_name TEXT,
  created_at TEXT NOT NULL
))"));
    // Reads one batch's history newest first; batch_id leads, so a query by date alone gains
    // nothing from it.
    exec(db, QStringLiteral(
                 "CREATE INDEX idx_inventory_batch_events_batch ON inventory_batch_events(batch_id, created_at DESC)"));
}

void createDeviceUnitsTable(QSqlDatabase &db)
{
    // One row stands for one physical unit, hence no qty column; stock is the number of rows with
    // the right status.
    exec(db, QStringLiteral(R"(CREATE TABLE device_units (
  id TEXT PRIMARY KEY,
  item_id TEXT NOT NULL,
  location_id TEXT,
  serial_no TEXT NOT NULL DEFAULT '',
  model_no TEXT NOT NULL DEFAULT '',
  specs TEXT NOT NULL DEFAULT '{}',
  condition TEXT NOT NULL DEFAULT 'new',
  cost_price REAL,
  selling_price REAL,
  status TEXT NOT NULL DEFAULT 'in_stock',
  sale_id TEXT,
  received_at TEXT,
  sold_at TEXT,
  synced INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))"));
    // Lets a count such as item_id = ? AND status = 'in_stock' be answered from the index alone.
    exec(db, QStringLiteral("CREATE INDEX idx_device_units_item ON device_units(item_id, status)"));
    // Not UNIQUE, because serial_no defaults to '' and several units may lack a serial.
    exec(db, QStringLiteral("CREATE INDEX idx_device_units_serial ON device_units(serial_no)"));
}

void createDeviceUnitEventsTable(QSqlDatabase &db)
{
    // The same shape as the batch events but without qty, since an event concerns a single unit.
    exec(db, QStringLiteral(R"(CREATE TABLE device_unit_events (
  id TEXT PRIMARY KEY,
  unit_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  from_location_id TEXT,
  to_location_id TEXT,
  note TEXT NOT NULL DEFAULT '',
  staff_id TEXT,
  staff_name TEXT,
  created_at TEXT NOT NULL
))"));
    exec(db, QStringLiteral(
                 "CREATE INDEX idx_device_unit_events_unit ON device_unit_events(unit_id, created_at DESC)"));
}

void createDeviceReturnsTable(QSqlDatabase &db)
{
    // kind has no default, so each insert must name it. The replacement and exchange columns stay
    // NULL when the return brings neither.
    exec(db, QStringLiteral(R"(CREATE TABLE device_returns (
  id TEXT PRIMARY KEY,
  original_unit_id TEXT NOT NULL,
  original_sale_id TEXT,
  replacement_unit_id TEXT,
  kind TEXT NOT NULL,
  refund_amount REAL NOT NULL DEFAULT 0,
  cost_reversed REAL NOT NULL DEFAULT 0,
  exchange_sale_id TEXT,
  reason TEXT NOT NULL DEFAULT '',
  note TEXT NOT NULL DEFAULT '',
  staff_id TEXT,
  staff_name TEXT,
  created_at TEXT NOT NULL
))"));
    // The table has no biz_id, so this orders the returns of the whole file; narrowing to one
    // business goes through the unit and its item.
    exec(db, QStringLiteral("CREATE INDEX idx_device_returns_created ON device_returns(created_at DESC)"));
}

void createProductReturnsTable(QSqlDatabase &db)
{
    // restocked defaults to 1, so a return that does not go back on the shelf must write 0. The
    // row is just a record: no trigger here changes inventory.qty. original_sale_item_index is a
    // number because a sale's lines have no rows of their own.
    exec(db, QStringLiteral(R"(CREATE TABLE product_returns (
  id TEXT PRIMARY KEY,
  biz_id TEXT NOT NULL,
  item_id TEXT NOT NULL,
  item_name TEXT NOT NULL DEFAULT '',
  qty INTEGER NOT NULL DEFAULT 1,
  refund_amount REAL NOT NULL DEFAULT 0,
  cost_reversed REAL NOT NULL DEFAULT 0,
  restocked INTEGER NOT NULL DEFAULT 1,
  original_sale_id TEXT,
  original_sale_item_index INTEGER,
  kind TEXT NOT NULL DEFAULT 'return',
  exchange_sale_id TEXT,
  reason TEXT NOT NULL DEFAULT '',
  note TEXT NOT NULL DEFAULT '',
  staff_id TEXT,
  staff_name TEXT,
  created_at TEXT NOT NULL
))"));
    exec(db, QStringLiteral(
                 "CREATE INDEX idx_product_returns_biz_created ON product_returns(biz_id, created_at DESC)"));
}

void createWaybillsTable(QSqlDatabase &db)
{
    // The origin can be a location or a supplier's name, and no constraint demands either. A new
    // waybill is 'in_transit', with the received columns NULL until they are filled in.
    exec(db, QStringLiteral(R"(CREATE TABLE waybills (
  id TEXT PRIMARY KEY,
  biz_id TEXT NOT NULL,
  ref TEXT NOT NULL,
  from_location_id TEXT,
  from_supplier_name TEXT NOT NULL DEFAULT '',
  to_location_id TEXT,
  items TEXT NOT NULL DEFAULT '[]',
  status TEXT NOT NULL DEFAULT 'in_transit',
  note TEXT NOT NULL DEFAULT '',
  staff_id TEXT,
  staff_name TEXT,
  received_by_staff_id TEXT,
  received_by_staff_name TEXT,
  received_at TEXT,
  synced INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
))"));
    exec(db, QStringLiteral("CREATE INDEX idx_waybills_biz ON waybills(biz_id, created_at DESC)"));
}

} // namespace schema
