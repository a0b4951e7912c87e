// Stub of the path table until the world builtins land.
#include "runtime/world/path_stub.h"

#include <cmath>

namespace {
// Holds plain pointers and deletes none of them: the paths stay with whoever passed them to
// PathStub_Set.
std::vector<CPath*>& Table() {
  static auto* table = new std::vector<CPath*>();
  return *table;
}
}  // namespace

// Measured anew on each call; fewer than two points give 0.
float CPath::GetLength() const {
  float length = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  }
  return length;
}

void CPath::GetPosition(float position, float* x, float* y, float* speed) const {
  if (points.empty()) {
    *x = *y = 0;
    *speed = 100;
    return;
  }
  // The distance left to walk, reduced by each segment passed. With points at x 0, 100 and 300,
  // position 0.5 gives 150, then 50 in the second segment, so t = 50 / 200 and x = 150.
  float target = position * GetLength();
  for (size_t i = 1; i < points.size(); ++i) {
    float segment = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    // The last segment takes whatever is left, with t capped at 1, so rounding cannot run past the
    // end.
    if (target <= segment || i + 1 == points.size()) {
      float t = segment > 0 ? std::fmin(target / segment, 1.0f) : 0.0f;
      *x = points[i - 1].x + (points[i].x - points[i - 1].x) * t;
      *y = points[i - 1].y + (points[i].y - points[i - 1].y) * t;
      *speed = points[i - 1].speed + (points[i].speed - points[i - 1].speed) * t;
      return;
    }
    target -= segment;
  }
  *x = points[0].x;
  *y = points[0].y;
  *speed = points[0].speed;
}

float CPath::GetX(float position) const {
  float x, y, s;
  GetPosition(position, &x, &y, &s);
  return x;
}
float CPath::GetY(float position) const {
  float x, y, s;
  GetPosition(position, &x, &y, &s);
  return y;
}

CPath* Path_Get(int32_t index) {
  return index >= 0 && size_t(index) < Table().size() ? Table()[size_t(index)] : nullptr;
}
void PathStub_Set(int32_t index, CPath* path) {
  if (index < 0) return;
  // Growing fills the gap with nulls, which Path_Get returns as no path.
  if (size_t(index) >= Table().size()) Table().resize(size_t(index) + 1, nullptr);
  Table()[size_t(index)] = path;
}
void PathStub_Reset() { Table().clear(); }
