#pragma once

// What the benchmarks share: the short run, and timing a run the same way on
// both sides.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace bench {

// True in a short run.
inline bool g_short = false;

// "--short" anywhere on the command line asks for a short run: the same work
// on small sizes and in one round, checked as a full run checks it, ending in
// seconds. Its figures are printed, but they say nothing of speed. The flag is
// taken off argv, so the other arguments read as they always have. Call it
// first in main(). Output goes out a line at a time, so that a run stopped
// from outside shows how far it came.
inline bool ShortRunTake(int& argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0)
            g_short = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (g_short) std::printf("short run: small sizes, one round; the ratios below say nothing of speed\n");
    return g_short;
}

// full in a full run, brief in a short one.
template <class T>
T Sized(T full, T brief) {
    return g_short ? brief : full;
}

// The best time of `rounds` runs of `run`, in milliseconds; `run` returns
// false when it failed, and then the result is negative.
template <class F>
double BestOf(int rounds, F&& run) {
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run(i)) return -1;
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// Runs each of `sides` `rounds` times, the sides taking turns and each round
// starting with the next one, so that a change of the machine's load or of a
// server's pace during the run falls on each of them alike; `checked` is
// asked after every run. False as soon as a run or a check fails.
template <class Check>
bool TakeTurns(int rounds, const std::vector<std::function<bool()>>& sides, Check&& checked) {
    for (int round = 0; round < rounds; ++round)
        for (size_t turn = 0; turn < sides.size(); ++turn)
            if (!sides[(round + turn) % sides.size()]() || !checked()) return false;
    return true;
}

}  // namespace bench
