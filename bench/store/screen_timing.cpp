/*
 * Gives the screen benchmarks their measuring tools: SQLite calls on short-lived connections, CPU
 * and memory readings, an event-loop wait and a table of results. A failure in most helpers goes
 * through check(), which turns it into a std::runtime_error. Code that measures appends to the one
 * list behind figures(), and printFigures() writes that list out in the order it was filled.
 */
#include "screen_timing.h"

#include <QFile>

#include <sqlite3.h>

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace screenbench {

qint64 countOn(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the file to count");
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *statement = nullptr;
    // Stays at -1 when the statement can't be prepared or gives no row, which the check below
    // turns into an exception once the connection is closed.
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        n = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    check(n >= 0, "the count failed");
    return n;
}

void execOn(const QString &path, const char *sql, const char *what)
{
    sqlite3 *db = nullptr;
    const bool opened = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    char *error = nullptr;
    const int rc = opened ? sqlite3_exec(db, sql, nullptr, nullptr, &error) : SQLITE_CANTOPEN;
    // SQLite's own message is freed unread, since the caller's `what` is the text that gets
    // thrown.
    sqlite3_free(error);
    sqlite3_close(db);
    check(rc == SQLITE_OK, what);
}


double threadMs()
{
    // This clock stands still while the thread sleeps. 2 s and 500000000 ns give 2500 ms.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double medianOf(std::vector<double> values)
{
    // Sorts its own copy, so the caller's order stays. It needs at least one value; {4, 1, 3, 2}
    // gives (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

void waitUntil(const std::function<bool()> &done, qint64 limitMs)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // a check every 20 ms at the latest
    wake.start(20);
    while (!done()) {
        QThread::currentThread()->eventDispatcher()->processEvents(QEventLoop::WaitForMoreEvents);
        // Tested after each turn and before done() is asked again, so a turn that ends past the
        // limit throws even if it finished the work.
        check(timer.elapsed() < limitMs, "timed out waiting for the screen");
    }
}

StallWatch::StallWatch()
{
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] {
        longestMs = std::max(longestMs, since.restart());
        ++turns;
    });
    since.start();
    timer.start();
}

void StallWatch::stop()
{
    // Counts the gap still open since the last timeout, which no later turn would report.
    longestMs = std::max(longestMs, since.elapsed());
    timer.stop();
}

double processMiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The key carries its colon. "VmRSS: 204800 kB" leaves "204800" as the first word, and
        // 204800 / 1024 is 200 MiB.
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

std::vector<Figure> &figures()
{
    static std::vector<Figure> all;
    return all;
}

void printFigures()
{
    std::printf("\n%-52s %7s %12s %9s %12s\n", "operation (interface-thread work)", "rows", "median", "goal",
                "us per row");
    for (const Figure &f : figures())
        std::printf("%-52s %7d %9.2f ms %9s %12.1f\n", f.operation.toUtf8().constData(), f.rows, f.ms,
                    f.goal.toUtf8().constData(), f.rows ? f.ms * 1000 / f.rows : 0.0);
}

} // namespace screenbench
