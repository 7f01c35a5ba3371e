/*
 * Times single calls, reduces many timings to a median and prints the comparison as a table.
 * Between timed calls the caller runs the event loop here until background pushes have ended.
 * Headings and rows share one list in the order they were added, so a row belongs to the last
 * heading before it. Progress goes to stderr at once; the table goes to stdout when it is printed.
 */
#include "harness.h"

#include "core/storage/background.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace harness {

double timeUs(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Four values give middle = 2, so the result is the mean of values[1] and values[2].
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool drainBackground(int limitMs)
{
    if (background::inFlight() == 0)
        return true;
    // A ticking timer makes sure a wait for more events always ends soon.
    QTimer tick;
    tick.start(5);
    QElapsedTimer elapsed;
    elapsed.start();
    while (background::inFlight() > 0) {
        // Tested before each wait, so the limit can be overrun by one pass of event handling.
        if (elapsed.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QString formatUs(double us)
{
    if (us < 1000)
        return QString::number(us, 'f', us < 10 ? 2 : 1) + QStringLiteral(" us");
    // 12345 us is shown as "12.3 ms"; below 10000 us a second decimal is kept, so 1234 us becomes
    // "1.23 ms".
    if (us < 1000000)
        return QString::number(us / 1000, 'f', us < 10000 ? 2 : 1) + QStringLiteral(" ms");
    return QString::number(us / 1000000, 'f', 2) + QStringLiteral(" s");
}

void Table::section(const QString &heading)
{
    m_lines.push_back({true, heading, {}});
    std::fprintf(stderr, "%s\n", heading.toUtf8().constData());
}

void Table::add(const Row &row)
{
    m_lines.push_back({false, {}, row});
    // Progress while the run goes on; the table comes at the end.
    std::fprintf(stderr, "  %s: %s / %s\n", row.operation.toUtf8().constData(), formatUs(row.oursUs).toUtf8().constData(),
                 formatUs(row.bareUs).toUtf8().constData());
}

void Table::print() const
{
    int width = 9;
    for (const Line &line : m_lines) {
        if (!line.heading)
            width = std::max(width, int(line.row.operation.size()));
    }
    std::printf("\n%-*s  %12s  %12s  %8s\n", width, "operation", "ours", "bare SQLite", "ratio");
    // 38 is the rest of a line: three gaps of two plus columns of 12, 12 and 8.
    std::printf("%s\n", QString(width + 38, QLatin1Char('-')).toUtf8().constData());
    for (const Line &line : m_lines) {
        if (line.heading) {
            std::printf("%s\n", line.text.toUtf8().constData());
            continue;
        }
        const Row &r = line.row;
        const QString ratio = r.bareUs > 0 ? QString::number(r.oursUs / r.bareUs, 'f', 2) + QLatin1Char('x')
                                           : QStringLiteral("-");
        std::printf("%-*s  %12s  %12s  %8s\n", width, r.operation.toUtf8().constData(),
                    formatUs(r.oursUs).toUtf8().constData(), formatUs(r.bareUs).toUtf8().constData(),
                    ratio.toUtf8().constData());
    }
    std::fflush(stdout);
}

} // namespace harness
