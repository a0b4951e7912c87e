/*
 * Converts packed colours to and from hue, saturation and value, and blends them channel by
 * channel. Hue, saturation and value all use a 0..255 scale, so a full turn of hue is 255 and not
 * 360. The HSV functions keep red in the low byte, green in the next and blue in bits 16 to 23.
 * Results leave the top byte zero.
 */
#include "runtime/platform/colour.h"

#include <algorithm>
#include <cmath>

namespace {

double Clamp255(double x) {
  if (!(x > 0.0)) return 0.0;  // also catches NaN
  return x > 255.0 ? 255.0 : x;
}

uint32_t ChannelOf(uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

}  // namespace

void Colour_ToHSV(uint32_t colour, float* hue, float* saturation, float* value) {
  const double r = ChannelOf(colour, 0) / 255.0;
  const double g = ChannelOf(colour, 8) / 255.0;
  const double b = ChannelOf(colour, 16) / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double delta = max - min;
  const double s = max == 0.0 ? 0.0 : delta / max;
  double h = 0.0;
  // Greys and black have no hue and a delta of 0; skipping them leaves hue at 0 and avoids
  // dividing by zero.
  if (s != 0.0) {
    if (r == max) {
      h = 60.0 * (g - b) / delta;
    } else if (g == max) {
      h = 60.0 * (b - r) / delta + 120.0;
    } else {
      h = 60.0 * (r - g) / delta + 240.0;
    }
    // With red the largest and blue above green the angle is negative. Full red plus full blue
    // gives -60, which becomes 300 and is returned as 212.5.
    if (h < 0.0) h += 360.0;
  }
  // A caller may pass null for a component it does not need.
  if (hue) *hue = float(Clamp255(h * 255.0 / 360.0));
  if (saturation) *saturation = float(Clamp255(s * 255.0));
  if (value) *value = float(Clamp255(max * 255.0));
}

uint32_t Colour_HSVToRGB(double hue, double saturation, double value) {
  const double s = saturation / 255.0;
  const double v = value / 255.0;
  double r, g, b;
  if (s == 0.0) {
    r = g = b = v;
  } else {
    double h = hue * 360.0 / 255.0;
    // Hue 360 is hue 0; out-of-range hues wrap rather than pick no sector.
    h = std::fmod(h, 360.0);
    if (h < 0.0) h += 360.0;
    // Catches NaN, and a tiny negative hue that rounds to exactly 360 when the turn is added.
    if (!(h >= 0.0 && h < 360.0)) h = 0.0;
    h /= 60.0;
    // Hue 170 becomes 240 degrees, so sector 4 with f = 0; at full saturation t and p are 0 and
    // the result is pure blue.
    const int sector = int(h);
    const double f = h - sector;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    switch (sector) {
      case 0: r = v; g = t; b = p; break;
      case 1: r = q; g = v; b = p; break;
      case 2: r = p; g = v; b = t; break;
      case 3: r = p; g = q; b = v; break;
      case 4: r = t; g = p; b = v; break;
      default: r = v; g = p; b = q; break;
    }
  }
  auto channel = [](double x) { return uint32_t(Clamp255(std::trunc(x * 255.0 + 0.5))); };
  return channel(r) | (channel(g) << 8) | (channel(b) << 16);
}

void Colour_ClampHSV(double* hue, double* saturation, double* value) {
  *hue = Clamp255(*hue);
  *saturation = Clamp255(*saturation);
  *value = Clamp255(*value);
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, double amount) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // An amount of 0 gives a and 1 gives b.
    const double mixed = double(ChannelOf(b, shift)) * amount + double(ChannelOf(a, shift)) * (1.0 - amount);
    // Round half to even; amounts outside 0..1 stay within the channel.
    out |= uint32_t(Clamp255(std::nearbyint(mixed))) << shift;
  }
  return out;
}

uint32_t Colour_Multiply(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // Dividing by 255 makes white neutral. The division truncates: 128 * 128 / 255 gives 64.
    out |= (ChannelOf(a, shift) * ChannelOf(b, shift) / 255u) << shift;
  }
  return out;
}

uint32_t Colour_Make(uint8_t high, uint8_t middle, uint8_t low) {
  return (uint32_t(high) << 16) | (uint32_t(middle) << 8) | uint32_t(low);
}

// Reads three bytes, the first landing in bits 16 to 23, the same order as Colour_Make.
uint32_t Colour_FromByteTriple(const uint8_t* p) {
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
}
