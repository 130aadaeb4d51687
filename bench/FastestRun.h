#pragma once
// The wall time of work done in this process: the fastest of several runs.

#include <algorithm>
#include <chrono>

template <typename Work>
double FastestSeconds(int runs, Work work) {
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}
