// Channel samples: linear takes the points as they are; catmull-rom is the
// centripetal form (pyramidal evaluation), values normalised to [0, 1] while
// sampling so the knot spacing does not depend on the value scale; bezier is a
// cubic per segment from the points' handles. Evaluation interpolates the
// samples linearly.
#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/platform/console.h"
#include "runtime/sequence/anim_curve.h"

namespace {

struct Vec2 {
  double x, y;
};

// Shared by every channel, grown and never shrunk.
std::vector<AnimCurveSample>& Scratch() {
  static std::vector<AnimCurveSample> scratch;
  return scratch;
}

// Samples one channel may hold: iterations come from data files and scripts, and
// a count in the millions per segment would exhaust memory; past this the
// segments share the budget evenly (at least one sample each).
constexpr int64_t kMaxSamples = 1 << 20;
int32_t SamplesPerSegment(int64_t wanted, size_t segments) {
  const int64_t budget = kMaxSamples / int64_t(segments);
  return int32_t(wanted > budget ? (budget < 1 ? 1 : budget) : wanted);
}

double KnotStep(const AnimCurveSample& a, const AnimCurveSample& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  float d2 = dy * dy + dx * dx;
  if (d2 == 0.0f) d2 = 0.0001f;
  return std::pow(std::sqrt(double(d2)), 0.5);
}

Vec2 Lerp(double ta, double tb, double t, Vec2 a, Vec2 b) {
  const double wa = (tb - t) / (tb - ta), wb = (t - ta) / (tb - ta);
  return {float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y)};
}

}  // namespace

void CAnimCurveChannel::SampleCatmullRom() {
  const size_t n = points.size();
  if (n < 2) {
    g_Console->Output("Cannot evaluate catmull-rom animation curve, a minimum of 2 points is required\n");
    return;
  }
  float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
  for (const CCurvePoint* p : points) {
    lo = std::min(lo, p->value);
    hi = std::max(hi, p->value);
  }
  float range = hi - lo;
  if (range < 1.0f) range = 1.0f;
  const float scale = 1.0f / range;
  std::vector<AnimCurveSample>& s = Scratch();
  if (s.size() < n + 2) s.resize(n + 2, AnimCurveSample{0, 0});
  for (size_t i = 0; i < n; ++i) s[i + 1] = {points[i]->posx, (points[i]->value - lo) * scale};
  s[0] = s[1];
  s[n + 1] = s[n];
  const int32_t steps = iterations < 1 ? 0 : SamplesPerSegment(iterations, n - 1);
  for (size_t seg = 0; seg + 1 < n; ++seg) {
    const AnimCurveSample* P = &s[seg];
    const Vec2 p0{P[0].x, P[0].y}, p1{P[1].x, P[1].y}, p2{P[2].x, P[2].y}, p3{P[3].x, P[3].y};
    const double t1 = KnotStep(P[0], P[1]);
    const double t2 = t1 + KnotStep(P[1], P[2]);
    const double t3 = t2 + KnotStep(P[2], P[3]);
    float prevX = P[1].x;
    for (int32_t j = 0; j < steps; ++j) {
      const double t = t1 + double(j) * (t2 - t1) / double(steps);
      const Vec2 a1 = Lerp(0.0, t1, t, p0, p1);
      const Vec2 a2 = Lerp(t1, t2, t, p1, p2);
      const Vec2 a3 = Lerp(t2, t3, t, p2, p3);
      const Vec2 b1 = Lerp(0.0, t2, t, a1, a2);
      const Vec2 b2 = Lerp(t1, t3, t, a2, a3);
      const Vec2 c = Lerp(t1, t2, t, b1, b2);
      float x = std::max(float(c.x), prevX);
      x = std::min(x, P[2].x);
      prevX = x;
      samples_.push_back({x, float(c.y) * range + lo});
    }
  }
  samples_.push_back({points[n - 1]->posx, points[n - 1]->value});
}

void CAnimCurveChannel::SampleBezier() {
  const size_t n = points.size();
  if (n < 2) {
    g_Console->Output("Cannot evaluate bezier animation curve, a minimum of 2 points is required\n");
    return;
  }
  if (iterations >= 1) {
    const int32_t m = SamplesPerSegment(2 * int64_t(iterations), n - 1);
    const float step = 1.0f / float(m);
    for (size_t seg = 0; seg + 1 < n; ++seg) {
      const CCurvePoint& p = *points[seg];
      const CCurvePoint& q = *points[seg + 1];
      const float c1x = 3.0f * (p.posx + p.outX), c1y = 3.0f * (p.value + p.outY);
      const float c2x = 3.0f * (q.posx + q.inX), c2y = 3.0f * (q.value + q.inY);
      for (int32_t j = 0; j < m; ++j) {
        const float u = float(j) * step, w = 1.0f - u;
        const float x = ((c1x * w * w * u + p.posx * w * w * w) + c2x * w * u * u) + q.posx * u * u * u;
        const float y = ((c1y * w * w * u + p.value * w * w * w) + c2y * w * u * u) + q.value * u * u * u;
        samples_.push_back({x, y});
      }
    }
  }
  samples_.push_back({points[n - 1]->posx, points[n - 1]->value});
}

void CAnimCurveChannel::RebuildSamples() {
  samples_.clear();
  if (type == kCurveCatmullRom) {
    SampleCatmullRom();
  } else if (type == kCurveBezier) {
    SampleBezier();
  } else {
    for (const CCurvePoint* p : points) samples_.push_back({p->posx, p->value});
  }
  for (const CCurvePoint* p : points) changeStamp = std::max(changeStamp, p->changeStamp);
}

bool CAnimCurveChannel::NeedsRebuild() {
  if (samples_.empty()) return true;
  if (checkedStamp >= g_sequenceChangeCounter) return false;
  checkedStamp = g_sequenceChangeCounter;
  for (CCurvePoint* p : points)
    if (p->IsDirty(changeStamp)) return true;
  return false;
}

// A rebuilt channel is stamped as a change of its own (advancing the counter):
// taking the counter's value without advancing it would give a point changed
// right after the same stamp, and that change would never be seen.
void CAnimCurveChannel::BringUpToDate() {
  if (samples_.empty() || NeedsRebuild()) {
    RebuildSamples();
    SetDirty();
  }
}

const std::vector<AnimCurveSample>& CAnimCurveChannel::GetSamples() {
  BringUpToDate();
  return samples_;
}

float CAnimCurveChannel::Evaluate(float position) {
  BringUpToDate();
  const size_t count = samples_.size();
  // Fewer than two samples give no segment: the one value there is, or 0.
  if (count == 0) return 0.0f;
  if (count == 1) return samples_[0].y;
  float x = std::max(position, 0.0f);
  x = std::min(x, 1.0f);
  int32_t hi = int32_t(count) - 1, lo = 0, mid = hi >> 1;
  while (mid != lo) {
    if (x < samples_[size_t(mid)].x)
      hi = mid;
    else
      lo = mid;
    mid = (lo + hi) >> 1;
  }
  const AnimCurveSample a = samples_[size_t(lo)], b = samples_[size_t(lo) + 1];
  if (a.x == b.x) return a.y;
  return a.y + (b.y - a.y) * ((x - a.x) / (b.x - a.x));
}
