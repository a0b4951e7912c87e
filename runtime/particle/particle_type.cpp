/*
 * Keeps the global table of particle type records and the functions that create, change and free
 * them. An index is the only handle callers keep, and ParticleType_Get turns it into a record or
 * null, so the setters quietly do nothing for a bad or emptied index. Setters store raw values
 * without checking them; their meaning comes from the update passes, which look the type up again
 * on every step, so a changed increment or wiggle also affects particles already flying.
 */
#include "runtime/particle/particle_type.h"

#include "runtime/particle/particle_effects.h"

#include <cstring>
#include <vector>

namespace {

// Slots by index; never shrinks while the game runs (destroy empties a slot).
std::vector<ParticleType *> &Table() {
  // Built on the first call, so the table is usable even from another file's static initialisers.
  static std::vector<ParticleType *> table;
  return table;
}

// Shared by creation and ParticleType_Clear. It leaves the last three colour parameters and the
// additive flag alone, so a new record must be zeroed before this runs.
void SetDefaults(ParticleType *t) {
  t->sprite = -1;
  t->subimage = 0;
  t->animate = 1;
  t->stretch = 0;
  t->random_subimage = 0;
  t->shape = 0;
  t->size_min_x = t->size_max_x = t->size_min_y = t->size_max_y = 1.0f;
  t->size_incr_x = t->size_incr_y = 0;
  t->size_wiggle_x = t->size_wiggle_y = 0;
  t->scale_x = t->scale_y = 1.0f;
  t->life_min = t->life_max = 100;
  t->death_type = t->death_number = 0;
  t->step_type = t->step_number = 0;
  t->speed_min = t->speed_max = t->speed_incr = t->speed_wiggle = 0;
  t->dir_min = t->dir_max = t->dir_incr = t->dir_wiggle = 0;
  t->gravity_amount = 0;
  // Directions run counterclockwise in degrees while y grows downwards, so 270 pulls particles
  // down the screen.
  t->gravity_direction = 270.0f;
  t->ang_min = t->ang_max = t->ang_incr = t->ang_wiggle = 0;
  t->ang_relative = 0;
  t->colour_mode = kPartColourOne;
  // Parameters 4-6 and the blend keep what they held.
  t->colour_params[0] = t->colour_params[1] = t->colour_params[2] = 0xFFFFFF;
  t->alpha_start = t->alpha_middle = t->alpha_end = 1.0f;
}

}  // namespace

// Null covers both an index out of range and an emptied slot. The pointer dies with the type, so
// look it up again rather than keep it.
ParticleType *ParticleType_Get(int32_t index) {
  std::vector<ParticleType *> &table = Table();
  if (index < 0 || size_t(index) >= table.size()) return nullptr;
  return table[size_t(index)];
}

// Takes the lowest empty slot before growing the table: with types 0 and 2 live and 1 destroyed,
// the new type gets index 1; with no gap it gets index 3. Whatever still holds a reused index
// reads the new type from then on.
int32_t ParticleType_Create() {
  std::vector<ParticleType *> &table = Table();
  auto *type = new ParticleType;
  std::memset(type, 0, sizeof *type);
  SetDefaults(type);
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i] == nullptr) {
      table[i] = type;
      return int32_t(i);
    }
  }
  table.push_back(type);
  return int32_t(table.size() - 1);
}

// The pointer goes stale when ParticleType_Create grows the table or ParticleType_DestroyAll
// empties it.
ParticleType *const *ParticleType_Table() { return Table().data(); }

int32_t ParticleType_Count() { return int32_t(Table().size()); }
bool ParticleType_Exists(int32_t index) { return ParticleType_Get(index) != nullptr; }

// Resets the record in place, so its index and address stay valid.
void ParticleType_Clear(int32_t index) {
  if (ParticleType *t = ParticleType_Get(index)) SetDefaults(t);
}

void ParticleType_Destroy(int32_t index) {
  ParticleType *t = ParticleType_Get(index);
  if (t == nullptr) return;
  delete t;
  // The slot is emptied, not erased, because erasing would shift every higher index onto another
  // type.
  Table()[size_t(index)] = nullptr;
}

// Unlike ParticleType_Destroy this drops the slots too, so numbering starts again at 0. The
// effects are told last, when no old index resolves any more.
void ParticleType_DestroyAll() {
  std::vector<ParticleType *> &table = Table();
  for (ParticleType *t : table) delete t;
  table.clear();
  table.shrink_to_fit();
  ParticleEffect_ForgetTypes();
}

// Writes through both pointers unconditionally, so neither may be null. Slots holding A, empty, C,
// empty give 2 live types, highest 2 and 4 slots.
int32_t ParticleType_GetStats(int32_t *highest, int32_t *slots) {
  const std::vector<ParticleType *> &table = Table();
  int32_t live = 0;
  *highest = -1;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i] == nullptr) continue;
    ++live;
    *highest = int32_t(i);
  }
  *slots = int32_t(table.size());
  return live;
}

// ---- setters: values stored as given, min and max unordered ----

#define WITH_TYPE(index)                     \
  ParticleType *t = ParticleType_Get(index); \
  if (t == nullptr) return

void ParticleType_SetShape(int32_t index, int32_t shape) {
  WITH_TYPE(index);
  t->shape = shape;
  // A sprite would take precedence over the shape, so choosing a shape drops it.
  // ParticleType_SetSprite leaves the shape alone, so sprite -1 later brings it back.
  t->sprite = -1;
}

// The stretch flag matters only while animate is set; the appearance pass tests animate first.
void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random) {
  WITH_TYPE(index);
  t->sprite = sprite;
  t->animate = animate;
  t->stretch = stretch;
  t->random_subimage = random;
}

void ParticleType_SetSubimage(int32_t index, int32_t frame) {
  WITH_TYPE(index);
  t->subimage = frame;
}

void ParticleType_SetSizeX(int32_t index, float min, float max, float incr, float wiggle) {
  WITH_TYPE(index);
  t->size_min_x = min;
  t->size_max_x = max;
  t->size_incr_x = incr;
  t->size_wiggle_x = wiggle;
}

void ParticleType_SetSizeY(int32_t index, float min, float max, float incr, float wiggle) {
  WITH_TYPE(index);
  t->size_min_y = min;
  t->size_max_y = max;
  t->size_incr_y = incr;
  t->size_wiggle_y = wiggle;
}

void ParticleType_SetSize(int32_t index, float min, float max, float incr, float wiggle) {
  ParticleType_SetSizeX(index, min, max, incr, wiggle);
  ParticleType_SetSizeY(index, min, max, incr, wiggle);
}

void ParticleType_SetScale(int32_t index, float x, float y) {
  WITH_TYPE(index);
  t->scale_x = x;
  t->scale_y = y;
}

// Life is counted in steps, since the life pass adds 1 to a particle's age each time.
void ParticleType_SetLife(int32_t index, int32_t min, int32_t max) {
  WITH_TYPE(index);
  t->life_min = min;
  t->life_max = max;
}

// The type must differ from the index itself: nothing is checked here, but the life pass raises a
// script error when they match and the number is not 0. A number of -4 means one particle with
// chance 1/4 on each step.
void ParticleType_SetStep(int32_t index, int32_t number, int32_t type) {
  WITH_TYPE(index);
  t->step_number = number;
  t->step_type = type;
}

void ParticleType_SetDeath(int32_t index, int32_t number, int32_t type) {
  WITH_TYPE(index);
  t->death_number = number;
  t->death_type = type;
}

// The increment accumulates in the particle's speed, which is held at 0 or above; the wiggle only
// sways each step's movement.
void ParticleType_SetSpeed(int32_t index, float min, float max, float incr, float wiggle) {
  WITH_TYPE(index);
  t->speed_min = min;
  t->speed_max = max;
  t->speed_incr = incr;
  t->speed_wiggle = wiggle;
}

void ParticleType_SetDirection(int32_t index, float min, float max, float incr, float wiggle) {
  WITH_TYPE(index);
  t->dir_min = min;
  t->dir_max = max;
  t->dir_incr = incr;
  t->dir_wiggle = wiggle;
}

void ParticleType_SetOrientation(int32_t index, float min, float max, float incr, float wiggle, bool relative) {
  WITH_TYPE(index);
  t->ang_min = min;
  t->ang_max = max;
  t->ang_incr = incr;
  t->ang_wiggle = wiggle;
  t->ang_relative = relative;
}

void ParticleType_SetGravity(int32_t index, float amount, float direction) {
  WITH_TYPE(index);
  t->gravity_amount = amount;
  t->gravity_direction = direction;
}

// Only the parameters a mode needs are written; the others keep older values, so they mean nothing
// without the mode.
void ParticleType_SetColour1(int32_t index, int32_t c1) {
  WITH_TYPE(index);
  t->colour_mode = kPartColourOne;
  t->colour_params[0] = c1;
}

void ParticleType_SetColour2(int32_t index, int32_t c1, int32_t c2) {
  WITH_TYPE(index);
  t->colour_mode = kPartColourTwo;
  t->colour_params[0] = c1;
  t->colour_params[1] = c2;
}

void ParticleType_SetColour3(int32_t index, int32_t c1, int32_t c2, int32_t c3) {
  WITH_TYPE(index);
  t->colour_mode = kPartColourThree;
  t->colour_params[0] = c1;
  t->colour_params[1] = c2;
  t->colour_params[2] = c3;
}

namespace {

void SetSix(ParticleType *t, int32_t mode, const int32_t (&p)[6]) {
  t->colour_mode = mode;
  for (int i = 0; i < 6; ++i) t->colour_params[i] = p[i];
}

}  // namespace

void ParticleType_SetColourRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                               int32_t bmax) {
  WITH_TYPE(index);
  // Each channel's minimum and maximum sit side by side, so channel k uses slots 2k and 2k + 1.
  SetSix(t, kPartColourRGB, {rmin, rmax, gmin, gmax, bmin, bmax});
}

void ParticleType_SetColourHSV(int32_t index, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                               int32_t vmax) {
  WITH_TYPE(index);
  SetSix(t, kPartColourHSV, {hmin, hmax, smin, smax, vmin, vmax});
}

void ParticleType_SetColourMix(int32_t index, int32_t c1, int32_t c2) {
  WITH_TYPE(index);
  t->colour_mode = kPartColourMix;
  t->colour_params[0] = c1;
  t->colour_params[1] = c2;
}

void ParticleType_SetAlpha1(int32_t index, float alpha) { ParticleType_SetAlpha3(index, alpha, alpha, alpha); }

// The middle is the average, which makes the three-point fade a straight line: 1 and 0 give 1,
// 0.5, 0.
void ParticleType_SetAlpha2(int32_t index, float a1, float a2) {
  ParticleType_SetAlpha3(index, a1, (a1 + a2) * 0.5f, a2);
}

void ParticleType_SetAlpha3(int32_t index, float a1, float a2, float a3) {
  WITH_TYPE(index);
  t->alpha_start = a1;
  t->alpha_middle = a2;
  t->alpha_end = a3;
}

// This flag survives ParticleType_Clear, so turning it off takes another call here.
void ParticleType_SetBlend(int32_t index, bool additive) {
  WITH_TYPE(index);
  t->additive = additive;
}
