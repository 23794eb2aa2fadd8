#pragma once

// What the benchmarks share: timing a run the same way on both sides.

#include <QElapsedTimer>

#include <algorithm>
#include <limits>

namespace bench {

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

}  // namespace bench
