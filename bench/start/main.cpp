// Cold start to a usable window: the real Tovra binary against a prepared
// data folder (the business of one year, as bench_year seeds it; nobody
// signed in, as after a closed window) and a bare Qt window
// (bench_bare_window), each started as a new process, taking turns, N times
// each. A process is timed from its start until it prints that it is
// ready: the first screen shown and the event loop waiting for input
// (TOVRA_QUIT_WHEN_READY, src/main.cpp); it ends there. Prints the medians,
// the difference and the load average before and after. See
// bench/README.md.

#include "seed.h"

#include "core/storage/app_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint64_t kStartSeed = 20250412;

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readLine()).section(u' ', 0, 2);
}

// Starts `program` and waits for its line; the milliseconds from the start
// until the line came. The process must then end by itself.
double timeToReady(const QString &program, const QProcessEnvironment &env, const QByteArray &expected)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted(10000))
        throw std::runtime_error("cannot start " + program.toStdString());
    QByteArray out;
    double ms = -1;
    while (ms < 0) {
        if (!process.waitForReadyRead(30000))
            throw std::runtime_error(program.toStdString() + " never said it was ready: "
                                     + process.readAllStandardError().toStdString());
        out += process.readAllStandardOutput();
        if (out.contains(expected))
            ms = double(timer.nsecsElapsed()) / 1e6;
    }
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        throw std::runtime_error(program.toStdString() + " did not end after it was ready");
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
        QTemporaryDir home;
        if (!home.isValid())
            throw std::runtime_error("no temporary directory");
        // Tovra keeps its file in the user's data folder (XDG_DATA_HOME on
        // Linux), under its organisation and application names.
        const QString dataHome = home.filePath(QStringLiteral("data"));
        const QString folder = dataHome + QStringLiteral("/Tovra/Tovra");
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/tovra.db");
        std::printf("preparing the data folder (the business of one year)...\n");
        std::fflush(stdout);
        const YearBusiness year = seedYearBusiness(file, kStartSeed);
        const QString bizId = year.bizId;
        const QString ownerId = year.ownerId;
        {
            AppDatabase store(file);
            store.setMeta(QStringLiteral("app_mode_choice"), QStringLiteral("business"));
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("TOVRA_QUIT_WHEN_READY"), QStringLiteral("1"));
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY"))
            && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        const QString tovra = QStringLiteral(TOVRA_APP_PATH);
        const QString bare = QStringLiteral(TOVRA_BARE_WINDOW_PATH);
        // One start of each first, untimed: the files come into the page
        // cache as they would on a computer that ran them before.
        timeToReady(tovra, env, "tovra ready");
        timeToReady(bare, env, "bare ready");

        const QString loadBefore = loadAverage();
        std::vector<double> ours, theirs;
        for (int run = 0; run < runs; ++run) {
            ours.push_back(timeToReady(tovra, env, "tovra ready"));
            theirs.push_back(timeToReady(bare, env, "bare ready"));
        }
        const QString loadAfter = loadAverage();
        const double a = medianOf(ours);
        const double b = medianOf(theirs);
        std::printf("\n%-44s %10s %10s %10s %8s\n", "start to a usable window (median)", "Tovra", "bare Qt",
                    "difference", "goal");
        std::printf("%-44s %7.0f ms %7.0f ms %7.0f ms %8s\n",
                    qPrintable(QStringLiteral("%1 starts each, platform %2")
                                   .arg(runs)
                                   .arg(env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("default")))),
                    a, b, a - b, "500 ms");
        std::printf("fastest / slowest: Tovra %.0f / %.0f ms, bare %.0f / %.0f ms\n",
                    *std::min_element(ours.begin(), ours.end()), *std::max_element(ours.begin(), ours.end()),
                    *std::min_element(theirs.begin(), theirs.end()), *std::max_element(theirs.begin(), theirs.end()));
        std::printf("load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(loadAfter));
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_start: %s\n", error.what());
        return 1;
    }
}
