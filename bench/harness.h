// Minimal timing harness for the benchmark programs: every measurement is paired
// with a baseline measured in the same run, and the ratio is what gets reported.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace bench {

// Keeps the optimiser from discarding a computed value.
template <class T>
inline void keep(const T& value) {
  asm volatile("" : : "r,m"(value) : "memory");
}

// Median nanoseconds per operation of `body`, which performs `ops` operations per call.
template <class Body>
double ns_per_op(Body&& body, long ops, int rounds = 7) {
  std::vector<double> samples;
  body();  // warm-up
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    body();
    auto t1 = std::chrono::steady_clock::now();
    samples.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / double(ops));
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

inline void report(const char* what, double ours, const char* baseline_name, double baseline) {
  std::printf("%-40s %10.2f ns/op   %-24s %10.2f ns/op   ratio %6.2fx\n", what, ours, baseline_name,
              baseline, baseline > 0 ? ours / baseline : 0.0);
}

}  // namespace bench
