/*
 * Maps RGBA pixels to 256-colour palettes in two ways. The fixed pair of functions is plain
 * arithmetic on single colours. The trained way starts at Gif_Quantise: a Network learns from
 * sampled pixels, then ColourIndex copies its colours rounded and sorted by green, so learning
 * must be finished by then. That one sorted table is both the palette handed out and the table
 * searched for each pixel, which is why indices and palette agree.
 */
#include "runtime/gfx/gif_quantise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

// Gives the middle of a colour cell, not its edge: index 255 splits into r 7, g 7, b 3 and becomes
// 239, 239, 223.
GifPaletteEntry GifFixedPaletteColour(int32_t index) {
  const int32_t r = (index >> 5) & 7, g = (index >> 2) & 7, b = index & 3;
  return GifPaletteEntry{uint8_t(std::floor((r + 0.5) * 255.0 / 8.0)), uint8_t(std::floor((g + 0.5) * 255.0 / 8.0)),
                         uint8_t(31 + 64 * b)};
}

// Takes each palette colour back to its own index: 239, 239, 223 gives 7 * 32 + 7 * 4 + 3 = 255.
uint8_t GifFixedPaletteIndex(uint8_t red, uint8_t green, uint8_t blue) {
  return uint8_t((red * 8 / 256) * 32 + (green * 8 / 256) * 4 + blue * 4 / 256);
}

namespace {

// Neurons 0..2 are fixed: black, white and the frame's first sampled colour
// (the background); only 3..255 compete and learn.
constexpr int32_t kNeurons = 256;
constexpr int32_t kSpecials = 3;
constexpr int32_t kBackground = 2;
constexpr int32_t kCycles = 100;
constexpr int32_t kRadiusShift = 6;
// Radii carry 6 fractional bits so that they can shrink by less than one neuron a cycle; 2048 here
// stands for 32 neurons.
constexpr int32_t kInitialRadius = 32 << kRadiusShift;
constexpr int32_t kRadiusDecrement = 30;
constexpr int32_t kInitialAlpha = 1 << 10;
constexpr double kAlphaScale = 1024.0;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = 1.0;  // beta * gamma (1024)
constexpr int32_t kPrimes[] = {499, 491, 487, 503};

struct Network {
  double colour[kNeurons][3];  // blue, green, red
  double freq[kNeurons];
  double bias[kNeurons];

  Network() {
    for (int32_t i = 0; i < kNeurons; ++i) {
      colour[i][0] = colour[i][1] = colour[i][2] = 0.0;
      freq[i] = 1.0 / kNeurons;
      bias[i] = 0.0;
    }
    colour[1][0] = colour[1][1] = colour[1][2] = 255.0;
    for (int32_t i = kSpecials; i < kNeurons; ++i) {
      // A grey ramp from 0 at neuron 3 to about 254 at neuron 255, so neighbours start out alike.
      const double grey = 255.0 * (i - kSpecials) / (kNeurons - kSpecials);
      colour[i][0] = colour[i][1] = colour[i][2] = grey;
    }
  }

  // The winning neuron of a sample, or -1 when a fixed neuron matches exactly.
  int32_t Contest(double b, double g, double r) {
    for (int32_t i = 0; i < kSpecials; ++i) {
      if (colour[i][0] == b && colour[i][1] == g && colour[i][2] == r) return -1;
    }
    double bestDistance = 1e30, bestBiased = 1e30;
    int32_t best = -1, bestBiasedIndex = -1;
    for (int32_t i = kSpecials; i < kNeurons; ++i) {
      const double d = std::fabs(colour[i][0] - b) + std::fabs(colour[i][1] - g) + std::fabs(colour[i][2] - r);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
      const double biased = d - bias[i];
      if (biased < bestBiased) {
        bestBiased = biased;
        bestBiasedIndex = i;
      }
      // Each competing neuron gains a little bias on every sample, and the nearest one pays 1
      // below. Rare winners thus grow more attractive, and the biased winner, not the nearest, is
      // returned.
      freq[i] -= kBeta * freq[i];
      bias[i] += kBetaGamma * freq[i];
    }
    freq[best] += kBeta;
    bias[best] -= kBetaGamma;
    return bestBiasedIndex;
  }

  void Move(int32_t i, double a, double b, double g, double r) {
    colour[i][0] -= a * (colour[i][0] - b);
    colour[i][1] -= a * (colour[i][1] - g);
    colour[i][2] -= a * (colour[i][2] - r);
  }

  void MoveNeighbours(int32_t i, int32_t rad, double a, double b, double g, double r) {
    const int32_t hi = std::min(i + rad, kNeurons);
    const int32_t lo = std::max(i - rad, kBackground);
    const double radSquared = double(rad) * rad;
    int32_t up = i + 1, down = i - 1;
    // Goes outward on both sides until each reaches its limit; lo is at least 2, so the fixed
    // neurons never move. With rad 4 the neighbours at distance 1, 2 and 3 get a, 15/16 a and
    // 12/16 a.
    for (int32_t q = 0; up < hi || down > lo; ++q) {
      const double factor = a * (radSquared - double(q) * q) / radSquared;
      if (up < hi) Move(up++, factor, b, g, r);
      if (down > lo) Move(down--, factor, b, g, r);
    }
  }

  void Learn(const uint8_t* rgba, int32_t n, int32_t f) {
    const int32_t alphaDecrement = 30 + (f - 1) / 3;
    const int32_t samples = n / f;
    // Small frames give fewer samples than cycles: adjust after every sample.
    const int32_t delta = std::max(samples / kCycles, 1);
    int32_t alpha = kInitialAlpha;
    int32_t radius = kInitialRadius;
    int32_t rad = radius >> kRadiusShift;
    if (rad <= 1) rad = 0;
    int32_t step = kPrimes[3];
    for (int32_t k = 0; k < 3; ++k) {
      // A prime step that does not divide n visits all n pixels before repeating one; 1000 pixels
      // take step 499.
      if (n % kPrimes[k] != 0) {
        step = kPrimes[k];
        break;
      }
    }
    int64_t position = 0;
    for (int32_t s = 0; s < samples;) {
      const uint8_t* p = rgba + position * 4;
      const double b = p[2], g = p[1], r = p[0];
      // Set before the contest, so the first sample matches a fixed neuron and trains nothing.
      if (s == 0) {
        colour[kBackground][0] = b;
        colour[kBackground][1] = g;
        colour[kBackground][2] = r;
      }
      const int32_t winner = Contest(b, g, r);
      if (winner >= kSpecials) {
        const double a = alpha / kAlphaScale;
        Move(winner, a, b, g, r);
        if (rad > 0) MoveNeighbours(winner, rad, a, b, g, r);
      }
      position += step;
      while (position >= n) position -= n;
      ++s;
      if (s % delta == 0) {
        // Integer division keeps alpha above zero: with a decrement of 30 it goes 1024, 990, 957
        // and can never fall below 29.
        alpha -= alpha / alphaDecrement;
        radius -= radius / kRadiusDecrement;
        rad = radius >> kRadiusShift;
        if (rad <= 1) rad = 0;
      }
    }
  }
};

// The rounded palette sorted by green, and where each green value starts
// looking in it.
struct ColourIndex {
  int32_t entry[kNeurons][3];  // blue, green, red
  int32_t greenStart[256];

  explicit ColourIndex(const Network& net) {
    for (int32_t i = 0; i < kNeurons; ++i) {
      for (int32_t c = 0; c < 3; ++c) {
        entry[i][c] = std::clamp(int32_t(net.colour[i][c] + 0.5), 0, 255);
      }
    }
    int32_t previous = 0, start = 0;
    for (int32_t i = 0; i < kNeurons; ++i) {
      int32_t smallest = i;
      for (int32_t j = i + 1; j < kNeurons; ++j) {
        if (entry[j][1] < entry[smallest][1]) smallest = j;
      }
      if (smallest != i) std::swap(entry[i], entry[smallest]);
      const int32_t green = entry[i][1];
      if (green != previous) {
        // Points to the middle of a run of equal green: if entries 0 to 3 have green 0 and entry 4
        // has green 10, green 0 starts at 2 and greens 1 to 9 start at 4.
        greenStart[previous] = (start + i) >> 1;
        for (int32_t j = previous + 1; j < green; ++j) greenStart[j] = i;
        previous = green;
        start = i;
      }
    }
    greenStart[previous] = (start + kNeurons - 1) >> 1;
    for (int32_t j = previous + 1; j < 256; ++j) greenStart[j] = kNeurons - 1;
  }

  // Nearest entry by Manhattan distance, searching out from the green start.
  int32_t Find(int32_t b, int32_t g, int32_t r) const {
    // 1000 exceeds the largest possible distance, 3 * 255 = 765, so the first entry looked at is
    // taken.
    int32_t bestDistance = 1000, best = 0;
    int32_t up = greenStart[g], down = up - 1;
    while (up < kNeurons || down >= 0) {
      if (up < kNeurons) {
        const int32_t* p = entry[up];
        const int32_t d = p[1] - g;
        // Entries are sorted by green, so once green alone is as far off as the best match, no
        // later entry on this side can win.
        if (d >= bestDistance) {
          up = kNeurons;
        } else {
          Consider(p, std::abs(d), b, r, up, &bestDistance, &best);
          ++up;
        }
      }
      if (down >= 0) {
        const int32_t* p = entry[down];
        const int32_t d = g - p[1];
        if (d >= bestDistance) {
          down = -1;
        } else {
          Consider(p, std::abs(d), b, r, down, &bestDistance, &best);
          --down;
        }
      }
    }
    return best;
  }

  static void Consider(const int32_t* p, int32_t d, int32_t b, int32_t r, int32_t index, int32_t* bestDistance,
                       int32_t* best) {
    d += std::abs(p[0] - b);
    if (d >= *bestDistance) return;
    d += std::abs(p[2] - r);
    if (d >= *bestDistance) return;
    *bestDistance = d;
    *best = index;
  }
};

}  // namespace

bool Gif_Quantise(const uint8_t* rgba, int32_t pixelCount, int32_t samplingFactor, GifQuantised* out) {
  // Both checks come before out is touched; a factor of 0 would divide by zero in Learn.
  if (pixelCount < kGifMinQuantisedPixels || samplingFactor < 1) return false;
  auto net = std::make_unique<Network>();
  net->Learn(rgba, pixelCount, samplingFactor);
  const ColourIndex index(*net);
  for (int32_t i = 0; i < kNeurons; ++i) {
    out->palette[i] = GifPaletteEntry{uint8_t(index.entry[i][2]), uint8_t(index.entry[i][1]),
                                      uint8_t(index.entry[i][0])};
  }
  out->indices.resize(size_t(pixelCount));
  for (int32_t i = 0; i < pixelCount; ++i) {
    const uint8_t* p = rgba + size_t(i) * 4;
    out->indices[size_t(i)] = uint8_t(index.Find(p[2], p[1], p[0]));
  }
  return true;
}
