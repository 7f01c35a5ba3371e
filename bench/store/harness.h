#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <vector>

namespace harness {

using Clock = std::chrono::steady_clock;

// Microseconds that `work` takes on this thread.
double timeUs(const std::function<void()> &work);

// The middle value (the mean of the two middle ones for an even count).
double median(std::vector<double> values);

// Runs the event loop until no background push or call is in flight, or
// `limitMs` has passed; false on the time limit. Not part of any timing.
bool drainBackground(int limitMs = 30000);

// One line of the table.
struct Row
{
    QString operation;
    double oursUs = 0;
    double bareUs = 0;
};

// The table: a section heading, then its rows.
class Table
{
public:
    void section(const QString &heading);
    void add(const Row &row);
    // Prints every section with aligned columns.
    void print() const;

private:
    struct Line
    {
        bool heading = false;
        QString text;
        Row row;
    };
    std::vector<Line> m_lines;
};

// 812 us, 12.3 ms, 1.23 s
QString formatUs(double us);

} // namespace harness
