/*
 * Records and voids sales straight through the SQLite C API, each in one transaction on the
 * caller's connection, and has a general row reader beside them. Recording writes the sale, its
 * income, the stock deductions and then the customer's debt; voiding starts from the stored sale
 * row and takes those effects back. Both finish a stock change in recomputeItem, which derives the
 * item's figures from its batches, and both queue calls for the service in pending_calls instead
 * of sending them. Prepared statements are kept and shared by all methods, so a helper must not
 * step one its caller is still reading.
 */
#include "bare_sale.h"
#include "bare_sql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace bare {

namespace {

const char kInsertSale[] =
    "INSERT INTO sales (id, biz_id, ref, items, total, discount, vat_amount, type, payments, customer_id, "
    "customer_name, location_id, location_name, staff_id, staff_name, voided, created_at) "
    "VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)";
const char kInsertSaleIncome[] =
    "INSERT INTO income (id, biz_id, location_id, description, category, amount, date, voided, voided_at, "
    "created_at) VALUES (?, ?, ?, ?, 'Sales', ?, ?, 0, NULL, ?)";
// First expired, first out: `expiry_date IS NULL` sorts as 0 for dated batches and 1 for undated
// ones, so undated stock goes last. The creation time and then the id settle ties, which keeps the
// choice of batches repeatable.
const char kFefoBatches[] =
    "SELECT id, qty, cost_price FROM inventory_batches WHERE item_id = ? AND qty > 0 AND location_id = ? "
    "ORDER BY expiry_date IS NULL ASC, expiry_date ASC, created_at ASC, id ASC";
const char kLowerBatch[] = "UPDATE inventory_batches SET qty = ?, updated_at = ?, synced = 0 WHERE id = ?";
// The cost sums leave out batches without a cost price, while the total counts them. COALESCE
// turns the sums of an item with no batches into 0 instead of NULL.
const char kItemSums[] =
    "SELECT COALESCE(SUM(qty), 0) AS total, "
    "COALESCE(SUM(CASE WHEN cost_price IS NOT NULL THEN qty * cost_price END), 0) AS costed_value, "
    "COALESCE(SUM(CASE WHEN cost_price IS NOT NULL THEN qty END), 0) AS costed_qty "
    "FROM inventory_batches WHERE item_id = ?";
const char kItemQty[] = "UPDATE inventory SET qty = ?, updated_at = ?, synced = 0 WHERE id = ?";
const char kItemCost[] = "UPDATE inventory SET cost_price = ?, synced = 0 WHERE id = ?";
const char kItemBiz[] = "SELECT biz_id FROM inventory WHERE id = ? LIMIT 1";
const char kKeepCall[] =
    "INSERT INTO pending_calls (biz_id, kind, method, path, body, label, pin_account, created_at) "
    "VALUES (?, 'call', 'POST', ?, ?, ?, NULL, ?)";
const char kSaleById[] = "SELECT * FROM sales WHERE id = ? LIMIT 1";
const char kVoidSale[] = "UPDATE sales SET voided = 1 WHERE id = ?";
const char kIncomeById[] = "SELECT * FROM income WHERE id = ? LIMIT 1";
const char kVoidIncome[] = "UPDATE income SET voided = 1, voided_at = ? WHERE id = ?";
// Returns are matched by the line's position in the sale's items array, so that array's order must
// not change once the sale is stored.
const char kReturned[] =
    "SELECT COALESCE(SUM(qty), 0) FROM product_returns WHERE original_sale_id = ? AND original_sale_item_index = ?";
const char kInsertBatch[] =
    "INSERT OR REPLACE INTO inventory_batches (id, item_id, location_id, qty, expiry_date, cost_price, batch_no, "
    "created_at, updated_at) VALUES (?, ?, ?, ?, NULL, ?, NULL, ?, ?)";

std::string json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

OptText optColumn(sqlite3_stmt *s, int column)
{
    // The type is checked before the value is read, because reading as text may convert the
    // column. NULL stays distinct from an empty string, and the byte count keeps text with
    // embedded zeros whole.
    if (sqlite3_column_type(s, column) == SQLITE_NULL)
        return std::nullopt;
    return std::string(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                       size_t(sqlite3_column_bytes(s, column)));
}

Text textColumn(sqlite3_stmt *s, int column)
{
    return optColumn(s, column).value_or(Text());
}

} // namespace

SaleRoad::SaleRoad(sqlite3 *db) : m_db(db) {}

SaleRoad::~SaleRoad()
{
    // SQLite will not fully close a connection that still has prepared statements. The connection
    // itself is not closed here, so this object has to be destroyed before its owner closes it.
    finalizeAll(m_statements);
}

sqlite3_stmt *SaleRoad::statement(const char *sql)
{
    return keptStatement(m_db, m_statements, sql);
}

// Queues a POST for the service as a row. The callers here run inside a transaction, so the queued
// call and the change it reports are committed together or not at all.
void SaleRoad::keepCall(const OptText &bizId, const Text &path, const OptText &body, const Text &label,
                        const Text &now)
{
    Use use(statement(kKeepCall));
    use.text(1, bizId);
    use.text(2, path);
    use.text(3, body);
    use.text(4, label);
    use.text(5, now);
    use.run();
}

void SaleRoad::audit(const Text &bizId, const OptText &locationId, const Text &actorId, const Text &actorName,
                     const char *action, const char *entityType, const OptText &entityName, const Text &detail,
                     const Text &now)
{
    Use use(statement(kInsertAudit));
    use.text(1, newId());
    use.text(2, bizId);
    use.text(3, locationId);
    use.text(4, actorId);
    use.text(5, actorName);
    use.text(6, std::string(action));
    use.text(7, std::string(entityType));
    use.text(8, entityName);
    use.text(9, detail);
    use.text(10, now);
    use.run();
}

// Sets the item's quantity to the sum of its batches over all locations, and its cost price to
// their weighted average. With 10 at 5, 5 at 8 and 3 without a cost, the quantity is 18 and the
// cost is (50 + 40) / 15 = 6. It must run after the batch rows have been written.
void SaleRoad::recomputeItem(const Text &itemId)
{
    long long total = 0;
    double value = 0, costedQty = 0;
    {
        Use use(statement(kItemSums));
        use.text(1, itemId);
        // An aggregate without GROUP BY gives one row even when no batch matches, so the result
        // needs no check.
        use.next();
        sqlite3_stmt *s = statement(kItemSums);
        total = sqlite3_column_int64(s, 0);
        value = sqlite3_column_double(s, 1);
        costedQty = sqlite3_column_double(s, 2);
    }
    const Text now = nowText();
    {
        Use use(statement(kItemQty));
        use.integer(1, total);
        use.text(2, now);
        use.text(3, itemId);
        use.run();
    }
    // With no costed stock left there is nothing to average: the division by zero is avoided and
    // the item keeps its last cost price.
    if (costedQty > 0) {
        Use use(statement(kItemCost));
        use.real(1, value / costedQty);
        use.text(2, itemId);
        use.run();
    }
}

// Takes qty from the batches of one location, soonest expiry first. A shortage is not an error:
// what is there is taken, and only that amount is reported to the service. The caller provides the
// transaction.
void SaleRoad::deductFefo(const Text &itemId, int qty, const OptText &locationId, const Text &note, const Text &now)
{
    // The batches first, as many as the quantity needs, then the updates
    // (the read ends before the writes).
    std::vector<std::pair<Text, int>> batches;
    {
        Use use(statement(kFefoBatches));
        use.text(1, itemId);
        use.text(2, locationId);
        sqlite3_stmt *s = statement(kFefoBatches);
        int wanted = qty;
        // Reading stops as soon as the batches cover the quantity. For 6 wanted from batches of 3,
        // 5 and 4, the first two are read (wanted goes 6, 3, -2) and the third is never fetched.
        while (wanted > 0 && use.next()) {
            batches.emplace_back(textColumn(s, 0), sqlite3_column_int(s, 1));
            wanted -= batches.back().second;
        }
    }
    int remaining = qty, deducted = 0;
    for (const auto &[id, batchQty] : batches) {
        if (remaining <= 0)
            break;
        // With the same batches, 3 is taken from the first, leaving 0, and 3 from the second,
        // leaving 2. Emptied batches stay in the table at 0, where the `qty > 0` filter passes
        // over them.
        const int take = std::min(batchQty, remaining);
        Use use(statement(kLowerBatch));
        use.integer(1, batchQty - take);
        use.text(2, now);
        use.text(3, id);
        use.run();
        remaining -= take;
        deducted += take;
    }
    recomputeItem(itemId);
    // When no batch had stock, there is no deduction to report, so no call is queued. The item's
    // figures have been recomputed all the same.
    if (deducted > 0) {
        OptText bizId;
        {
            Use use(statement(kItemBiz));
            use.text(1, itemId);
            if (use.next())
                bizId = optColumn(statement(kItemBiz), 0);
        }
        QJsonObject body{{"qty", deducted}, {"kind", "sold"}, {"note", QString::fromStdString(note)}};
        if (locationId)
            body.insert("location_id", QString::fromStdString(*locationId));
        keepCall(bizId, "/api/inventory/" + itemId + "/deduct/", json(body), "stock deduction", now);
    }
}

// Writes everything a sale causes in one transaction. The amounts received and owed come from the
// caller and are not checked against the total; a sale paid in part can carry both.
void SaleRoad::recordSale(const SaleInput &sale)
{
    Tx tx(statement(kBegin), statement(kCommit), statement(kRollback));
    {
        Use use(statement(kInsertSale));
        // Counting up keeps the binds in step with the placeholders: discount, vat_amount and
        // voided are literals in the SQL and take no number.
        int i = 0;
        use.text(++i, sale.id);
        use.text(++i, sale.bizId);
        use.text(++i, sale.ref);
        use.text(++i, sale.itemsJson);
        use.real(++i, sale.total);
        use.text(++i, sale.type);
        use.text(++i, sale.paymentsJson);
        use.text(++i, sale.customerId);
        use.text(++i, sale.customerName);
        use.text(++i, sale.locationId);
        use.text(++i, sale.locationName);
        use.text(++i, sale.staffId);
        use.text(++i, sale.staffName);
        use.text(++i, sale.createdAt);
        use.run();
    }
    // A sale wholly on credit brings in no money and gets no income row.
    if (sale.received > 0) {
        Use use(statement(kInsertSaleIncome));
        use.text(1, sale.incomeId);
        use.text(2, sale.bizId);
        use.text(3, sale.locationId);
        use.text(4, sale.incomeDescription);
        use.real(5, sale.received);
        use.text(6, sale.createdAt);
        use.text(7, sale.createdAt);
        use.run();
    }
    const Text note = "Sale " + sale.ref;
    // An item listed twice is deducted twice, and the second pass sees the batches as the first
    // one left them.
    for (const auto &[itemId, qty] : sale.stock)
        deductFefo(itemId, qty, sale.locationId, note, nowText());
    if (sale.owed > 0 && sale.customerId) {
        double owed = 0;
        OptText debtSince;
        Text bizId, name;
        {
            Use use(statement(kCustomerById));
            use.text(1, *sale.customerId);
            // The sale, its income and its stock are already written at this point. Throwing
            // leaves before tx.commit(), so an unknown customer must not end in a committed sale.
            if (!use.next())
                throw std::runtime_error("no such customer");
            sqlite3_stmt *s = statement(kCustomerById);
            const Columns c(s);
            owed = sqlite3_column_double(s, c["total_owed"]);
            debtSince = optColumn(s, c["debt_since"]);
            bizId = textColumn(s, c["biz_id"]);
            name = textColumn(s, c["name"]);
        }
        const Text now = nowText();
        // The stored balance never goes below zero: 200 owed plus 300 gives 500, while -50 plus 30
        // gives 0.
        const double balance = std::max(owed + sale.owed, 0.0);
        {
            Use use(statement(kUpdateBalance));
            use.real(1, balance);
            // A customer who already owed keeps the date the debt began; otherwise it begins now.
            // A date left over from a settled debt is not reused, since the old balance must be
            // above zero.
            use.text(2, owed > 0 && debtSince ? *debtSince : now);
            use.text(3, now);
            use.text(4, *sale.customerId);
            use.run();
        }
        // The credit movement and its invoice share this one id, which ties the two rows together.
        const Text creditId = newId();
        {
            Use use(statement(kInsertCredit));
            use.text(1, creditId);
            use.text(2, *sale.customerId);
            use.real(3, sale.owed);
            use.text(4, now);
            use.run();
        }
        Use use(statement(kInsertInvoice));
        use.text(1, creditId);
        use.text(2, bizId);
        use.text(3, *sale.customerId);
        use.text(4, name);
        use.text(5, sale.id);
        use.text(6, sale.ref);
        use.real(7, sale.owed);
        use.text(8, now);
        use.text(9, now);
        use.run();
    }
    tx.commit();
}

// Undoes a sale from its stored row: marks it voided, then reverses its income, the customer's
// debt and the stock, with audit entries. The amounts are worked out again from the sale's type,
// payments and items, so those columns must still hold what was sold.
void SaleRoad::voidSale(const Text &saleId, const Text &actorId, const Text &actorName)
{
    Tx tx(statement(kBegin), statement(kCommit), statement(kRollback));
    Text bizId, ref, items, payments, type;
    OptText customerId, locationId;
    double total = 0;
    {
        Use use(statement(kSaleById));
        use.text(1, saleId);
        // An unknown sale is no error: the transaction ends with nothing written.
        if (!use.next())
            return tx.commit();
        sqlite3_stmt *s = statement(kSaleById);
        const Columns c(s);
        // A second void stops here. Without this check, the stock would be put back and the debt
        // lowered once more.
        if (sqlite3_column_int(s, c["voided"]) == 1)
            return tx.commit();
        bizId = textColumn(s, c["biz_id"]);
        ref = textColumn(s, c["ref"]);
        items = textColumn(s, c["items"]);
        payments = textColumn(s, c["payments"]);
        type = textColumn(s, c["type"]);
        customerId = optColumn(s, c["customer_id"]);
        locationId = optColumn(s, c["location_id"]);
        total = sqlite3_column_double(s, c["total"]);
    }
    // Taken once, so the queued calls, audit entries, customer, invoice and new batches of one
    // void carry the same time.
    const Text now = nowText();
    {
        Use use(statement(kVoidSale));
        use.text(1, saleId);
        use.run();
    }
    keepCall(bizId, "/api/sales/" + saleId + "/void/", std::nullopt, "sale void", now);

    // Its income: voided and audited, the service told.
    const QString sale = QString::fromStdString(saleId);
    QString digits = sale;
    // The income's id is derived from the sale's: dashes dropped, digits reversed, then grouped
    // again as 8-4-4-4-12. Sale 01234567-89ab-cdef-0123-456789abcdef gives income
    // fedcba98-7654-3210-fedc-ba9876543210. The row is found only if the sale was recorded with an
    // income id made the same way.
    digits.remove(QLatin1Char('-'));
    std::reverse(digits.begin(), digits.end());
    const Text incomeId = (digits.mid(0, 8) + QLatin1Char('-') + digits.mid(8, 4) + QLatin1Char('-') + digits.mid(12, 4)
                           + QLatin1Char('-') + digits.mid(16, 4) + QLatin1Char('-') + digits.mid(20, 12))
                              .toStdString();
    bool hasIncome = false;
    double incomeAmount = 0;
    Text incomeDescription;
    OptText incomeLocation;
    {
        Use use(statement(kIncomeById));
        use.text(1, incomeId);
        if (use.next()) {
            hasIncome = true;
            sqlite3_stmt *s = statement(kIncomeById);
            const Columns c(s);
            incomeAmount = sqlite3_column_double(s, c["amount"]);
            incomeDescription = textColumn(s, c["description"]);
            incomeLocation = optColumn(s, c["location_id"]);
        }
    }
    if (hasIncome) {
        {
            Use use(statement(kVoidIncome));
            use.text(1, now);
            use.text(2, incomeId);
            use.run();
        }
        audit(bizId, incomeLocation, actorId, actorName, "income_void", "income", incomeDescription,
              "Voided income of " + naira(incomeAmount), now);
    }
    // Queued whether or not an income row was found here, unlike the audit entry, which needs the
    // row's amount and description.
    keepCall(bizId, "/api/income/" + incomeId + "/void/", std::nullopt, "income void", now);

    // The credit part back off the customer and the sale's invoice.
    double owed = 0;
    // A credit sale is owed in full. A split sale owes the sum of its credit parts: 300 cash and
    // 200 credit give 200. Other types leave owed at 0 and skip the customer and the invoice.
    if (type == "credit") {
        owed = total;
    } else if (type == "split") {
        for (const QJsonValue &part : QJsonDocument::fromJson(QByteArray::fromStdString(payments)).array()) {
            if (part.toObject().value("mode").toString() == QLatin1String("credit"))
                owed += part.toObject().value("amount").toDouble();
        }
    }
    if (owed > 0 && customerId) {
        double balance = 0;
        OptText debtSince;
        {
            Use use(statement(kCustomerById));
            use.text(1, *customerId);
            if (use.next()) {
                sqlite3_stmt *s = statement(kCustomerById);
                const Columns c(s);
                balance = sqlite3_column_double(s, c["total_owed"]);
                debtSince = optColumn(s, c["debt_since"]);
            }
        }
        // If the customer has paid since, the balance may be smaller than this sale's credit. 500
        // less 200 leaves 300 and keeps the debt's date; 150 less 200 stops at 0 and drops it.
        const double left = std::max(balance - owed, 0.0);
        // Bound in place: it must outlive the statement's step.
        const OptText keptSince = left > 0 ? debtSince : std::nullopt;
        {
            Use use(statement(kUpdateBalance));
            use.real(1, left);
            use.text(2, keptSince);
            use.text(3, now);
            use.text(4, *customerId);
            use.run();
        }
        {
            Use use(statement(kInsertCredit));
            use.text(1, newId());
            use.text(2, *customerId);
            // The reversal is a movement of its own with a negative amount, so the original credit
            // row stays in the history.
            use.real(3, -owed);
            use.text(4, now);
            use.run();
        }
        Text invoiceId;
        double invoiceTotal = 0, paid = 0;
        {
            Use use(statement(kInvoiceOfSale));
            use.text(1, saleId);
            if (use.next()) {
                sqlite3_stmt *s = statement(kInvoiceOfSale);
                const Columns c(s);
                invoiceId = textColumn(s, c["id"]);
                invoiceTotal = sqlite3_column_double(s, c["total"]);
                paid = sqlite3_column_double(s, c["amount_paid"]);
            }
        }
        if (!invoiceId.empty()) {
            // The invoice never drops below what was already paid on it. A total of 500 with 500
            // owed and 200 paid becomes 200, not 0.
            const double lowered = std::max(invoiceTotal - owed, paid);
            Use use(statement(kUpdateInvoice));
            use.real(1, lowered);
            // The zero test comes first, because with nothing paid 0 >= 0 would also count as
            // "paid". So 0 is "voided", 200 with 200 paid is "paid", and 300 with 100 paid is
            // "partial".
            use.text(2, std::string(lowered <= 0 ? "voided" : paid >= lowered ? "paid" : "partial"));
            use.text(3, now);
            use.text(4, invoiceId);
            use.run();
        }
    }

    // Each line's stock back as a new batch at the sale's location.
    const QJsonArray lines = QJsonDocument::fromJson(QByteArray::fromStdString(items)).array();
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject line = lines.at(i).toObject();
        const Text itemId = line.value("id").toString().toStdString();
        long long qty = line.value("qty").toInteger();
        {
            // Units the customer already returned are not put back again: a line of 5 with 2
            // returned restocks 3.
            Use use(statement(kReturned));
            use.text(1, saleId);
            use.integer(2, i);
            use.next();
            qty -= sqlite3_column_int64(statement(kReturned), 0);
        }
        // Services hold no stock, and a line returned in full has nothing left to restore.
        if (line.value("is_service").toBool() || qty <= 0)
            continue;
        {
            // An item that no longer exists is passed over, so no batch is made for it and the
            // rest of the void goes on.
            Use use(statement(kItemById));
            use.text(1, itemId);
            if (!use.next())
                continue;
        }
        {
            Use use(statement(kInsertBatch));
            use.text(1, newId());
            use.text(2, itemId);
            use.text(3, locationId);
            use.integer(4, qty);
            use.real(5, line.value("cost_price").toDouble());
            use.text(6, now);
            use.text(7, now);
            use.run();
        }
        // Run for each restored line, so an item sold on two lines ends with figures that include
        // both new batches.
        recomputeItem(itemId);
    }
    audit(bizId, locationId, actorId, actorName, "sale_void", "sale", ref, "Voided sale of " + naira(total), now);
    tx.commit();
}

// Runs a query and copies every row into memory before counting, so the cost covers reading the
// values and not just stepping. The arguments are bound as text, in the order of the placeholders.
long long SaleRoad::readAll(const char *sql, const std::vector<Text> &args)
{
    // One value of a column as a hand-written reader keeps it.
    struct Value
    {
        QString text;
        double number = 0;
    };
    std::vector<std::vector<Value>> rows;
    Use use(statement(sql));
    for (size_t i = 0; i < args.size(); ++i)
        use.text(int(i) + 1, args[i]);
    // Asking again for the same SQL has to give the statement that `use` is stepping, since the
    // columns are read from it directly.
    sqlite3_stmt *s = statement(sql);
    const int columns = sqlite3_column_count(s);
    while (use.next()) {
        // Each cell starts as empty text and 0, and NULLs and blobs stay that way. Integers are
        // kept as doubles, which are exact up to 2^53.
        std::vector<Value> row(size_t(columns), Value{});
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                row[size_t(c)].number = sqlite3_column_double(s, c);
                break;
            case SQLITE_TEXT:
                row[size_t(c)].text = text(s, c);
                break;
            default:
                break;
            }
        }
        rows.push_back(std::move(row));
    }
    return (long long)rows.size();
}

} // namespace bare
