#pragma once

// What the screen benchmarks (bench_lists, bench_stock) share: the
// interface thread's CPU time, medians, the wait for the event loop and the
// table of figures they print.

#include <QString>

#include <functional>
#include <vector>

namespace screenbench {

// The CPU time of the calling thread, in milliseconds.
double threadMs();
double medianOf(std::vector<double> values);
// Throws std::runtime_error(what) unless `ok`.
void check(bool ok, const char *what);
// Runs the event loop until `done`, or throws after 60 s. The loop sleeps
// until an event comes (as the application's does), so waiting for a
// worker costs this thread nothing.
void waitUntil(const std::function<bool()> &done);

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
