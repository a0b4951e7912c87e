// Random records for the round trips of the game's files: values of every kind
// a field takes, in the ranges the game can reach, drawn from a seed the test
// names so that a failing record can be drawn again.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace gametest {

class Draws {
 public:
  explicit Draws(uint32_t seed) : m_engine(seed) {}
  int64_t Int(int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(m_engine); }
  double Real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_engine); }
  bool Bool() { return Int(0, 1) == 1; }
  // Mostly small numbers, now and then one anywhere in the range: counters
  // and balances are small in play and large only after a long one.
  int64_t Count(int64_t high) { return Int(0, 3) == 0 ? Int(0, high) : Int(0, 100); }
  // A text of up to `longest` characters: letters, digits, marks and now and
  // then one of two letters outside ASCII (whole, in UTF-8).
  std::string Name(size_t longest) {
    static const std::string kAscii =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-./\\~|@!?\"'{}[]:,";
    std::string out;
    const int64_t n = Int(0, int64_t(longest));
    for (int64_t i = 0; i < n; ++i) {
      const int64_t k = Int(0, int64_t(kAscii.size()) + 1);
      out += k < int64_t(kAscii.size()) ? std::string(1, kAscii[size_t(k)]) : k == int64_t(kAscii.size()) ? "\xc3\xa9" : "\xe2\x98\x85";
    }
    return out;
  }

 private:
  std::mt19937 m_engine;
};

}  // namespace gametest
