/*
 * Cuts an index range into runs for the thread pool, and walks a longer range in chunks so that
 * the caller can stop it in between.
 */
#include "analyses/runs.h"

#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <vector>

void forEachRun(int begin, int end, int length, const std::function<void(int first, int last)>& body) {
    std::vector<int> starts;
    for (int first = begin; first < end; first += length)
        starts.push_back(first);
    const auto run = [&](int first) { body(first, std::min(end, first + length)); };
    if (starts.size() < 2) {
        for (int first : starts)
            run(first);
        return;
    }
    // Returns only after all runs have ended, so settle can read what the body wrote.
    QtConcurrent::blockingMap(starts, run);
}

int forEachChunk(int total, int chunk, int run, const std::function<bool(int, int)>& progress,
                 const std::function<void(int, int)>& body, const std::function<void(int, int)>& settle) {
    int done = 0;
    while (done < total) {
        if (progress && !progress(done, total)) break;
        // With total 600 and chunk 256 the last chunk is [512, 600).
        const int end = std::min(total, done + chunk);
        forEachRun(done, end, run, body);
        if (settle) settle(done, end);
        done = end;
    }
    return done;
}
