#pragma once
// Items (load cases, study steps) taken in runs of consecutive ones: the runs are spread over the
// thread pool, and each run takes its items in order, so that each may start from the answer of
// the one before it. The runs are the same whatever the number of threads.
#include <functional>

// Calls body(first, last) for each run [first, last) of at most `length` items in [begin, end);
// the runs start at begin + k·length. One run is not worth the threads.
void forEachRun(int begin, int end, int length, const std::function<void(int first, int last)>& body);

// Items [0, total) a chunk at a time, each chunk's runs spread as forEachRun spreads them, then
// `settle(begin, end)` on the calling thread. `progress(done, total)`, asked before each chunk,
// stops the loop by returning false (a chunk is short, so "Отмена" is answered soon). The number
// of items done.
int forEachChunk(int total, int chunk, int run, const std::function<bool(int done, int total)>& progress,
                 const std::function<void(int first, int last)>& body,
                 const std::function<void(int begin, int end)>& settle = {});
