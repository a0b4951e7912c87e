// The legacy effects: twelve ready-made particle effects on internal particle
// types (made once, on first use) and ordinary systems: one below the scene at
// depth 50, one above it at depth -15000, and one per layer for the layer and
// depth forms. Every call sets its types' parameters again, scaled to the frame
// rate, before it spawns.
#include "runtime/particle/particle_effects.h"

#include <cmath>

#include "runtime/particle/particle_layer.h"
#include "runtime/particle/particle_spawn.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/random.h"
#include "runtime/run/room.h"
#include "runtime/run/runner_data.h"
#include "runtime/platform/real_to_int.h"

namespace {

// 6 for kind 0, 9 times 3 for kinds 1 to 9, and 2 for kinds 10 and 11. TypeOf relies on this
// layout.
constexpr int kTypeCount = 35;

// Handles of the two shared systems, with -1 for none. They are checked for existence before use
// because a system can be destroyed from outside this code.
int32_t s_below = -1;
int32_t s_above = -1;
// Tells whether the ids in s_types are valid. After ParticleEffect_ForgetTypes the old ids stay in
// the array, but the cleared flag has them replaced before an effect uses them.
bool s_typesMade = false;
// Kind 0: six types (first and second per size); kinds 1-9: three (per size);
// kinds 10 and 11: one each.
int32_t s_types[kTypeCount];

// size must already be a class from 0 to 2. Kind 4 at size 2 gives slot 6 + 9 + 2 = 17, and kind
// 11 gives the last slot, 34. For kind 0 this is only the first type of the pair; Explosion
// indexes both itself.
int32_t TypeOf(int kind, int size) {
  if (kind == 0) return s_types[size * 2];
  if (kind <= 9) return s_types[6 + (kind - 1) * 3 + size];
  return s_types[33 + (kind - 10)];
}

// 0 small, 1 medium, 2 large: an unknown size is medium.
int SizeClass(int32_t size) { return size == 0 ? 0 : size == 2 ? 2 : 1; }

float Pick(int s, float small, float medium, float large) { return s == 0 ? small : s == 1 ? medium : large; }

// Relates the game speed and the measured rate to 30 steps per second.
float FrameFactor() {
  const int32_t g = Real_ToInt32(g_GameTimer.GetFPS());
  const int32_t f = g_RunFramesLastSecond;
  // The target speed counts while the measured rate keeps near it, otherwise the measured rate
  // does: 60 and 60 give 0.5, but 60 and 40 have a ratio of 1.5 and give 0.75. At 30 or less on
  // either side the factor is 1, which also keeps zero out of the divisions.
  if (g > 30 && f > 30) return float(g) / float(f) < 1.2f ? 30.0f / float(g) : 30.0f / float(f);
  return 1.0f;
}

// Speeds are multiplied by the factor and lifetimes divided by it, so an effect covers the same
// distance in the same time: 15 steps at factor 0.5 become 30.
int32_t Life(float steps, float f) { return int32_t(std::nearbyint(steps / f)); }

void SetLife(int32_t t, float lo, float hi, float f) { ParticleType_SetLife(t, Life(lo, f), Life(hi, f)); }

// Two layers: twenty particles of the first type fly out in all directions in the given colour,
// and a single one of the second grows in place in black. At factor 0.5 a medium burst starts at
// speed 2, loses 0.09 a step and lives 24 to 34 steps.
void Explosion(int32_t system, int s, int32_t colour, float x, float y) {
  const float f = FrameFactor();
  const int32_t first = s_types[s * 2], second = s_types[s * 2 + 1];
  const float size = Pick(s, 0.1f, 0.3f, 0.4f);
  ParticleType_SetShape(first, 10);
  ParticleType_SetSize(first, size, size, Pick(s, 0.05f, 0.1f, 0.2f) * f, 0);
  ParticleType_SetOrientation(first, 0, 360, 0, 0, false);
  ParticleType_SetDirection(first, 0, 360, 0, 0);
  const float v = Pick(s, 2, 4, 7);
  ParticleType_SetSpeed(first, v * f, v * f, -Pick(s, 0.1f, 0.18f, 0.2f) * f, 0);
  ParticleType_SetAlpha2(first, 0.6f, 0);
  SetLife(first, Pick(s, 10, 12, 15), Pick(s, 15, 17, 20), f);
  ParticleType_SetShape(second, 10);
  ParticleType_SetSize(second, size, size, Pick(s, 0.1f, 0.2f, 0.4f) * f, 0);
  ParticleType_SetOrientation(second, 0, 360, 0, 0, false);
  ParticleType_SetAlpha2(second, 0.8f, 0);
  const float l = Pick(s, 15, 17, 20);
  SetLife(second, l, l, f);
  ParticleSystem_CreateParticlesColour(system, x, y, first, colour, 20);
  ParticleSystem_CreateParticlesColour(system, x, y, second, 0, 1);
}

void Ring(int kind, int32_t system, int s, int32_t colour, float x, float y) {
  const float f = FrameFactor();
  const int32_t t = TypeOf(kind, s);
  ParticleType_SetShape(t, 6);
  ParticleType_SetAlpha2(t, 1, 0);
  const float r = kind == 1 ? Pick(s, 0.15f, 0.25f, 0.4f) : Pick(s, 0.2f, 0.35f, 0.6f);
  // The ring starts at nothing and only grows. A medium ring of kind 1 at factor 1 gains 0.25 a
  // step over 13 to 15 steps, so it ends at a size of 3.25 to 3.75.
  ParticleType_SetSize(t, 0, 0, r * f, 0);
  // Kind 2 is flattened to half its height. It has types of its own, so this scale never reaches
  // the rings of kind 1.
  if (kind == 2) ParticleType_SetScale(t, 1, 0.5f);
  SetLife(t, Pick(s, 10, 13, 18), Pick(s, 12, 15, 20), f);
  ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
}

void Firework(int32_t system, int s, int32_t colour, float x, float y) {
  const float f = FrameFactor();
  // Because the sizes share this type, each call overwrites the settings that the previous
  // firework left on it, whatever its size was.
  const int32_t t = TypeOf(3, 1);  // one type for every size
  ParticleType_SetShape(t, 8);
  ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
  ParticleType_SetSpeed(t, 0.5f * f, Pick(s, 3, 6, 8) * f, 0, 0);
  ParticleType_SetDirection(t, 0, 360, 0, 0);
  ParticleType_SetAlpha2(t, 1, 0.4f);
  SetLife(t, Pick(s, 15, 20, 30), Pick(s, 25, 30, 40), f);
  ParticleType_SetGravity(t, Pick(s, 0.1f, 0.15f, 0.17f) * f, 270);
  ParticleSystem_CreateParticlesColour(system, x, y, t, colour, int32_t(Pick(s, 75, 150, 250)));
}

void Smoke(bool rising, int32_t system, int s, int32_t colour, float x, float y) {
  const float f = FrameFactor();
  const int32_t t = TypeOf(rising ? 5 : 4, s);
  ParticleType_SetShape(t, 10);
  ParticleType_SetSize(t, Pick(s, 0.2f, 0.4f, 0.4f), Pick(s, 0.4f, 0.7f, 1.0f), -0.01f * f, 0);
  ParticleType_SetAlpha2(t, 0.4f, 0);
  // Only rising smoke sets a speed and a direction. Settings stay on a type between calls, so
  // sharing types with kind 4 would make the plain smoke move too.
  if (rising) {
    const float v = Pick(s, 3, 5, 6);
    ParticleType_SetSpeed(t, v * f, (v + 1) * f, 0, 0);
    ParticleType_SetDirection(t, 90, 90, 0, 0);
  }
  const float l = Pick(s, 25, 30, 50);
  SetLife(t, l, l, f);
  const int count = int(Pick(s, 6, 11, 16));
  const int32_t n = int32_t(Pick(s, 10, 30, 60));
  for (int i = 0; i < count; ++i) {
    // Two statements fix the order of the random draws; as arguments of one call their order would
    // be unspecified. With n 30 the offsets run from -15 to 14.
    const float dx = float(int32_t(Random_NextBelow(n)) - n / 2);  // x first
    const float dy = float(int32_t(Random_NextBelow(n)) - n / 2);
    ParticleSystem_CreateParticlesColour(system, x + dx, y + dy, t, colour, 1);
  }
}

void StarLike(int kind, int32_t system, int s, int32_t colour, float x, float y) {
  const float f = FrameFactor();
  const int32_t t = TypeOf(kind, s);
  ParticleType_SetShape(t, kind == 6 ? 4 : kind == 7 ? 9 : 8);
  const float size = Pick(s, 0.4f, 0.75f, 1.2f);
  // Matched to the lifetime below, so the size reaches zero just as the particle dies: 0.4 / 0.02
  // is 20 steps, 0.75 / 0.03 is 25 and 1.2 / 0.04 is 30. Change one and the other must follow, or
  // the star pops out early or late.
  const float shrink = -Pick(s, 0.02f, 0.03f, 0.04f) * f;
  // The small star's range runs from 0.4 down to 0.3.
  ParticleType_SetSize(t, size, kind == 6 && s == 0 ? 0.3f : size, shrink, 0);
  ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
  const float l = Pick(s, 20, 25, 30);
  SetLife(t, l, l, f);
  ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
}

void Cloud(int32_t system, int s, int32_t colour, float x, float y) {
  const float f = FrameFactor();
  const int32_t t = TypeOf(9, s);
  ParticleType_SetShape(t, 10);
  const float size = Pick(s, 2, 4, 8);
  ParticleType_SetSize(t, size, size, 0, 0);
  ParticleType_SetScale(t, 1, 0.5f);
  // Fades in from nothing to 0.3 and out again, so a cloud neither appears nor disappears
  // abruptly.
  ParticleType_SetAlpha3(t, 0, 0.3f, 0);
  SetLife(t, 100, 100, f);
  ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
}

// Rain and snow fall over the whole running room; x and y are not used.
void Weather(bool snow, int32_t system, int s, int32_t colour) {
  const CRoom* room = g_RunRoom;
  if (room == nullptr) return;
  const float f = FrameFactor();
  const float w = float(room->width), h = float(room->height);
  const int32_t t = TypeOf(snow ? 11 : 10, 0);
  if (snow) {
    ParticleType_SetShape(t, 13);
    ParticleType_SetSize(t, 0.1f, 0.25f, 0, 0);
    ParticleType_SetAlpha1(t, 0.6f);
    ParticleType_SetOrientation(t, 0, 360, 0, 0, false);
    ParticleType_SetSpeed(t, 2.5f * f, 3 * f, 0, 0);
    ParticleType_SetDirection(t, 240, 300, 0, 20);
    // The lifetime follows the room height so that a flake can cross the room: 2.5 a step over
    // half the height in steps makes a path of 1.25 heights. Rain does the same with 7 times 0.2,
    // or 1.4 heights. The frame factor cancels out in both.
    SetLife(t, h * 0.5f, h * 0.5f, f);
  } else {
    ParticleType_SetShape(t, 3);
    ParticleType_SetSize(t, 0.2f, 0.3f, 0, 0);
    ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
    ParticleType_SetSpeed(t, 7 * f, 7 * f, 0, 0);
    ParticleType_SetDirection(t, 260, 260, 0, 0);
    ParticleType_SetAlpha1(t, 0.4f);
    SetLife(t, h * 0.2f, h * 0.2f, f);
  }
  const int count = snow ? int(Pick(s, 1, 3, 7)) : int(Pick(s, 2, 5, 9));
  for (int i = 0; i < count; ++i) {
    const double u = Random_NextDouble(1);
    const double v = Random_NextDouble(20);
    // The span is 1.2 room widths, moved 60 to the left for snow, which drifts both ways, but not
    // for rain, which falls at a fixed slant. The y below lies between -30 and -10, so particles
    // start above the top edge.
    const float px = float(double(w) * u * 1.2) - (snow ? 60.0f : 0.0f);
    ParticleSystem_CreateParticlesColour(system, px, float(v - 30), t, colour, 1);
  }
}

void CreateTypes() {
  s_typesMade = true;
  // Only the ids are obtained here; the effect functions fill in the settings.
  for (int32_t& t : s_types) t = ParticleType_Create();
}

}  // namespace

void ParticleEffect_EnsureSystems() {
  if (!ParticleSystem_Exists(s_below)) {
    // Created as persistent, so a room end does not destroy it. In a running room its element
    // first goes to depth 0; ParticleSystem_SetDepth only queues the move, which happens in
    // ParticleSystem_ApplyPendingDepths.
    s_below = ParticleSystem_Create(-1, true, -1);
    ParticleSystem_SetDepth(s_below, 50.0f);
  }
  if (!ParticleSystem_Exists(s_above)) {
    s_above = ParticleSystem_Create(-1, true, -1);
    ParticleSystem_SetDepth(s_above, -15000.0f);
  }
  if (!s_typesMade) CreateTypes();
}

void ParticleEffect_Create(int32_t system, int32_t kind, int32_t size, int32_t colour, float x, float y) {
  // Needed even when system is the caller's own, because the types are made here. A caller passing
  // ParticleEffect_BelowSystem() or ParticleEffect_AboveSystem() must have ensured the systems
  // earlier, since that argument is read before this line runs and could still be -1.
  ParticleEffect_EnsureSystems();
  const int s = SizeClass(size);
  switch (kind) {
    case 0: Explosion(system, s, colour, x, y); break;
    case 1:
    case 2: Ring(kind, system, s, colour, x, y); break;
    case 3: Firework(system, s, colour, x, y); break;
    case 4:
    case 5: Smoke(kind == 5, system, s, colour, x, y); break;
    case 6:
    case 7:
    case 8: StarLike(kind, system, s, colour, x, y); break;
    case 9: Cloud(system, s, colour, x, y); break;
    case 10:
    case 11: Weather(kind == 11, system, s, colour); break;
    default: break;
  }
}

void ParticleEffect_ClearAll() {
  ParticleSystem_ClearParticles(s_below);
  ParticleSystem_ClearParticles(s_above);
}

int32_t ParticleEffect_BelowSystem() { return s_below; }
int32_t ParticleEffect_AboveSystem() { return s_above; }

void ParticleEffect_ForgetTypes() { s_typesMade = false; }

void ParticleEffect_ForgetSystem(int32_t handle) {
  if (handle < 0) return;
  if (s_below == handle) s_below = -1;
  if (s_above == handle) s_above = -1;
  if (g_RunRoom == nullptr) return;
  for (CLayer* layer = g_RunRoom->layerHead; layer != nullptr; layer = layer->next) {
    if (layer->effectSystem == handle) layer->effectSystem = -1;
  }
}
