#pragma once

// What the benchmarks share: timing a run the same way on both sides.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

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
