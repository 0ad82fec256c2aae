#pragma once
// Items (load cases, study steps) taken in runs of consecutive ones: the runs are spread over the
// thread pool, and each run takes its items in order, so that each may start from the answer of
// the one before it. The runs are the same whatever the number of threads.
#include <functional>

// Calls body(first, last) for each run [first, last) of at most `length` items in [begin, end);
// the runs start at begin + k·length. One run is not worth the threads.
void forEachRun(int begin, int end, int length, const std::function<void(int first, int last)>& body);
