// Per-channel gains and the pitch factor of a source for one mix pass: listener
// space, distance model, cone, minimum and listener gain, doppler, and panning
// over the device's speakers.
#include <cmath>

#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_source.h"
#include "runtime/audio/device/alc_device.h"

namespace {

struct Vec3 {
  float x, y, z;
};
Vec3 Make(const float* v) { return {v[0], v[1], v[2]}; }
Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector is returned unchanged, as dividing by its length would give NaN.
Vec3 Normalise(Vec3 a) {
  float n = Length(a);
  return n == 0.0f ? a : Vec3{a.x / n, a.y / n, a.z / n};
}

// With reference 1 and rolloff 1, the inverse model gives 1 / (1 + 3) = 0.25 at distance 4. The
// linear one with maximum 11 gives 1 - 5 / 10 = 0.5 at distance 6. Settings that would divide by
// zero or turn the formula over give 1. Unclamped models can exceed 1 inside the reference
// distance.
float DistanceGain(const ALsource& s, float dist) {
  const float r = s.referenceDistance, m = s.maxDistance, k = s.rolloffFactor;
  const float clamped = std::fmin(std::fmax(dist, r), m);
  switch (s.distanceModel) {
    case al::kInverseDistance:
      if (r > 0 && r + k * (dist - r) > 0) return r / (r + k * (dist - r));
      return 1;
    case al::kInverseDistanceClamped:
      if (m >= r && r > 0 && r + k * (clamped - r) > 0) return r / (r + k * (clamped - r));
      return 1;
    case al::kLinearDistance:
      if (m != r) return 1 - k * (std::fmin(dist, m) - r) / (m - r);
      return 1;
    case al::kLinearDistanceClamped:
      if (m >= r && m != r) return 1 - k * (clamped - r) / (m - r);
      return 1;
    case al::kExponentDistance:
      if (dist > 0 && r > 0) return float(std::pow(double(dist / r), double(-k)));
      return 1;
    case al::kExponentDistanceClamped:
      if (m >= r && clamped > 0 && r > 0) return float(std::pow(double(clamped / r), double(-k)));
      return 1;
    // The extra factor falls to 0 at the maximum distance, where the plain clamped model would
    // stay audible.
    case al::kInverseDistanceFaded:
      if (r < m && r > 0 && r + k * (clamped - r) > 0)
        return r / (r + k * (clamped - r)) * float(std::pow(double((m - clamped) / (m - r)), double(clamped / m)));
      return 1;
    case al::kExponentDistanceFaded:
      if (m > r && r > 0)
        return float(std::pow(double(clamped / r), double(-k)) * std::pow(double((m - clamped) / (m - r)), double(clamped / m)));
      return 1;
    default: return 1;
  }
}

float ConeGain(const ALsource& s, Vec3 e, Vec3 u) {
  // Rounding can push the product of two unit vectors just past 1, for which acos gives NaN.
  float cosine = std::fmax(-1.0f, std::fmin(1.0f, Dot(e, u)));
  float angle = std::acos(cosine) * 180.0f / 3.1415927f;
  float a = s.coneInnerAngle, b = s.coneOuterAngle;
  // Blends linearly between the cones: with inner 60, outer 120 and outer gain 0, an angle of 90
  // gives 0.5. The angle is at most 180, so the default cones of 360 leave the gain at 1.
  if (angle >= a && angle <= b) return a == b ? 1.0f : 1.0f + (s.coneOuterGain - 1.0f) * (angle - a) / (b - a);
  if (angle > b) return s.coneOuterGain;
  return 1.0f;
}

}  // namespace

void ALsource::ComputeGains(const ALCcontext_struct* c, const ALCdevice_struct* device, float* out, bool pan,
                            float gain) const {
  Vec3 p = Make(position), v = Make(velocity), d = Make(direction), w{0, 0, 0};
  // A relative source is already in listener space, and the listener counts as still.
  if (!relative) {
    Vec3 at = Normalise(Make(c->listenerAt));
    Vec3 up = Normalise(Make(c->listenerUp));
    Vec3 right = Normalise(Cross(at, up));
    // The axes are right, up and backward, so a source straight ahead has a negative z.
    auto transform = [&](Vec3 x) { return Vec3{Dot(right, x), Dot(up, x), -Dot(at, x)}; };
    p = transform(Sub(p, Make(c->listenerPosition)));
    v = transform(v);
    d = transform(d);
    w = transform(Make(c->listenerVelocity));
  }
  float dist = Length(p);
  Vec3 u = dist == 0.0f ? Vec3{-p.x, -p.y, -p.z} : Vec3{-p.x / dist, -p.y / dist, -p.z / dist};
  Vec3 e = Normalise(d);

  // The minimum gain applies before the listener gain, so a listener gain of 0 still mutes
  // everything.
  float g = c->listenerGain * std::fmax(minGain, DistanceGain(*this, dist) * gain * ConeGain(*this, e, u));

  const int n = device->outputChannelCount;
  // Entry 9 holds the pitch factor, so the device may have at most nine output channels.
  for (int i = 0; i < 9; ++i) out[i] = 0.0f;
  if (nonSpatial) {
    out[9] = 1.0f;
    for (int i = 0; i < n; ++i) out[i] = g;
    return;
  }

  float df = c->dopplerFactor * dopplerFactor;
  if (df == 0.0f) {
    out[9] = 1.0f;
  } else {
    float ss = c->dopplerVelocity * c->speedOfSound;
    // Speeds at or above the limit are held 1 below it, which keeps the divisor above 0. A source
    // approaching a still listener at a tenth of the speed of sound gives 1 / 0.9, about 1.11.
    float limit = ss / df;
    auto clampSpeed = [limit](float x) { return x >= limit ? limit - 1.0f : x <= -limit ? 1.0f - limit : x; };
    float vl = clampSpeed(Dot(w, u)), vs = clampSpeed(Dot(v, u));
    out[9] = (ss - df * vl) / (ss - df * vs);
  }

  float reach = std::fmax(referenceDistance, dist);
  float x = reach > 0 ? p.x / reach : p.x;
  float z = reach > 0 ? p.z / reach : p.z;
  float across = std::fabs(x) + std::fabs(z);
  // A position without a direction from the listener, such as an infinite or
  // not-a-number one a script gave, pans as the listener's own position does.
  if (!std::isfinite(across)) x = z = across = 0.0f;
  // Maps the direction to 512 steps around the listener: ahead is 0, right 128, behind 256 and
  // left 384. The remainder below turns a 512, from a source barely left of ahead, into 0.
  int s = across == 0.0f ? 0 : int(std::floor(128.0f * std::fabs(x) / across + 0.5f));
  int step = z <= 0.0f ? s : 256 - s;
  if (x < 0.0f) step = 512 - step;
  step %= 512;
  // Within the reference distance h drops below 1 and the rest is spread evenly. At the listener
  // itself each of four channels gets 1 / sqrt(4) = 0.5, so the total power stays 1. Height is not
  // part of h, so a source overhead spreads too.
  float h = std::sqrt(x * x + z * z);
  float spread = (1.0f - h) / std::sqrt(float(n));
  for (int ch = 0; ch < n; ++ch) {
    int kind = device->outputChannelMap[ch];
    out[ch] = (!pan || kind == 3) ? g : (device->panningTable[step][kind] * h + spread) * g;
  }
}
