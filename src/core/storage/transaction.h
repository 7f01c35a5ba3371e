#pragma once

#include <functional>

class AppDatabase;

// A transaction on the store's connection that nests: the outermost one is a
// real transaction, inner ones are savepoints inside it.
//
//     Transaction tx(database);
//     ... statements ...
//     tx.afterCommit([] { /* start a background call */ });
//     tx.commit();
//
// The destructor rolls back when commit() was not reached (an exception, an
// early return). Callbacks registered at any depth run once, in the order of
// registration, only after the outermost transaction committed; a rollback
// at any depth drops the callbacks registered inside it. A callback must not
// throw: the data is already committed, so a throwing callback is logged and
// the others still run.
//
// Transactions of one database are strictly nested (RAII on one thread);
// committing an outer one while an inner one is still open is a logic error.
class Transaction
{
public:
    explicit Transaction(AppDatabase &database);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void afterCommit(std::function<void()> callback);
    void commit();

private:
    void rollback() noexcept;

    AppDatabase &m_database;
    int m_depth = 0; // 0 for the outermost
    bool m_finished = false;
};
