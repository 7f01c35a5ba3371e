#include "bare_store.h"
#include "bare_sql.h"

#include <QDateTime>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace bare {

namespace {

// Voided income is left out, and beyond 50000 rows the ones with the earliest dates are dropped.
const char kIncome[] = "SELECT * FROM income WHERE biz_id = ? AND voided = 0 ORDER BY date DESC LIMIT 50000";

// Binds the 23 columns of an item's form, from position 1.
void bindItem(Use &use, const Item &item)
{
    // Raised before each bind, so the first value lands on position 1 and updatedAt on 23. The
    // order must match the column lists of kInsertItem and kUpdateItem.
    int i = 0;
    // Pointers, not copies: the strings are bound in place, so they have to be those of `item`,
    // which outlives the step. Copies held by this list would be gone after the loop.
    for (const Text *value : {&item.id, &item.bizId, &item.name, &item.category, &item.brand, &item.type,
                              &item.size, &item.color, &item.barcode, &item.description})
        use.text(++i, *value);
    use.integer(++i, item.piecesPerCarton);
    use.text(++i, item.unit);
    use.integer(++i, item.qty);
    use.real(++i, item.costPrice);
    use.real(++i, item.sellingPrice);
    use.real(++i, item.wholesalePrice);
    use.integer(++i, item.lowAlert);
    for (bool flag : {item.isSerialized, item.captureSerialAtSale, item.requireSerialAtSale, item.isRawMaterial})
        use.integer(++i, flag ? 1 : 0);
    use.text(++i, item.createdAt);
    use.text(++i, item.updatedAt);
}

// Positions of an item's columns.
struct ItemColumns
{
    int id, bizId, name, category, brand, type, size, color, barcode, description, piecesPerCarton, unit, qty,
        costPrice, sellingPrice, wholesalePrice, lowAlert, isSerialized, captureSerialAtSale, requireSerialAtSale,
        isRawMaterial, createdAt, updatedAt;

    // Each name is searched once here, so reading a row needs only integer positions. A column
    // missing from the result throws before a row is read.
    explicit ItemColumns(const Columns &c)
        : id(c["id"]), bizId(c["biz_id"]), name(c["name"]), category(c["category"]), brand(c["brand"]),
          type(c["type"]), size(c["size"]), color(c["color"]), barcode(c["barcode"]),
          description(c["description"]), piecesPerCarton(c["pieces_per_carton"]), unit(c["unit"]),
          qty(c["qty"]), costPrice(c["cost_price"]), sellingPrice(c["selling_price"]),
          wholesalePrice(c["wholesale_price"]), lowAlert(c["low_alert"]), isSerialized(c["is_serialized"]),
          captureSerialAtSale(c["capture_serial_at_sale"]), requireSerialAtSale(c["require_serial_at_sale"]),
          isRawMaterial(c["is_raw_material"]), createdAt(c["created_at"]), updatedAt(c["updated_at"])
    {
    }
};

ItemRow readItem(sqlite3_stmt *s, const ItemColumns &c)
{
    ItemRow r;
    r.id = text(s, c.id);
    r.bizId = text(s, c.bizId);
    r.name = text(s, c.name);
    r.category = text(s, c.category);
    r.brand = text(s, c.brand);
    r.type = text(s, c.type);
    r.size = text(s, c.size);
    r.color = text(s, c.color);
    r.barcode = text(s, c.barcode);
    r.description = text(s, c.description);
    r.piecesPerCarton = integer(s, c.piecesPerCarton);
    r.unit = text(s, c.unit);
    r.qty = integer(s, c.qty);
    r.costPrice = real(s, c.costPrice);
    r.sellingPrice = real(s, c.sellingPrice);
    r.wholesalePrice = real(s, c.wholesalePrice);
    r.lowAlert = integer(s, c.lowAlert);
    // Only a stored 1 counts as true; NULL reads as 0 and gives false.
    r.isSerialized = integer(s, c.isSerialized) == 1;
    r.captureSerialAtSale = integer(s, c.captureSerialAtSale) == 1;
    r.requireSerialAtSale = integer(s, c.requireSerialAtSale) == 1;
    r.isRawMaterial = integer(s, c.isRawMaterial) == 1;
    r.createdAt = text(s, c.createdAt);
    r.updatedAt = text(s, c.updatedAt);
    return r;
}

struct CustomerColumns
{
    int id, bizId, name, phone, email, note, customerType, marketingConsent, totalOwed, debtSince, createdAt,
        updatedAt;

    explicit CustomerColumns(const Columns &c)
        : id(c["id"]), bizId(c["biz_id"]), name(c["name"]), phone(c["phone"]), email(c["email"]),
          note(c["note"]), customerType(c["customer_type"]), marketingConsent(c["marketing_consent"]),
          totalOwed(c["total_owed"]), debtSince(c["debt_since"]), createdAt(c["created_at"]),
          updatedAt(c["updated_at"])
    {
    }
};

CustomerRow readCustomer(sqlite3_stmt *s, const CustomerColumns &c)
{
    CustomerRow r;
    r.id = text(s, c.id);
    r.bizId = text(s, c.bizId);
    r.name = text(s, c.name);
    // phone, email, note and debtSince keep NULL as an empty optional, while NULL in the columns
    // read with text() turns into an empty string.
    r.phone = optText(s, c.phone);
    r.email = optText(s, c.email);
    r.note = optText(s, c.note);
    r.customerType = text(s, c.customerType);
    r.marketingConsent = integer(s, c.marketingConsent) == 1;
    r.totalOwed = real(s, c.totalOwed);
    r.debtSince = optText(s, c.debtSince);
    r.createdAt = text(s, c.createdAt);
    r.updatedAt = text(s, c.updatedAt);
    return r;
}

struct InvoiceColumns
{
    int id, bizId, customerId, customerName, saleId, ref, total, amountPaid, status, createdAt, updatedAt;

    explicit InvoiceColumns(const Columns &c)
        : id(c["id"]), bizId(c["biz_id"]), customerId(c["customer_id"]), customerName(c["customer_name"]),
          saleId(c["sale_id"]), ref(c["ref"]), total(c["total"]), amountPaid(c["amount_paid"]),
          status(c["status"]), createdAt(c["created_at"]), updatedAt(c["updated_at"])
    {
    }
};

InvoiceRow readInvoice(sqlite3_stmt *s, const InvoiceColumns &c)
{
    InvoiceRow r;
    r.id = text(s, c.id);
    r.bizId = text(s, c.bizId);
    r.customerId = text(s, c.customerId);
    r.customerName = text(s, c.customerName);
    // Empty for an invoice that was made without a sale.
    r.saleId = optText(s, c.saleId);
    r.ref = text(s, c.ref);
    r.total = real(s, c.total);
    r.amountPaid = real(s, c.amountPaid);
    r.status = text(s, c.status);
    r.createdAt = text(s, c.createdAt);
    r.updatedAt = text(s, c.updatedAt);
    return r;
}

struct DebtorColumns
{
    int id, bizId, name, phone, totalOwed, note, payments, createdAt, updatedAt;

    explicit DebtorColumns(const Columns &c)
        : id(c["id"]), bizId(c["biz_id"]), name(c["name"]), phone(c["phone"]), totalOwed(c["total_owed"]),
          note(c["note"]), payments(c["payments"]), createdAt(c["created_at"]), updatedAt(c["updated_at"])
    {
    }
};

DebtorRow readDebtor(sqlite3_stmt *s, const DebtorColumns &c)
{
    DebtorRow r;
    r.id = text(s, c.id);
    r.bizId = text(s, c.bizId);
    r.name = text(s, c.name);
    r.phone = optText(s, c.phone);
    r.totalOwed = real(s, c.totalOwed);
    r.note = optText(s, c.note);
    // Passed on as the stored text, without parsing.
    r.payments = text(s, c.payments);
    r.createdAt = text(s, c.createdAt);
    r.updatedAt = text(s, c.updatedAt);
    return r;
}

struct IncomeColumns
{
    int id, bizId, locationId, description, category, amount, date, voided, voidedAt, createdAt;

    explicit IncomeColumns(const Columns &c)
        : id(c["id"]), bizId(c["biz_id"]), locationId(c["location_id"]), description(c["description"]),
          category(c["category"]), amount(c["amount"]), date(c["date"]), voided(c["voided"]),
          voidedAt(c["voided_at"]), createdAt(c["created_at"])
    {
    }
};

IncomeRow readIncome(sqlite3_stmt *s, const IncomeColumns &c)
{
    IncomeRow r;
    r.id = text(s, c.id);
    r.bizId = text(s, c.bizId);
    r.locationId = optText(s, c.locationId);
    r.description = text(s, c.description);
    r.category = text(s, c.category);
    r.amount = real(s, c.amount);
    r.date = text(s, c.date);
    // Always false for rows from kIncome, which selects only voided = 0.
    r.voided = integer(s, c.voided) == 1;
    r.voidedAt = optText(s, c.voidedAt);
    r.createdAt = text(s, c.createdAt);
    return r;
}

// Every row of a list of one business: the column positions are looked up
// on the first row, then each row is read into its struct.
template <typename Positions, typename Row>
std::vector<Row> readList(sqlite3_stmt *s, const Text &bizId, Row (*read)(sqlite3_stmt *, const Positions &))
{
    // Both template types are deduced from `read`: passing readInvoice yields InvoiceColumns and a
    // vector of InvoiceRow. The Use resets the statement on return and also when a read throws.
    Use use(s);
    use.text(1, bizId);
    std::vector<Row> out;
    // Filled after the first step, not before, because SQLite may prepare a kept SELECT * again at
    // that step if the schema has changed, and positions taken earlier could be stale. An empty
    // result needs no lookup and returns an empty vector.
    std::optional<Positions> positions;
    while (use.next()) {
        if (!positions)
            positions.emplace(Columns(s));
        out.push_back(read(s, *positions));
    }
    return out;
}

} // namespace

Store::Store(const QString &path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // A failed open usually still leaves a handle, which carries the message. The text is
        // copied before the close frees it, and the close happens here because the destructor does
        // not run when a constructor throws.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        throw std::runtime_error("cannot open " + path.toStdString() + ": " + message);
    }
}

Store::~Store()
{
    // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is still open, and the
    // connection would stay open.
    finalizeAll(m_statements);
    sqlite3_close(m_db);
}

// Accepts several statements separated by semicolons and stops at the first that fails; outside a
// transaction the earlier ones keep their effect.
void Store::exec(const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied and freed before the throw.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(sql + ": " + message);
    }
}

std::string Store::pragma(const std::string &name)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(m_db, ("PRAGMA " + name).c_str(), -1, &s, nullptr) != SQLITE_OK)
        fail(m_db, "prepare");
    std::string value;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
        value = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return value;
}

sqlite3_stmt *Store::statement(const char *sql)
{
    return keptStatement(m_db, m_statements, sql);
}

// Changes what a customer owes by `amount`. Each call for a known customer updates the balance and
// adds a credit row. A positive amount also creates an invoice, a negative one with a saleId
// lowers the invoice of that sale, and zero touches no invoice. An unknown customer ends the call
// without an error or a change.
void Store::addCustomerCredit(const Text &customerId, const OptText &saleId, double amount, const OptText &saleRef)
{
    // Opened before the balance is read, so the read and the update that depends on it belong to
    // one transaction.
    Tx tx(statement(kBegin), statement(kCommit), statement(kRollback));
    CustomerRow customer;
    {
        sqlite3_stmt *s = statement(kCustomerById);
        Use use(s);
        use.text(1, customerId);
        // On this return the Use resets the SELECT first, then the Tx rolls back.
        if (!use.next())
            return;
        // Copied out in full, because the column values are gone once the block ends and the
        // statement is reset.
        customer = readCustomer(s, CustomerColumns(Columns(s)));
    }

    const std::string now = nowText();
    // Never below zero: owing 300 with an amount of -500 leaves 0, while the credit row below
    // still records -500.
    const double balance = std::max(customer.totalOwed + amount, 0.0);
    OptText debtSince;
    // A debt keeps its start date as long as it lasts. Owing 500 and changing by -200 keeps the
    // old date; going from 0 to 200 starts at `now`; a balance of 0 leaves the optional empty,
    // which is stored as NULL.
    if (balance > 0)
        debtSince = customer.totalOwed > 0 && customer.debtSince ? utf8(*customer.debtSince) : now;
    {
        Use use(statement(kUpdateBalance));
        use.real(1, balance);
        use.text(2, debtSince);
        use.text(3, now);
        use.text(4, customerId);
        use.run();
    }

    // Serves as the id of the credit row and, for a positive amount, of the invoice too, which
    // ties the two together. It is bound in place, so it is declared outside both blocks.
    const std::string creditId = newId();
    {
        Use use(statement(kInsertCredit));
        use.text(1, creditId);
        use.text(2, customerId);
        use.real(3, amount);
        use.text(4, now);
        use.run();
    }

    if (amount > 0) {
        const std::string bizId = utf8(customer.bizId);
        const std::string name = utf8(customer.name);
        Use use(statement(kInsertInvoice));
        use.text(1, creditId);
        use.text(2, bizId);
        use.text(3, customerId);
        use.text(4, name);
        use.text(5, saleId);
        // Without a saleRef the ref is stored as an empty string, whereas a missing saleId becomes
        // NULL.
        use.text(6, saleRef.value_or(std::string()));
        // The total is this credit alone, not the new balance.
        use.real(7, amount);
        use.text(8, now);
        use.text(9, now);
        use.run();
    } else if (amount < 0 && saleId) {
        sqlite3_stmt *s = statement(kInvoiceOfSale);
        // Held outside the block so the SELECT is already reset when the update runs. It stays
        // empty if the sale has no invoice left that is not voided, and then only the balance and
        // the credit row change.
        std::optional<InvoiceRow> invoice;
        {
            Use use(s);
            use.text(1, *saleId);
            if (use.next())
                invoice = readInvoice(s, InvoiceColumns(Columns(s)));
        }
        if (invoice) {
            // The total does not drop below what has been paid. With a total of 1000 and 300 paid,
            // -400 gives 600, and -800 gives 300, not 200.
            const double total = std::max(invoice->total + amount, invoice->amountPaid);
            const double paid = invoice->amountPaid;
            // Because of that floor, the first test holds only when the two are equal. Paid 300 of
            // 600 is partial, 300 of 300 is paid, 0 of 600 is unpaid, and 0 of 0 is voided.
            const char *status = paid >= total ? (paid != 0 ? "paid" : "voided") : paid > 0 ? "partial" : "unpaid";
            Use use(statement(kUpdateInvoice));
            use.real(1, total);
            // Wrapped in std::string to reach the overload that copies.
            use.text(2, std::string(status));
            use.text(3, now);
            use.text(4, utf8(invoice->id));
            use.run();
        }
    }
    // Without this call the Tx would undo all the writes above when it goes out of scope.
    tx.commit();
}

// Stores the transaction as given: floatBefore and floatAfter are neither computed nor compared
// here.
void Store::addPOSTransaction(const PosTransaction &t)
{
    Tx tx(statement(kBegin), statement(kCommit), statement(kRollback));
    {
        Use use(statement(kInsertPos));
        use.text(1, t.id);
        use.text(2, t.bizId);
        use.text(3, t.locationId);
        use.text(4, t.ref);
        use.text(5, t.type);
        use.real(6, t.amount);
        use.real(7, t.commission);
        use.real(8, t.floatBefore);
        use.real(9, t.floatAfter);
        use.text(10, t.staffId);
        use.text(11, t.staffName);
        use.text(12, t.subType);
        use.text(13, t.accountName);
        use.text(14, t.commissionVia);
        // Position 15 although created_at is the sixteenth column, since voided is a fixed 0 in
        // the text.
        use.text(15, t.createdAt);
        use.run();
    }
    tx.commit();
}

// A failing insert throws from run(), and the Tx rolls back on the way out.
void Store::addIncome(const Income &r)
{
    Tx tx(statement(kBegin), statement(kCommit), statement(kRollback));
    {
        Use use(statement(kInsertIncome));
        use.text(1, r.id);
        use.text(2, r.bizId);
        use.text(3, r.locationId);
        use.text(4, r.description);
        use.text(5, r.category);
        use.real(6, r.amount);
        use.text(7, r.date);
        // voided and voided_at are fixed in the text, so created_at follows date directly as
        // position 8.
        use.text(8, r.createdAt);
        use.run();
    }
    tx.commit();
}

// Updates the item if its id exists, otherwise inserts it. An audit row is added only for an
// update where both actor values are given and at least one of the compared fields differs.
void Store::upsertInventoryItem(const Item &item, const OptText &actorId, const OptText &actorName)
{
    Tx tx(statement(kBegin), statement(kCommit), statement(kRollback));
    // The old row is read before the update overwrites it, as the audit text below needs its
    // values.
    std::optional<ItemRow> stored;
    {
        sqlite3_stmt *s = statement(kItemById);
        Use use(s);
        use.text(1, item.id);
        if (use.next())
            stored = readItem(s, ItemColumns(Columns(s)));
    }

    if (stored) {
        Use use(statement(kUpdateItem));
        bindItem(use, item);
        // The 24th value is the id in WHERE, after the 23 set by bindItem.
        use.text(24, item.id);
        use.run();
    } else {
        Use use(statement(kInsertItem));
        bindItem(use, item);
        use.run();
    }

    if (stored && actorId && actorName) {
        const ItemRow &old = *stored;
        std::string detail;
        // Joins the changes with "; ", so two edits read like "Unit: a, arrow, b; Low stock alert:
        // 5, arrow, 8", with the real arrow in place of the word.
        auto add = [&detail](const std::string &change) {
            if (!detail.empty())
                detail += "; ";
            detail += change;
        };
        const char *arrow = " \xe2\x86\x92 ";
        // Six fields are compared: name, category, unit, cost, selling price and low alert. A
        // change to another one, such as qty or barcode, is saved but not described. The stored
        // text is a QString and is turned into UTF-8 to match the item's strings.
        if (utf8(old.name) != item.name)
            add("Name: \"" + utf8(old.name) + "\"" + arrow + "\"" + item.name + "\"");
        if (utf8(old.category) != item.category)
            add("Category: " + utf8(old.category) + arrow + item.category);
        if (utf8(old.unit) != item.unit)
            add("Unit: " + utf8(old.unit) + arrow + item.unit);
        if (old.costPrice != item.costPrice)
            add("Cost: " + naira(old.costPrice) + arrow + naira(item.costPrice));
        if (old.sellingPrice != item.sellingPrice)
            add("Selling price: " + naira(old.sellingPrice) + arrow + naira(item.sellingPrice));
        if (old.lowAlert != item.lowAlert)
            add("Low stock alert: " + std::to_string(old.lowAlert) + arrow + std::to_string(item.lowAlert));
        // An update that changes none of the compared fields leaves no audit row.
        if (!detail.empty()) {
            Use use(statement(kInsertAudit));
            use.text(1, newId());
            use.text(2, item.bizId);
            // An empty optional, so location_id is NULL.
            use.text(3, OptText());
            use.text(4, *actorId);
            use.text(5, *actorName);
            use.text(6, std::string("inventory_edit"));
            use.text(7, std::string("inventory"));
            use.text(8, item.name);
            // Bound in place, which works because `detail` was declared outside this block.
            use.text(9, detail);
            use.text(10, nowText());
            use.run();
        }
    }
    // The item and its audit row become visible together; if the audit insert fails, the item
    // change is undone as well.
    tx.commit();
}

std::vector<CustomerRow> Store::getCustomers(const Text &bizId)
{
    // Sorted by name; a bizId without customers gives an empty vector, as in the other lists.
    return readList(statement(kCustomers), bizId, readCustomer);
}

std::vector<InvoiceRow> Store::getInvoices(const Text &bizId)
{
    // Newest first, with voided invoices included, since the query does not filter on status.
    return readList(statement(kInvoices), bizId, readInvoice);
}

std::vector<DebtorRow> Store::getDebtors(const Text &bizId)
{
    // Largest debt first.
    return readList(statement(kDebtors), bizId, readDebtor);
}

std::vector<ItemRow> Store::getInventory(const Text &bizId)
{
    // Only items with archived = 0, sorted by name.
    return readList(statement(kInventory), bizId, readItem);
}

std::vector<IncomeRow> Store::getIncome(const Text &bizId)
{
    // Latest date first, within the row limit of kIncome.
    return readList(statement(kIncome), bizId, readIncome);
}

} // namespace bare
