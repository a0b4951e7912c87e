#include "runtime/platform/random.h"

namespace {

// The two seedings differ only in how each word follows from the previous one.
constexpr uint32_t NextSetSeed(uint32_t x) { return (x * 214013u + 2531011u) >> 16; }
constexpr uint32_t NextReseed(uint32_t x) { return (x * 214013u + 2531011u) & 0x7FFFFFFFu; }

template <uint32_t (*Next)(uint32_t)>
constexpr RandomState Seeded(uint32_t seed) {
  RandomState state{};
  state.seed = seed;
  uint32_t x = seed;
  for (int i = 0; i < 16; ++i) {
    x = Next(x);
    state.words[i] = x;
  }
  state.index = 0;
  return state;
}

// Seeded with Random_SetSeed(0) at compile time, so code running in other static
// initialisers already draws from a seeded generator.
constinit RandomState g_Random = Seeded<NextSetSeed>(0);

}  // namespace

void Random_SetSeed(uint32_t seed) { g_Random = Seeded<NextSetSeed>(seed); }

uint32_t Random_Reseed(uint32_t seed) {
  g_Random = Seeded<NextReseed>(seed);
  return seed;
}

uint32_t Random_GetSeed() { return g_Random.seed; }

void Random_SaveState(RandomState* out) { *out = g_Random; }

uint32_t Random_RestoreState(const RandomState* record) {
  g_Random = *record;
  g_Random.index &= 15;  // a damaged record must not index outside the words
  return g_Random.seed;
}

uint32_t Random_NextUInt32() {
  uint32_t* w = g_Random.words;
  uint32_t i = g_Random.index & 15;
  uint32_t a = w[i];
  uint32_t c = w[(i + 13) & 15];
  const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
  c = w[(i + 9) & 15];
  c ^= c >> 11;
  a = w[i] = b ^ c;
  const uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
  i = (i + 15) & 15;
  a = w[i];
  w[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
  g_Random.index = i;
  return w[i];
}

double Random_NextDouble(double x) {
  constexpr double kScale = 1.0 / 4294967296.0;  // 2^-32
  const double u = double(Random_NextUInt32()) * kScale;
  return x == 1.0 ? u : u * x;
}

uint64_t Random_NextBelow(int64_t n) {
  if (n == 0) return 0;
  const uint64_t magnitude = n < 0 ? uint64_t(0) - uint64_t(n) : uint64_t(n);
  if (magnitude <= (uint64_t(1) << 32)) return uint64_t(Random_NextUInt32()) % magnitude;
  // One word cannot reach past 2^32 ("one in n" would become one in 2^32): two
  // words make 64 bits, drawn again above the last whole multiple of n.
  const uint64_t limit = uint64_t(0) - (uint64_t(0) - magnitude) % magnitude;  // 0 stands for 2^64
  for (;;) {
    const uint64_t high = Random_NextUInt32();
    const uint64_t word = high << 32 | Random_NextUInt32();
    if (limit == 0 || word < limit) return word % magnitude;
  }
}
