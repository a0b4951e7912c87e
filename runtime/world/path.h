// Paths: named polylines or smooth curves through control points, each point
// with a speed factor (100 = normal). They come from the PATH chunk, can be made
// and edited at run time, and are sampled by relative position (0 start, 1 end)
// along their arc length by instances that follow them and by motion planning. Every change recomputes the sampled points before it returns, so
// a reader never sees stale data. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CPathPoint {
  float x, y, speed;
};

// A point of the computed curve with its arc length from the first one.
struct CPathComputedPoint {
  float x, y, speed, distance;
};

enum : int32_t { PATH_KIND_STRAIGHT = 0, PATH_KIND_SMOOTH = 1 };
constexpr int32_t kPathMaxPrecision = 8;

class CPath {
 public:
  // No points, straight, closed, precision 4.
  CPath() = default;

  // One PATH record body: kind, closed, precision and the control points.
  void LoadFromChunk(int32_t kind, bool closed, int32_t precision, const CPathPoint* points, int32_t count);
  void Assign(const CPath& source);
  void Clear();

  void SetKind(int32_t kind);  // anything but 0 or 1 stores 0
  void SetClosed(bool closed);
  void SetPrecision(int32_t precision);  // clamped to 0..8

  // Index of the new point.
  int32_t AddPoint(float x, float y, float speed);
  // Ignored unless 0 <= index <= count.
  void InsertPoint(int32_t index, float x, float y, float speed);
  // Ignored unless 0 <= index < count.
  void ChangePoint(int32_t index, float x, float y, float speed);
  void DeletePoint(int32_t index);
  // The control point, or (0, 0) with speed 1 outside the range.
  CPathPoint GetPoint(int32_t index) const;

  int32_t GetNumber() const { return int32_t(m_points.size()); }
  int32_t GetKind() const { return m_kind; }
  bool GetClosed() const { return m_closed; }
  int32_t GetPrecision() const { return m_precision; }
  float GetLength() const { return m_length; }

  // x, y and speed factor at a position 0..1 of the length (clamped); (0, 0, 100)
  // for a path without points.
  void GetPosition(float position, float* x, float* y, float* speed) const;
  float GetX(float position) const;
  float GetY(float position) const;
  float GetSpeed(float position) const;

  // Transforms of the control points; the centre is the middle of their bounding box.
  void Shift(float dx, float dy);
  void Reverse();
  void Mirror();
  void Flip();
  void Rotate(float degrees);
  void Rescale(float sx, float sy);
  // Appends copies of the other path's control points (kind, closed, precision kept).
  void Append(const CPath* other);

  int32_t ComputedCount() const { return int32_t(m_computed.size()); }
  const CPathComputedPoint& ComputedPoint(int32_t index) const { return m_computed[size_t(index)]; }

 private:
  void Recompute();
  void ComputeStraight();
  void ComputeSmooth();
  void Subdivide(CPathPoint a, CPathPoint b, CPathPoint c, int32_t depth);
  void Emit(const CPathPoint& p);
  void Centre(float* cx, float* cy) const;

  std::vector<CPathPoint> m_points;
  std::vector<CPathComputedPoint> m_computed;
  int32_t m_kind = PATH_KIND_STRAIGHT;
  bool m_closed = true;
  int32_t m_precision = 4;
  float m_length = 0;
};

// ---- The path table ----
// PATH chunk: count, then that many record offsets (0: empty slot); a record is
// name offset, kind, closed, precision, point count, then {x, y, speed} floats.
bool PATH_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
int32_t Path_Count();
bool Path_Exists(int32_t index);
// The path, or null when out of range or empty.
CPath* Path_Get(int32_t index);
// The name, or "<undefined>".
const char* Path_GetName(int32_t index);
// Lowest index of an existing path with exactly that name, or -1.
int32_t Path_Find(const char* name);
void Path_CollectIds(std::vector<int32_t>& out);
// A new empty path in a new slot named "__newpath<index>"; its index.
int32_t Path_Add();
// A copy of a path in a new slot, or -1 when the source does not exist.
int32_t Path_Duplicate(int32_t index);
// dest becomes a copy of src (made when the slot is empty). Assigning a path to
// itself is refused with an error.
bool Path_Assign(int32_t dest, int32_t src);
bool Path_Delete(int32_t index);
int32_t Path_CountExisting();
// Deletes every path and empties the table.
void Path_FreeAll();
// The start-up reset of the table (before the game data is read).
void Path_ClearTable();
