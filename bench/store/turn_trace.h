#pragma once

// With TOVRA_BENCH_TURNS=<ms>: while tracing, every event of the interface
// thread that took at least that long to handle is kept, in order, with when
// it began (ms after the tracing started), how long it took, and its
// receiver (class, object name, and the nearest named object above it) and
// type, so a stall can be traced to what made it. The program makes its
// application one of these in place of a QApplication:
//
//     TracingApplication app(argc, argv);
//     TracingApplication::instance()->startTracing();
//     ...
//     TracingApplication::printTurns(TracingApplication::instance()->stopTracing());

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaEnum>
#include <QString>
#include <QThread>

#include <cstdio>
#include <utility>
#include <vector>

class TracingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    struct Turn
    {
        double atMs = 0;
        double tookMs = 0;
        QString what;
    };

    static TracingApplication *instance() { return static_cast<TracingApplication *>(QCoreApplication::instance()); }
    // A threshold was given: the program traces.
    static bool tracing() { return qEnvironmentVariableIntValue("TOVRA_BENCH_TURNS") > 0; }

    void startTracing()
    {
        m_turns.clear();
        m_clock.start();
        m_tracing = m_thresholdMs > 0;
    }
    std::vector<Turn> stopTracing()
    {
        m_tracing = false;
        return std::move(m_turns);
    }

    // One line a turn, indented under the program's own lines.
    static void printTurns(const std::vector<Turn> &turns)
    {
        for (const Turn &turn : turns)
            std::printf("    at %7.1f ms: %6.1f ms  %s\n", turn.atMs, turn.tookMs, turn.what.toUtf8().constData());
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_tracing || m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const QString what = describe(receiver, event);
        const qint64 began = m_clock.nsecsElapsed();
        ++m_depth;
        bool handled = false;
        try {
            handled = QApplication::notify(receiver, event);
        } catch (...) {
            --m_depth;
            throw;
        }
        --m_depth;
        const double took = double(m_clock.nsecsElapsed() - began) / 1e6;
        if (took >= m_thresholdMs)
            m_turns.push_back({double(began) / 1e6, took, what});
        return handled;
    }

private:
    static QString describe(QObject *receiver, QEvent *event)
    {
        QString out = QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty())
            out += QLatin1Char('#') + receiver->objectName();
        for (QObject *up = receiver->parent(); up; up = up->parent()) {
            if (!up->objectName().isEmpty()) {
                out += QStringLiteral(" in %1#%2").arg(QString::fromLatin1(up->metaObject()->className()),
                                                        up->objectName());
                break;
            }
        }
        const char *type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        return out + QStringLiteral(" (%1)").arg(type ? QString::fromLatin1(type) : QString::number(event->type()));
    }

    double m_thresholdMs = qEnvironmentVariableIntValue("TOVRA_BENCH_TURNS");
    bool m_tracing = false;
    int m_depth = 0;
    QElapsedTimer m_clock;
    std::vector<Turn> m_turns;
};
