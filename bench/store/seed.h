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
};

// What the benchmark needs to know of the seeded rows.
struct Seeded
{
    QStringList customerIds; // customers that exist, in no particular order
    QStringList itemIds;
    int invoices = 0;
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
// customers with their credit movements and invoices, debtors and income.
// The same seed gives the same file. The file is checkpointed and closed
// when this returns, so it can be copied.
Seeded seedFile(const QString &path, const QString &bizId, const QString &ownerId, std::uint64_t seed,
                const SeedSizes &sizes);
