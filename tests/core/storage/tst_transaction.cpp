/*
 * Drives Transaction, and the store's runAfterCommit(), against a real SQLite file. One store and
 * its tx_probe table serve the whole class: init() empties the table and the log before each test,
 * and cleanup() checks that no transaction was left open for the next one. The tests insert probe
 * rows and queue callbacks that write to m_log, then compare the log's order with the rows seen on
 * the store's connection and on a second one. The difference between those two views tells an open
 * transaction from a committed one.
 */
#include "core/storage/app_database.h"
#include "core/storage/transaction.h"
#include "support/app_database_test_access.h"

#include <QSqlDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

// Nesting transactions: savepoints inside one real transaction, callbacks
// that wait for the outermost commit.
class TestTransaction : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the file is closed before its directory
    // is removed.
    std::unique_ptr<AppDatabase> m_store;
    QStringList m_log; // what the callbacks did, in order

    // Reads on the store's own connection, so it also counts rows not yet committed;
    // rowsSeenFromOutside() does not.
    int rows() { return AppDatabaseTestAccess(*m_store).scalar(QStringLiteral("SELECT COUNT(*) FROM tx_probe")).toInt(); }
    bool has(const QString &id)
    {
        return AppDatabaseTestAccess(*m_store).selectOne(QStringLiteral("SELECT id FROM tx_probe WHERE id = ?"), {id}).has_value();
    }
    // Throws std::runtime_error when the id is already there, which the rollback test uses as its
    // failing step.
    void insert(const QString &id)
    {
        AppDatabaseTestAccess(*m_store).exec(QStringLiteral("INSERT INTO tx_probe (id) VALUES (?)"), {id});
    }
    // Builds a callback and logs nothing itself: the text appears in m_log only when the callback
    // runs.
    std::function<void()> note(const QString &what)
    {
        return [this, what] { m_log << what; };
    }
    // Another connection to the same file sees only committed data.
    int rowsSeenFromOutside()
    {
        const QString name = QStringLiteral("tx-outside");
        // Stays -1 when the file cannot be opened, so a failed open is not mistaken for an empty
        // table.
        int count = -1;
        {
            // The handle lives in its own block because removeDatabase() below must not run while
            // a QSqlDatabase for that connection still exists.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(m_store->filePath());
            if (other.open())
                count = sql::scalar(other, QStringLiteral("SELECT COUNT(*) FROM tx_probe")).toInt();
            other.close();
        }
        QSqlDatabase::removeDatabase(name);
        return count;
    }
    // BEGIN fails when the connection is still inside a transaction.
    bool connectionIsIdle()
    {
        try {
            AppDatabaseTestAccess(*m_store).exec(QStringLiteral("BEGIN"));
            // Ends the transaction the probe itself has just opened, leaving the connection as it
            // was.
            AppDatabaseTestAccess(*m_store).exec(QStringLiteral("COMMIT"));
            return true;
        } catch (const std::runtime_error &) {
            return false;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_store = std::make_unique<AppDatabase>(m_dir.filePath(QStringLiteral("tx.db")));
        // The primary key is what makes a second insert of the same id fail.
        AppDatabaseTestAccess(*m_store).exec(QStringLiteral("CREATE TABLE tx_probe (id TEXT PRIMARY KEY)"));
    }

    void init()
    {
        AppDatabaseTestAccess(*m_store).exec(QStringLiteral("DELETE FROM tx_probe"));
        m_log.clear();
    }

    // Runs after each test, so a transaction left open is reported against the test that left it.
    void cleanup() { QVERIFY(connectionIsIdle()); }

    void commitKeepsTheChangesThenRunsCallbacks()
    {
        {
            Transaction tx(*m_store);
            insert("a");
            tx.afterCommit(note("first"));
            tx.afterCommit([this] {
                // Runs after the commit: the row is visible to others.
                m_log << QStringLiteral("outside sees %1").arg(rowsSeenFromOutside());
            });
            QCOMPARE(rowsSeenFromOutside(), 0);
            QVERIFY(m_log.isEmpty());
            // The callbacks run inside commit(), before it returns: the log is complete on the
            // next line while tx is still in scope.
            tx.commit();
            QCOMPARE(m_log, (QStringList{"first", "outside sees 1"}));
        }
        QCOMPARE(rows(), 1);
        QCOMPARE(m_log.size(), 2); // not again when the object goes away
    }

    void leavingWithoutCommitRollsBack()
    {
        {
            // Goes out of scope uncommitted at the closing brace; its destructor does the
            // rollback.
            Transaction tx(*m_store);
            insert("a");
            tx.afterCommit(note("never"));
        }
        QCOMPARE(rows(), 0);
        QVERIFY(m_log.isEmpty());
    }

    void anExceptionRollsBackAndDropsCallbacks()
    {
        auto operation = [this] {
            Transaction tx(*m_store);
            insert("a");
            tx.afterCommit(note("never"));
            insert("a"); // duplicate key: throws with SQLite's text
            tx.commit();
        };
        try {
            operation();
            // Reached only if the second insert went through, which would leave the rest of the
            // test proving nothing.
            QFAIL("the duplicate insert did not throw");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("UNIQUE"), e.what());
        }
        QCOMPARE(rows(), 0);
        QVERIFY(m_log.isEmpty());

        // The store is usable afterwards and the next commit runs only its own callbacks.
        Transaction tx(*m_store);
        insert("b");
        tx.afterCommit(note("next"));
        tx.commit();
        QCOMPARE(m_log, QStringList{"next"});
        QCOMPARE(rows(), 1);
    }

    void nestedCommitsWaitForTheOutermost()
    {
        Transaction outer(*m_store);
        insert("outer");
        outer.afterCommit(note("outer 1"));
        {
            Transaction inner(*m_store);
            insert("inner");
            inner.afterCommit(note("inner"));
            {
                Transaction innermost(*m_store);
                innermost.afterCommit(note("innermost"));
                // Ends only the innermost level. Its callback passes to the enclosing transaction
                // and waits there.
                innermost.commit();
            }
            outer.afterCommit(note("outer 2")); // registered while the inner one is open
            inner.commit();
        }
        outer.afterCommit(note("outer 3"));
        QVERIFY(m_log.isEmpty());
        QCOMPARE(rowsSeenFromOutside(), 0); // an inner commit is no commit of the file
        outer.commit();
        // The order is that of registration, not of nesting depth: "outer 2" was added after
        // innermost had committed, so it follows "innermost" although it belongs to the outer
        // level.
        QCOMPARE(m_log, (QStringList{"outer 1", "inner", "innermost", "outer 2", "outer 3"}));
        // Two rows, "outer" and "inner"; the innermost transaction inserted none.
        QCOMPARE(rowsSeenFromOutside(), 2);
    }

    void innerRollbackUndoesOnlyItsOwnPart()
    {
        Transaction outer(*m_store);
        insert("before");
        outer.afterCommit(note("outer"));
        try {
            Transaction inner(*m_store);
            insert("inner");
            inner.afterCommit(note("inner dropped"));
            {
                Transaction innermost(*m_store);
                insert("innermost");
                innermost.afterCommit(note("innermost dropped"));
                innermost.commit(); // handed to inner, which then rolls back
            }
            // Unwinding destroys inner without a commit, which takes back its own row and the one
            // innermost had already committed into it. The outer transaction stays open and
            // usable.
            throw std::runtime_error("inner step failed");
        } catch (const std::runtime_error &) {
        }
        insert("after");
        outer.commit();
        QVERIFY(has("before"));
        QVERIFY(has("after"));
        QVERIFY(!has("inner"));
        QVERIFY(!has("innermost"));
        QCOMPARE(m_log, QStringList{"outer"});
    }

    void outerRollbackUndoesCommittedInnerWork()
    {
        {
            // Locals are destroyed in reverse order: inner, already committed, goes first, then
            // outer rolls back and takes inner's row and both callbacks with it.
            Transaction outer(*m_store);
            outer.afterCommit(note("outer dropped"));
            Transaction inner(*m_store);
            insert("inner");
            inner.afterCommit(note("inner dropped"));
            inner.commit();
        }
        QCOMPARE(rows(), 0);
        QVERIFY(m_log.isEmpty());
    }

    void aThrowingCallbackDoesNotUndoTheCommit()
    {
        Transaction tx(*m_store);
        insert("a");
        tx.afterCommit(note("before"));
        tx.afterCommit([] { throw std::runtime_error("background start failed"); });
        tx.afterCommit(note("after"));
        // Must be set before commit(), which logs the warning. QTest also fails the test if the
        // expected message does not come, so this checks that the exception is reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("background start failed"));
        tx.commit();
        // The callback queued after the throwing one still ran.
        QCOMPARE(m_log, (QStringList{"before", "after"}));
        QCOMPARE(rowsSeenFromOutside(), 1);
    }

    void aCallbackMayStartTheNextTransaction()
    {
        Transaction tx(*m_store);
        insert("a");
        tx.afterCommit([this] {
            // tx is committed by now although its object still exists, so this opens a transaction
            // of its own, with its own callbacks and commit, rather than a nested level.
            Transaction next(*m_store);
            insert("b");
            next.afterCommit(note("next committed"));
            next.commit();
        });
        tx.commit();
        QCOMPARE(rows(), 2);
        QCOMPARE(m_log, QStringList{"next committed"});
    }

    void runAfterCommitFollowsTheOpenTransaction()
    {
        // With no transaction open there is nothing to wait for, so the callback runs within the
        // call.
        m_store->runAfterCommit(note("at once"));
        QCOMPARE(m_log, QStringList{"at once"});
        {
            Transaction outer(*m_store);
            m_store->runAfterCommit(note("outer"));
            {
                Transaction inner(*m_store);
                // Attached to the innermost open transaction, so it is dropped when that one rolls
                // back, even though the outer one commits later.
                m_store->runAfterCommit(note("inner, rolled back"));
            }
            {
                Transaction inner(*m_store);
                m_store->runAfterCommit(note("inner, committed"));
                inner.commit();
            }
            // The inner commit has released nothing yet; both waiting callbacks depend on the
            // outer one.
            QCOMPARE(m_log, QStringList{"at once"});
            outer.commit();
        }
        QCOMPARE(m_log, (QStringList{"at once", "outer", "inner, committed"}));
    }

    void misuseIsALogicError()
    {
        {
            Transaction tx(*m_store);
            tx.commit();
            // A committed object is spent: a second commit and a late callback are both refused,
            // even while it is still in scope.
            QVERIFY_THROWS_EXCEPTION(std::logic_error, tx.commit());
            QVERIFY_THROWS_EXCEPTION(std::logic_error, tx.afterCommit(note("late")));
        }
        {
            Transaction outer(*m_store);
            insert("a");
            Transaction inner(*m_store);
            // Levels must be closed from the inside out. The refused call commits nothing, so the
            // row "a" is gone once both objects are destroyed.
            QVERIFY_THROWS_EXCEPTION(std::logic_error, outer.commit());
        } // both roll back
        QCOMPARE(rows(), 0);
        QVERIFY(m_log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
