#include "core/storage/transaction.h"

#include "core/storage/app_database.h"
#include "core/storage/sync_state.h"

#include <QDebug>

#include <array>
#include <stdexcept>

namespace {

QString savepointName(int depth)
{
    return QStringLiteral("tovra_tx_%1").arg(depth);
}

// The statement texts of the savepoint at one depth, made once: every
// store write opens and releases one, most of them nested.
struct SavepointTexts
{
    QString open, release;
};

SavepointTexts savepointTexts(int depth)
{
    static const std::array<SavepointTexts, 8> shallow = [] {
        std::array<SavepointTexts, 8> texts;
        for (int i = 0; i < int(texts.size()); ++i)
            texts[std::size_t(i)] = {QStringLiteral("SAVEPOINT ") + savepointName(i),
                                     QStringLiteral("RELEASE SAVEPOINT ") + savepointName(i)};
        return texts;
    }();
    if (depth >= 0 && depth < int(shallow.size()))
        return shallow[std::size_t(depth)];
    return {QStringLiteral("SAVEPOINT ") + savepointName(depth),
            QStringLiteral("RELEASE SAVEPOINT ") + savepointName(depth)};
}

void runCallback(const std::function<void()> &callback) noexcept
{
    try {
        callback();
    } catch (const std::exception &error) {
        qWarning() << "after-commit step failed:" << error.what();
    } catch (...) {
        qWarning() << "after-commit step failed";
    }
}

} // namespace

void AppDatabase::runAfterCommit(std::function<void()> callback)
{
    if (!callback)
        return;
    if (m_txDepth == 0)
        runCallback(callback);
    else
        m_afterCommit.emplace_back(m_txDepth - 1, std::move(callback));
}

Transaction::Transaction(AppDatabase &database)
    : m_database(database)
{
    m_depth = database.m_txDepth;
    // Outside any transaction a SAVEPOINT begins one; inside, it nests.
    database.exec(savepointTexts(m_depth).open);
    database.m_txDepth = m_depth + 1;
    if (m_depth == 0)
        database.m_sync->outermostTransactionEdge(false);
}

Transaction::~Transaction()
{
    if (!m_finished)
        rollback();
}

void Transaction::afterCommit(std::function<void()> callback)
{
    if (m_finished)
        throw std::logic_error("afterCommit on a finished transaction");
    if (callback)
        m_database.m_afterCommit.emplace_back(m_depth, std::move(callback));
}

void Transaction::commit()
{
    if (m_finished)
        throw std::logic_error("transaction already finished");
    if (m_database.m_txDepth != m_depth + 1)
        throw std::logic_error("an inner transaction is still open");

    // A failed release leaves the transaction open; the destructor rolls it back.
    m_database.exec(savepointTexts(m_depth).release);
    m_finished = true;
    m_database.m_txDepth = m_depth;

    auto &pending = m_database.m_afterCommit;
    if (m_depth > 0) {
        // Ours now belong to the enclosing transaction.
        for (auto &entry : pending) {
            if (entry.first == m_depth)
                entry.first = m_depth - 1;
        }
        return;
    }

    m_database.m_sync->outermostTransactionEdge(true);
    auto callbacks = std::move(pending);
    pending.clear();
    for (const auto &entry : callbacks)
        runCallback(entry.second);
}

void Transaction::rollback() noexcept
{
    m_finished = true;
    auto &pending = m_database.m_afterCommit;
    std::erase_if(pending, [this](const auto &entry) { return entry.first >= m_depth; });
    if (m_database.m_txDepth > m_depth)
        m_database.m_txDepth = m_depth;
    if (m_depth == 0)
        m_database.m_sync->outermostTransactionEdge(false);
    try {
        const QString name = savepointName(m_depth);
        // ROLLBACK TO keeps the savepoint open; RELEASE then ends it (and, at
        // the outermost level, the now empty transaction).
        m_database.exec(QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(name));
        m_database.exec(QStringLiteral("RELEASE SAVEPOINT %1").arg(name));
    } catch (const std::exception &error) {
        qWarning() << "transaction rollback failed:" << error.what();
        if (m_depth == 0) {
            // Never leave the connection inside a transaction that nobody
            // will end; when SQLite already ended it this fails harmlessly.
            try {
                m_database.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
        }
    }
}
