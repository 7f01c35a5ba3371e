#pragma once

// The sync runs on the business of one year (year_sync.cpp, built with
// TOVRA_BENCH_SYNC=ON): what they need of the run in main.cpp.

#include <QString>

class AppDatabase;
class FakeService;
struct sqlite3;

struct YearWorld
{
    AppDatabase *store = nullptr;
    FakeService *fake = nullptr;
    QString bizId, ownerId;
    QString oursPath, barePath;
    sqlite3 *bare = nullptr;
};

YearWorld yearWorld();
// A line of the table printed at the end.
void reportRow(const QString &section, const QString &name, double oursUs, double bareUs);
// Registers the sync benchmarks with Google Benchmark.
void registerSyncBenchmarks();
// Brings the fake service back onto this thread (the sync benchmarks run it
// on a thread of its own), before the world that holds it goes.
void finishSyncBenchmarks();
