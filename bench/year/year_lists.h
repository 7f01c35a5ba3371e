#pragma once

#include <QString>

#include <cstdint>

// The smaller lists of a year's business that keep their lines as JSON
// text (proformas, combos, dish recipes, employees, payslips, students,
// production runs, waybills), written straight through the SQLite C API
// into a seeded file, all as already pushed. The same seed gives the same
// rows. Returns the number of rows written.
int seedJsonLists(const QString &path, const QString &bizId, const QString &ownerId, std::uint64_t seed);
