/*
 * Turns a path's control points into a sampled polyline in which each sample carries its arc
 * length, then maps a relative position on it to a place and a speed. Edits change m_points or a
 * setting and finish in Recompute, which rebuilds m_computed and m_length; GetPosition reads only
 * those two. The second half keeps the paths in one table of named slots that own them. PATH_Load
 * replaces that table from game data, and the Path_ functions then reach, add, copy or delete
 * paths by index.
 */
#include "runtime/world/path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/script/code_error.h"
#include "runtime/world/named_slots.h"

namespace {

constexpr float kPi = 3.1415927f;
// A curve piece whose control lies within 4 pixels of an end is not refined.
constexpr float kSubdivideLimitSquared = 16.0f;

// Speed is averaged along with the position, so a smooth curve blends speed the same way as shape.
CPathPoint Mid(const CPathPoint& a, const CPathPoint& b) {
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.speed + b.speed) / 2};
}

// Left squared so that Subdivide can compare it with kSubdivideLimitSquared without taking a root.
float DistanceSquared(const CPathPoint& a, const CPathPoint& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return dx * dx + dy * dy;
}

}  // namespace

// ---- CPath ----

void CPath::LoadFromChunk(int32_t kind, bool closed, int32_t precision, const CPathPoint* points, int32_t count) {
  // Kept as given, unlike in SetKind; Recompute treats every value other than PATH_KIND_SMOOTH as
  // straight.
  m_kind = kind;
  m_closed = closed;
  m_precision = precision;  // taken as stored
  // A negative count becomes 0, which keeps the end pointer from lying before the start.
  m_points.assign(points, points + std::max(count, 0));
  Recompute();
}

void CPath::Assign(const CPath& source) {
  if (&source == this) return;
  m_kind = source.m_kind;
  m_closed = source.m_closed;
  m_precision = source.m_precision;
  m_points = source.m_points;
  Recompute();
}

void CPath::Clear() {
  // Swapping with an empty vector gives the storage back, which clear() would not do. Kind, closed
  // and precision survive.
  std::vector<CPathPoint>().swap(m_points);
  std::vector<CPathComputedPoint>().swap(m_computed);
  Recompute();
}

void CPath::SetKind(int32_t kind) {
  m_kind = kind == PATH_KIND_SMOOTH ? PATH_KIND_SMOOTH : PATH_KIND_STRAIGHT;
  Recompute();
}

void CPath::SetClosed(bool closed) {
  m_closed = closed;
  Recompute();
}

void CPath::SetPrecision(int32_t precision) {
  // One more level doubles the samples of a curve piece and adds one, so a piece yields at most
  // 2^precision - 1 of them: 15 at precision 4, 255 at 8.
  m_precision = std::clamp(precision, 0, kPathMaxPrecision);
  Recompute();
}

int32_t CPath::AddPoint(float x, float y, float speed) {
  // The current count is a valid insert index, so this insertion is not refused.
  InsertPoint(GetNumber(), x, y, speed);
  return GetNumber() - 1;
}

void CPath::InsertPoint(int32_t index, float x, float y, float speed) {
  if (index < 0 || index > GetNumber()) return;
  m_points.insert(m_points.begin() + index, CPathPoint{x, y, speed});
  Recompute();
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed) {
  if (index < 0 || index >= GetNumber()) return;
  m_points[size_t(index)] = CPathPoint{x, y, speed};
  Recompute();
}

void CPath::DeletePoint(int32_t index) {
  if (index < 0 || index >= GetNumber()) return;
  m_points.erase(m_points.begin() + index);
  Recompute();
}

CPathPoint CPath::GetPoint(int32_t index) const {
  if (index < 0 || index >= GetNumber()) return CPathPoint{0, 0, 1};
  return m_points[size_t(index)];
}

// Scales the position to a distance along the path, scans for the segment holding it and
// interpolates there. With samples at distances 0, 100 and 300, position 0.5 gives 150: the scan
// stops at k = 1, and f = (150 - 100) / 200 = 0.25 of the way from the second sample to the third.
void CPath::GetPosition(float position, float* x, float* y, float* speed) const {
  *x = 0;
  *y = 0;
  *speed = 100;
  if (m_computed.empty()) return;
  const CPathComputedPoint* p = &m_computed.front();
  const int32_t count = ComputedCount();
  // A single sample, or samples that all coincide, leave nothing to interpolate, so the first one
  // is the answer.
  if (count > 1 && m_length != 0) {
    const float t = std::clamp(position, 0.0f, 1.0f);
    // The end is taken directly, so rounding in the interpolation cannot miss the last sample.
    if (t >= 1) {
      p = &m_computed.back();
    } else if (t > 0) {
      const float at = t * m_length;
      // k stops at count - 2 at the latest, so k + 1 is a valid sample even when at reaches the
      // full length.
      int32_t k = 0;
      while (k < count - 2 && !(at < m_computed[size_t(k) + 1].distance)) ++k;
      const CPathComputedPoint& a = m_computed[size_t(k)];
      const CPathComputedPoint& b = m_computed[size_t(k) + 1];
      const float d = b.distance - a.distance;
      // Guards the division. The scan steps over zero-length segments, so one can be met only as
      // the last segment, and its start point is then used.
      if (d != 0) {
        const float f = (at - a.distance) / d;
        *x = a.x + (b.x - a.x) * f;
        *y = a.y + (b.y - a.y) * f;
        *speed = a.speed + (b.speed - a.speed) * f;
        return;
      }
      p = &a;
    }
  }
  *x = p->x;
  *y = p->y;
  *speed = p->speed;
}

// Does the whole lookup for one value; a caller that needs several of them does it once through
// GetPosition.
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

float CPath::GetSpeed(float position) const {
  float x, y, s;
  GetPosition(position, &x, &y, &s);
  return s;
}

void CPath::Centre(float* cx, float* cy) const {
  // The bounds start inverted so that the first point replaces them. Without points they cancel
  // out and the centre is (0, 0).
  float minX = 100000000.0f, minY = 100000000.0f, maxX = -100000000.0f, maxY = -100000000.0f;
  for (const CPathPoint& p : m_points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  *cx = (minX + maxX) / 2;
  *cy = (minY + maxY) / 2;
}

// The recompute at the end also serves Mirror, Flip, Rotate and Rescale, which edit m_points
// directly and rely on their closing Shift to refresh the samples.
void CPath::Shift(float dx, float dy) {
  for (CPathPoint& p : m_points) {
    p.x += dx;
    p.y += dy;
  }
  Recompute();
}

void CPath::Reverse() {
  if (m_points.size() < 2) return;
  std::reverse(m_points.begin(), m_points.end());
  Recompute();
}

// Moves the box centre to the origin, negates x and moves back. Points at x 10 and 30 have centre
// 20, become -10 and 10, then 10 and -10, and end at 30 and 10.
void CPath::Mirror() {
  float cx, cy;
  Centre(&cx, &cy);
  Shift(-cx, -cy);
  for (CPathPoint& p : m_points) p.x = -p.x;
  Shift(cx, cy);
}

void CPath::Flip() {
  float cx, cy;
  Centre(&cx, &cy);
  Shift(-cx, -cy);
  for (CPathPoint& p : m_points) p.y = -p.y;
  Shift(cx, cy);
}

// Turns about the box centre. A positive angle takes (1, 0) towards (0, -1), which is
// counter-clockwise where y grows downwards.
void CPath::Rotate(float degrees) {
  const float r = degrees * kPi / 180.0f;
  const float c = std::cos(r), s = std::sin(r);
  float cx, cy;
  Centre(&cx, &cy);
  Shift(-cx, -cy);
  for (CPathPoint& p : m_points) {
    // Both old coordinates are saved because the formula for y still needs x after p.x is
    // overwritten.
    const float x = p.x, y = p.y;
    p.x = x * c + y * s;
    p.y = y * c - x * s;
  }
  Shift(cx, cy);
}

// Scales about the box centre: with centre 20 and factor 2, x values 10 and 30 become 0 and 40. A
// negative factor also mirrors, and speeds are untouched.
void CPath::Rescale(float sx, float sy) {
  float cx, cy;
  Centre(&cx, &cy);
  Shift(-cx, -cy);
  for (CPathPoint& p : m_points) {
    p.x *= sx;
    p.y *= sy;
  }
  Shift(cx, cy);
}

void CPath::Append(const CPath* other) {
  if (other == nullptr || other->m_points.empty()) return;
  // Copied first: appending a path to itself doubles its points.
  const std::vector<CPathPoint> extra = other->m_points;
  // A vector may not insert a range of its own elements, as growing it would invalidate the
  // iterators; hence the copy.
  m_points.insert(m_points.end(), extra.begin(), extra.end());
  Recompute();
}

// The distance stays 0 until the last pass of Recompute fills it in.
void CPath::Emit(const CPathPoint& p) { m_computed.push_back(CPathComputedPoint{p.x, p.y, p.speed, 0}); }

void CPath::ComputeStraight() {
  for (const CPathPoint& p : m_points) Emit(p);
  // Repeating the first point makes the closing side count towards the length: a closed square
  // with sides of 100 has five samples and length 400.
  if (m_closed && !m_points.empty()) Emit(m_points.front());
}

// Samples the quadratic curve from a to c with control b. m is its middle point; the half before m
// goes through recursion and the half after it through the loop, so samples come out in order from
// a to c. The ends themselves are not emitted. For (0, 0), (10, 0), (10, 10), m is (7.5, 2.5).
void CPath::Subdivide(CPathPoint a, CPathPoint b, CPathPoint c, int32_t depth) {
  while (depth > 0) {
    const CPathPoint m{(a.x + 2 * b.x + c.x) / 4, (a.y + 2 * b.y + c.y) / 4, (a.speed + 2 * b.speed + c.speed) / 4};
    if (DistanceSquared(a, b) > kSubdivideLimitSquared) Subdivide(a, Mid(a, b), m, depth - 1);
    Emit(m);
    if (DistanceSquared(c, b) <= kSubdivideLimitSquared) return;
    // Continues with the second half, whose control points are m, the middle of b and c, and c; c
    // itself does not change.
    a = m;
    b = Mid(b, c);
    --depth;
  }
}

// Each run of three control points gives one curve piece, from the middle of the first pair to the
// middle of the second, with the shared point as control. Neighbouring pieces meet at those
// middles, so the curve bends towards inner control points without having to pass through them.
void CPath::ComputeSmooth() {
  const int32_t n = GetNumber();
  if (n == 0) return;
  if (!m_closed) Emit(m_points.front());
  // A closed path wraps round and has a piece for each point. An open one has n - 2: four points
  // give last = 1 and two pieces, while one or two points give none and only the ends are emitted.
  const int32_t last = m_closed ? n - 1 : n - 3;
  for (int32_t i = 0; i <= last; ++i) {
    const CPathPoint& p0 = m_points[size_t(i % n)];
    const CPathPoint& p1 = m_points[size_t((i + 1) % n)];
    const CPathPoint& p2 = m_points[size_t((i + 2) % n)];
    Subdivide(Mid(p0, p1), p1, Mid(p1, p2), m_precision);
  }
  if (!m_closed) {
    Emit(m_points.back());
  } else if (!m_computed.empty()) {
    // The first sample is repeated to close the loop. At precision 0 Subdivide emits nothing, so
    // there may be none to repeat.
    const CPathComputedPoint first = m_computed.front();
    m_computed.push_back(first);
  }
}

void CPath::Recompute() {
  m_computed.clear();
  if (m_kind == PATH_KIND_SMOOTH) ComputeSmooth();
  else ComputeStraight();
  m_length = 0;
  for (size_t i = 0; i < m_computed.size(); ++i) {
    if (i > 0) {
      const float dx = m_computed[i].x - m_computed[i - 1].x, dy = m_computed[i].y - m_computed[i - 1].y;
      m_length += std::sqrt(dx * dx + dy * dy);
    }
    // Distances start at 0 and do not decrease along the samples, which the scan in GetPosition
    // relies on.
    m_computed[i].distance = m_length;
  }
}

// ---- The table ----

namespace {

using PathSlot = NamedSlot<CPath>;

// Created on first use and never destroyed, so it remains usable while the program exits.
// Path_FreeAll empties it.
std::vector<PathSlot>& Table() {
  static auto* table = new std::vector<PathSlot>();
  return *table;
}

PathSlot* SlotAt(int32_t index) { return NamedSlots_At(Table(), index); }

std::string NewPathName(int32_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "__newpath%d", index);
  return text;
}

// New slots go at the end, so existing indices keep their meaning. Slots hold pointers, so growing
// the table does not move the paths themselves.
int32_t AppendSlot(std::unique_ptr<CPath> path) {
  std::vector<PathSlot>& t = Table();
  const int32_t index = int32_t(t.size());
  t.push_back(PathSlot{std::move(path), NewPathName(index)});
  return index;
}

constexpr uint32_t kRecordHeader = 20;  // name, kind, closed, precision, point count
constexpr uint32_t kPointSize = 12;

}  // namespace

// A record that fails a check leaves its slot empty instead of shifting later ones, as paths are
// addressed by index. Damage is gathered in the reader and reported once at the end; the result is
// true either way.
bool PATH_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block) {
  // Without the loader's block, records can only be trusted up to the chunk's end.
  const size_t blockSize = GameData_ChunkBlockSize(block, chunk, length);
  ChunkReader r{block, blockSize, chunk, length, "PATH"};
  // Destroys the old paths, so pointers obtained from Path_Get before a load must not be used
  // after it.
  Path_FreeAll();
  const uint32_t count = r.TableCount(0, 4);
  std::vector<PathSlot>& table = Table();
  table.resize(count);
  // Records and names may be named many times: each path made pays for its
  // record and points, and for its name.
  ChunkBudget budget(length);
  ChunkBudget names = ChunkBudget::ForBlock(blockSize);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = r.U32(4 + 4 * uint64_t(i));
    if (at == 0) continue;
    // The fixed part has to lie in the block before the point count can be read from it.
    if (!r.RecordInBlock(at, kRecordHeader)) {
      r.damaged = true;
      continue;
    }
    const uint8_t* record = block + at;
    const uint32_t points = chunk_le::U32(record, 16);
    // Deeper than a path can be set to, the curve would be split into as many
    // points as the coordinates allow halvings: only damage stores that.
    const bool deep = chunk_le::I32(record, 12) > kPathMaxPrecision;
    // The size is computed in 64 bits: 400,000,000 points take 4.8 billion bytes, which would wrap
    // in 32 bits and pass the check. It also comes before the point list is allocated.
    if (deep || !r.RecordInBlock(at, kRecordHeader + uint64_t(points) * kPointSize)) {
      r.damaged = true;
      continue;
    }
    const uint32_t nameAt = chunk_le::U32(record, 0);
    const char* name = names.Text(block, blockSize, nameAt);
    // Name offset 0 is simply a path without a name; a non-zero offset that yields no text is
    // damage.
    if ((name == nullptr && nameAt != 0) || !budget.Spend(kRecordHeader + uint64_t(points) * kPointSize)) {
      r.damaged = true;
      // With either budget used up the loop ends, and the slots not reached stay empty.
      if (budget.bytes == 0 || names.bytes == 0) break;
      continue;
    }
    std::vector<CPathPoint> list(points);
    for (uint32_t k = 0; k < points; ++k) {
      const size_t p = kRecordHeader + size_t(k) * kPointSize;
      list[k] = CPathPoint{chunk_le::F32(record, p), chunk_le::F32(record, p + 4), chunk_le::F32(record, p + 8)};
    }
    auto path = std::make_unique<CPath>();
    path->LoadFromChunk(chunk_le::I32(record, 4), chunk_le::U32(record, 8) != 0, chunk_le::I32(record, 12),
                        list.data(), int32_t(points));
    table[i].item = std::move(path);
    table[i].name = name != nullptr ? name : "";
  }
  ChunkReader_ReportDamage(r);
  return true;
}

int32_t Path_Count() { return int32_t(Table().size()); }

bool Path_Exists(int32_t index) { return Path_Get(index) != nullptr; }

CPath* Path_Get(int32_t index) { return NamedSlots_Item(Table(), index); }

const char* Path_GetName(int32_t index) { return NamedSlots_Name(Table(), index); }

int32_t Path_Find(const char* name) { return NamedSlots_Find(Table(), name); }

void Path_CollectIds(std::vector<int32_t>& out) { NamedSlots_CollectIds(Table(), out); }

int32_t Path_Add() { return AppendSlot(std::make_unique<CPath>()); }

// The copy gets a new-path name of its own, not the name of the source.
int32_t Path_Duplicate(int32_t index) {
  const CPath* source = Path_Get(index);
  if (source == nullptr) return -1;
  auto copy = std::make_unique<CPath>();
  copy->Assign(*source);
  return AppendSlot(std::move(copy));
}

bool Path_Assign(int32_t dest, int32_t src) {
  const CPath* source = Path_Get(src);
  PathSlot* slot = SlotAt(dest);
  // Checked before the self-assignment, so a missing path assigned to itself returns false without
  // the error message.
  if (source == nullptr || slot == nullptr) return false;
  if (dest == src) {
    Code_Error("ERROR: Can not assign a path to itself!");
    return false;
  }
  if (slot->item == nullptr) {
    slot->item = std::make_unique<CPath>();
    // An empty slot has no name of its own: it gets the name of an added path.
    slot->name = NewPathName(dest);
  }
  // An existing destination keeps its object and name and takes over only the contents, so
  // pointers to it stay valid.
  slot->item->Assign(*source);
  return true;
}

bool Path_Delete(int32_t index) { return NamedSlots_Delete(Table(), index); }

int32_t Path_CountExisting() { return NamedSlots_CountExisting(Table()); }

void Path_FreeAll() { std::vector<PathSlot>().swap(Table()); }

void Path_ClearTable() { Path_FreeAll(); }
