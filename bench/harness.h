// Minimal timing harness for the benchmark programs: every measurement is paired
// with a baseline measured in the same run, and the ratio is what gets reported.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>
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

// CPU time of the calling thread in ns: on a loaded shared machine a time slice
// lost to another process does not count against the body being timed.
inline double thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Two single-threaded bodies of `ops` operations each, timed in alternation by
// the thread's CPU time so that both meet the same load of a shared machine; the
// least ns per operation of each over the rounds (after one warm-up of each).
template <class A, class B>
std::pair<double, double> paired_ns_per_op(A&& a, B&& b, long ops, int rounds = 9) {
  a();
  b();
  double bestA = 1e300, bestB = 1e300;
  auto time = [ops](auto& body) {
    const double t0 = thread_cpu_ns();
    body();
    return (thread_cpu_ns() - t0) / double(ops);
  };
  for (int r = 0; r < rounds; ++r) {
    bestA = std::min(bestA, time(a));
    bestB = std::min(bestB, time(b));
  }
  return {bestA, bestB};
}

inline void report(const char* what, double ours, const char* baseline_name, double baseline) {
  std::printf("%-40s %10.2f ns/op   %-24s %10.2f ns/op   ratio %6.2fx\n", what, ours, baseline_name,
              baseline, baseline > 0 ? ours / baseline : 0.0);
}

}  // namespace bench
