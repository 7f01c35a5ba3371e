#pragma once

// Reads of many records through the store's own readers (a period's report)
// that must not hold the interface thread:
//
//     std::function<void(AppDatabase &)> gather = [&data, request](AppDatabase &reader) {
//         data = gatherSalesReport(reader, request);   // runs on the worker
//     };
//     co_await readOffThread(store, std::move(gather));

#include <QCoro/QCoroFwd>

#include <functional>

class AppDatabase;

// Runs `read` on a worker thread with a store of its own on `store`'s file,
// which refuses every write, and resumes here when it has run; what `read`
// throws is thrown here as a std::runtime_error with its text. `read` runs on
// the worker: it owns what it captures and touches nothing else of the caller's.
// The memory it freed there is handed back to the system afterwards.
QCoro::Task<void> readOffThread(AppDatabase &store, std::function<void(AppDatabase &reader)> read);
