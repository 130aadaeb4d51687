#pragma once
// The wall time of work done in this process: the fastest of several runs.

#include <algorithm>
#include <chrono>

// Each run prepares first, untimed.
template <typename Prepare, typename Work>
double FastestSeconds(int runs, Prepare prepare, Work work) {
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    prepare();
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

template <typename Work>
double FastestSeconds(int runs, Work work) {
  return FastestSeconds(runs, [] {}, work);
}
