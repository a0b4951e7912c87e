/*
 * Moves an instance towards a goal in steps, either straight or by trying directions around the
 * goal's, and records such steps as paths. The path functions run the step functions on the real
 * instance, collect its positions in a Walk and write them to the path; the Walk's destructor then
 * puts the instance back. Potential steps share the settings in g_MPPotential, whichever instance
 * moves.
 */
#include "runtime/run/motion_planning.h"

#include <cmath>
#include <vector>

#include "runtime/run/spatial_index.h"
#include "runtime/value/instance.h"
#include "runtime/world/path.h"

MP_PotentialSettings g_MPPotential;

namespace {

constexpr float kPi = 3.1415927f;

bool FreeAt(CInstance* self, MP_Obstacles obstacles, float x, float y) {
  // A specific target decides alone; checkAll counts only for kTargetAll.
  if (obstacles.target != kTargetAll) return !CInstance::PlaceMeeting(self, obstacles.target, x, y);
  return obstacles.checkAll ? CInstance::PlaceEmpty(self, kTargetAll, x, y) : CInstance::PlaceFree(self, x, y);
}

float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  // fmod keeps the sign, so -30 stays -30 and becomes 330 here.
  if (d < 0) d += 360.0f;
  return d;
}

bool TryDirection(CInstance* self, MP_Obstacles obstacles, float t, float step) {
  t = Wrap360(t);
  float turn = std::fabs(t - Wrap360(self->i_direction));
  // Takes the shorter way round: from 350 to 10 the difference is 340, so the turn is 20.
  if (turn > 180) turn = 360 - turn;
  if (turn > g_MPPotential.maxRotation) return false;
  const float c = std::cos(t * kPi / 180), s = std::sin(t * kPi / 180);
  const float x = self->i_x, y = self->i_y;
  const float ahead = g_MPPotential.ahead * step;
  // Both the look-ahead place and the place one step away must be free; what lies between them is
  // not tested. Room y grows downwards, hence the minus.
  if (!FreeAt(self, obstacles, x + c * ahead, y - s * ahead)) return false;
  if (!FreeAt(self, obstacles, x + c * step, y - s * step)) return false;
  self->SetDirection(t);
  self->SetPosition(x + c * step, y - s * step);
  return true;
}

// The walk a path records, with its length kept as the path computes it.
class Walk {
 public:
  explicit Walk(CInstance* self) : m_self(self), m_x(self->i_x), m_y(self->i_y), m_direction(self->i_direction) {}
  // Puts the instance back where the walk started.
  ~Walk() {
    m_self->SetPosition(m_x, m_y);
    m_self->SetDirection(m_direction);
  }
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // False once the walk holds as many points as a path may get from it.
  bool Add(float x, float y) {
    if (!m_points.empty()) {
      const float dx = x - m_points.back().x, dy = y - m_points.back().y;
      m_length += std::sqrt(dx * dx + dy * dy);
    }
    m_points.push_back(CPathPoint{x, y, 100});
    return m_points.size() < size_t(kMPMaxPathPoints);
  }
  float Length() const { return m_length; }
  // The path becomes the walk: straight and open, its precision kept.
  void WriteTo(CPath* path) const {
    path->LoadFromChunk(PATH_KIND_STRAIGHT, false, path->GetPrecision(), m_points.data(), int32_t(m_points.size()));
  }

 private:
  CInstance* m_self;
  float m_x, m_y, m_direction;
  std::vector<CPathPoint> m_points;
  float m_length = 0;
};

}  // namespace

float MP_DirectionOf(float dx, float dy) {
  if (dx == 0) return dy > 0 ? 270.0f : (dy < 0 ? 90.0f : 0.0f);
  // atan2 sees y growing downwards, so the sign is flipped: an offset of (1, 1) gives 45 and
  // returns 315, while (1, -1) gives -45 and returns 45.
  const float a = std::atan2(dy, dx) * 180.0f / kPi;
  return a <= 0 ? -a : 360.0f - a;
}

bool MP_LinearStep(CInstance* self, MP_Obstacles obstacles, float x, float y, float step) {
  if (self->i_x == x && self->i_y == y) return true;
  const float dx = x - self->i_x, dy = y - self->i_y;
  const float d = std::sqrt(dx * dx + dy * dy);
  bool reached = d <= step;
  // Scales the offset to one step: a goal 10 to the right with step 4 moves x by 4. A goal within
  // one step is taken exactly, without overshooting.
  const float cx = reached ? x : self->i_x + dx * step / d;
  const float cy = reached ? y : self->i_y + dy * step / d;
  if (!FreeAt(self, obstacles, cx, cy)) return reached;
  self->SetDirection(MP_DirectionOf(cx - self->i_x, cy - self->i_y));
  self->SetPosition(cx, cy);
  return reached;
}

bool MP_PotentialStep(CInstance* self, MP_Obstacles obstacles, float x, float y, float step) {
  if (self->i_x == x && self->i_y == y) return true;
  const float dx = x - self->i_x, dy = y - self->i_y;
  if (std::sqrt(dx * dx + dy * dy) <= step) {
    if (!FreeAt(self, obstacles, x, y)) return true;
    self->SetDirection(MP_DirectionOf(dx, dy));
    self->SetPosition(x, y);
    return true;
  }
  const float g = MP_DirectionOf(dx, dy);
  // A rotation step below 1 is refused by the settings; guard the loop anyway.
  const float by = g_MPPotential.rotationStep >= 1 ? g_MPPotential.rotationStep : 1;
  // Fans out from the goal's direction: with a rotationStep of 10 it tries g, g - 10, g + 10, g -
  // 20 and so on up to 170 either side. The first direction that passes moves the instance.
  for (float k = 0; k < 180; k += by) {
    if (TryDirection(self, obstacles, g - k, step) || TryDirection(self, obstacles, g + k, step)) return false;
  }
  // Turning on the spot brings other directions within maxRotation for a later step.
  if (g_MPPotential.onSpot) self->SetDirection(self->i_direction + g_MPPotential.maxRotation);
  return false;
}

bool MP_LinearPath(CInstance* self, CPath* path, MP_Obstacles obstacles, float x, float y, float step) {
  // Written this way round, the test also refuses NaN. The path is left untouched on this return.
  if (!(step > 0)) return false;
  Walk walk(self);
  bool reached = false;
  while (walk.Add(self->i_x, self->i_y)) {
    const float bx = self->i_x, by = self->i_y;
    if (MP_LinearStep(self, obstacles, x, y, step)) {
      walk.Add(x, y);
      reached = true;
      break;
    }
    // A step that changed nothing would repeat unchanged, so the walk ends here.
    if (self->i_x == bx && self->i_y == by) break;
  }
  walk.WriteTo(path);
  return reached;
}

bool MP_PotentialPath(CInstance* self, CPath* path, MP_Obstacles obstacles, float x, float y, float step,
                      float factor) {
  if (!(step > 0) || !(factor >= 1)) return false;
  const float dx = x - self->i_x, dy = y - self->i_y;
  // The walk may be at most about factor times the straight distance: a goal 100 away with factor
  // 4 ends it once its length passes 400.
  const float limit = std::sqrt(dx * dx + dy * dy) * factor;
  Walk walk(self);
  bool reached = false;
  bool room = walk.Add(self->i_x, self->i_y);
  float lastLength = 0;
  int32_t unchanged = 0;
  while (room) {
    if (MP_PotentialStep(self, obstacles, x, y, step)) {
      walk.Add(x, y);
      reached = true;
      break;
    }
    room = walk.Add(self->i_x, self->i_y);
    if (walk.Length() > limit) break;
    // Steps that only turn the instance leave the length unchanged. Up to 100 in a row are
    // allowed, so that it can turn away from an obstacle, and the next one ends the walk.
    if (walk.Length() != lastLength) {
      lastLength = walk.Length();
      unchanged = 0;
    } else if (++unchanged > 100) {
      break;
    }
  }
  walk.WriteTo(path);
  return reached;
}
