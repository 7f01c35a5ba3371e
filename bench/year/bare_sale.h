#pragma once

// The yardstick of the sale road: the statements of a counter sale and of
// its void, written straight against the SQLite C API with statements
// prepared once, in one BEGIN/COMMIT each, and reads stepped row by row.

#include "bare_store.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bare {

// A counter sale in the form the program binds (UTF-8; the lines and
// payments already as their JSON text).
struct SaleInput
{
    Text id, bizId, ref, itemsJson, type, paymentsJson;
    double total = 0;
    OptText customerId, customerName, locationId, locationName;
    Text staffId;
    OptText staffName;
    Text createdAt;
    double received = 0;
    Text incomeId, incomeDescription;
    // Item id, quantity: taken first expiry first at the sale's location.
    std::vector<std::pair<Text, int>> stock;
    double owed = 0;
};

class SaleRoad
{
public:
    explicit SaleRoad(sqlite3 *db);
    ~SaleRoad();
    SaleRoad(const SaleRoad &) = delete;
    SaleRoad &operator=(const SaleRoad &) = delete;

    // The sale row, its income, the stock of its lines (each with the
    // item's figures recomputed and the call to the service kept in the
    // outbox) and its credit: one transaction.
    void recordSale(const SaleInput &sale);
    // Reads the sale, voids it and its income (audited, both calls kept),
    // takes its credit back, gives each line's stock back as a new batch
    // and audits the void: one transaction.
    void voidSale(const Text &saleId, const Text &actorId, const Text &actorName);

    // Steps every row of `sql` with `args` bound as text, reading every
    // column as a hand-written reader would (text as QString, numbers as
    // numbers); returns the number of rows.
    long long readAll(const char *sql, const std::vector<Text> &args);

private:
    sqlite3_stmt *statement(const char *sql);
    void deductFefo(const Text &itemId, int qty, const OptText &locationId, const Text &note, const Text &now);
    void recomputeItem(const Text &itemId);
    void keepCall(const OptText &bizId, const Text &path, const OptText &body, const Text &label, const Text &now);
    void audit(const Text &bizId, const OptText &locationId, const Text &actorId, const Text &actorName,
               const char *action, const char *entityType, const OptText &entityName, const Text &detail,
               const Text &now);

    sqlite3 *m_db = nullptr;
    std::map<const char *, sqlite3_stmt *> m_statements;
};

} // namespace bare
