// Paths as instances follow them. Stub until the world builtins land: a path is
// a list of points joined by straight segments, kept in a table tests fill.
#pragma once

#include <cstdint>
#include <vector>

struct CPathPoint {
  float x, y, speed;  // speed factor, 100 = normal
};

class CPath {
 public:
  float GetLength() const;
  // The point and speed factor at a position 0..1 of the length.
  void GetPosition(float position, float* x, float* y, float* speed) const;
  float GetX(float position) const;
  float GetY(float position) const;

  std::vector<CPathPoint> points;
};

// The path with that index, or null.
CPath* Path_Get(int32_t index);
void PathStub_Set(int32_t index, CPath* path);
void PathStub_Reset();
