// What the benchmark programs share: a median of timed runs and the process's peak memory.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <algorithm>
#include <functional>
#include <sys/resource.h>

// The median of `runs` timed runs of `run`, in milliseconds, after one untimed warm-up run
// (fonts, icon cache, allocator). With `drainEvents`, what a run left for the event loop
// (replaced lists freed later) is done, untimed, before each timed run.
inline double plazaBenchMedianMs(const std::function<void()>& run, int runs, bool drainEvents = false) {
    run();
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        if (drainEvents) QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        run();
        times.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[runs / 2];
}

// The medians of several measurements taken in turn: each round times every one once (after
// one untimed warm-up round), so a slower or faster spell of the machine falls on all of them
// alike and their ratios hold.
inline QList<double> plazaBenchInterleavedMediansMs(const QList<std::function<void()>>& runs, int rounds,
                                                    bool drainEvents = false) {
    for (const auto& run : runs) run();
    QList<QList<double>> times(runs.size());
    for (int i = 0; i < rounds; ++i) {
        for (qsizetype k = 0; k < runs.size(); ++k) {
            if (drainEvents) QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            runs[k]();
            times[k].append(t.nsecsElapsed() / 1e6);
        }
    }
    QList<double> medians;
    for (QList<double>& list : times) {
        std::sort(list.begin(), list.end());
        medians.append(list[rounds / 2]);
    }
    return medians;
}

// The process's peak resident memory so far, in KB.
inline long plazaBenchPeakKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
