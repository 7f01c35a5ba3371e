#pragma once

// What the screen benchmarks (bench_lists, bench_stock) share: the
// interface thread's CPU time, medians, the wait for the event loop and the
// table of figures they print.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

namespace screenbench {

// The CPU time of the calling thread, in milliseconds.
double threadMs();
double medianOf(std::vector<double> values);
// Throws std::runtime_error(what) unless `ok`.
void check(bool ok, const char *what);
// The one number `sql` reads from the file at `path` (a COUNT(*)), on a
// connection of its own; throws when it cannot be read.
qint64 countOn(const QString &path, const char *sql);
// Runs `sql` (statements joined by ";") on the file at `path` on a
// connection of its own; throws std::runtime_error(what) when it fails.
void execOn(const QString &path, const char *sql, const char *what);
// Runs the event loop until `done`, or throws after `limitMs` (60 s). The
// loop sleeps until an event comes (as the application's does), so waiting
// for a worker costs this thread nothing.
void waitUntil(const std::function<bool()> &done, qint64 limitMs = 60000);

// The longest wait between turns of this thread's event loop while a run
// goes on, seen by a timer asking every 5 ms, and the number of turns.
struct StallWatch
{
    QTimer timer;
    QElapsedTimer since;
    qint64 longestMs = 0;
    int turns = 0;

    StallWatch();
    // The run's own end counts as a turn too.
    void stop();
};

// The process's memory from /proc/self/status in MiB ("VmRSS:" held now,
// "VmHWM:" its peak); 0 where it cannot be read.
double processMiB(const char *key);
// Sets the peak (VmHWM) back to what the process holds now.
void resetPeakMemory();

struct Figure
{
    QString operation;
    int rows = 0;
    double ms = 0;
    QString goal;
};

// The figures measured so far, printed in order by printFigures().
std::vector<Figure> &figures();
void printFigures();

} // namespace screenbench
