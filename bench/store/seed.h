#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>

// How many rows of each list the seeded file holds.
struct SeedSizes
{
    int items = 5000;
    int customers = 20000; // about two thirds of them owe, with one or two invoices each
    int debtors = 2000;
    int income = 50000;
    // With sales, the customers' credit comes from the credit parts of the
    // sales instead of invoices of their own.
    int batches = 0;      // spread over the items that are not serialized; their sum is the item's qty
    int sales = 0;        // 1 to 4 lines each, with their income, credit and voids
    int expenses = 0;
    int posTransactions = 0;
    int deviceUnits = 0;  // ten per serialized item
    int spanDays = 730;   // times are spread over this many days before 2025-01-01

    // A shop after a year of trading.
    static SeedSizes oneYear()
    {
        SeedSizes s;
        s.items = 5000;
        s.batches = 20000;
        s.sales = 60000;
        s.customers = 2000;
        s.debtors = 200;
        s.income = 0;
        s.expenses = 20000;
        s.posTransactions = 10000;
        s.deviceUnits = 300;
        s.spanDays = 365;
        return s;
    }
};

// What the benchmark needs to know of the seeded rows.
struct Seeded
{
    QStringList customerIds; // customers that exist, in no particular order
    QStringList itemIds;
    QStringList locationIds; // the default branch first (rows only when sales are seeded)
    int invoices = 0;
    // What the sales wrote, for the report.
    int saleLines = 0;
    int incomeRows = 0;
    int auditEntries = 0;
};

// Ids in the shape of generateId (random version-4 UUIDs), but drawn from a
// seeded generator, so two runs write the same file.
class IdSource
{
public:
    explicit IdSource(std::uint64_t seed) : m_random(seed) {}
    QString next();

private:
    std::mt19937_64 m_random;
};

// Writes the rows of one business into an existing file that already has
// the current schema (made by the store), straight through the SQLite C API
// with prepared statements in one transaction: a business, its owner, items,
// customers with their credit movements and invoices, debtors and income;
// with SeedSizes::oneYear() also locations, batches, sales with their
// income, credit and voids, expenses, agent transactions, device units and
// the audit entries of the voids.
// The same seed gives the same file. The file is checkpointed and closed
// when this returns, so it can be copied.
Seeded seedFile(const QString &path, const QString &bizId, const QString &ownerId, std::uint64_t seed,
                const SeedSizes &sizes);

// One year's business for the programs that open screens on it: the file at
// `path` is made with the store's own schema, then seeded with
// SeedSizes::oneYear(). The business's and the owner's ids come from `seed`,
// the rows from seed + 1, so each program keeps the file it always had.
struct YearBusiness
{
    QString bizId;
    QString ownerId;
    Seeded seeded;
};
YearBusiness seedYearBusiness(const QString &path, std::uint64_t seed);
