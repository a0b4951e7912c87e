// Particle types: the global table of recipes that particles read every step
// (a particle keeps only its type's index). Operations on an index that names
// no live type do nothing.
#pragma once

#include <cstdint>

// Colour modes of a type: how a particle's colour is chosen.
enum ParticleColourMode : int32_t {
  kPartColourOne = 0,
  kPartColourTwo = 1,
  kPartColourThree = 2,
  kPartColourRGB = 3,
  kPartColourHSV = 4,
  kPartColourMix = 5,
};

// The script reference kind of a type.
constexpr int32_t kParticleTypeRefTag = 0x04000010;

struct ParticleType {
  int32_t sprite;  // -1: the built-in shape
  int32_t subimage;
  uint8_t animate;
  uint8_t stretch;
  uint8_t random_subimage;
  int32_t shape;  // 0..13
  float size_min_x, size_max_x, size_min_y, size_max_y;
  float size_incr_x, size_incr_y;
  float size_wiggle_x, size_wiggle_y;
  float scale_x, scale_y;
  int32_t life_min, life_max;
  int32_t death_type, death_number;  // number 0: none; -n: one with chance 1/n
  int32_t step_type, step_number;
  float speed_min, speed_max, speed_incr, speed_wiggle;
  float dir_min, dir_max, dir_incr, dir_wiggle;
  float gravity_amount, gravity_direction;
  float ang_min, ang_max, ang_incr, ang_wiggle;
  uint8_t ang_relative;
  int32_t colour_mode;
  int32_t colour_params[6];  // colours are 0xBBGGRR
  float alpha_start, alpha_middle, alpha_end;
  uint8_t additive;
};

int32_t ParticleType_Create();
// Slots in use by index, live or empty.
int32_t ParticleType_Count();
bool ParticleType_Exists(int32_t index);
// The slots (null: empty), ParticleType_Count of them; for argument checks.
ParticleType *const *ParticleType_Table();
// The live record, or null.
ParticleType *ParticleType_Get(int32_t index);
// Back to the defaults, except colour parameters 4-6 and the blend.
void ParticleType_Clear(int32_t index);
void ParticleType_Destroy(int32_t index);
void ParticleType_DestroyAll();
// Live types; highest receives the highest live index (-1 for none), slots the
// count.
int32_t ParticleType_GetStats(int32_t *highest, int32_t *slots);

void ParticleType_SetShape(int32_t index, int32_t shape);
void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSubimage(int32_t index, int32_t frame);
void ParticleType_SetSize(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeX(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeY(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SetScale(int32_t index, float x, float y);
void ParticleType_SetLife(int32_t index, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t index, int32_t number, int32_t type);
void ParticleType_SetDeath(int32_t index, int32_t number, int32_t type);
void ParticleType_SetSpeed(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SetDirection(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SetOrientation(int32_t index, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t index, float amount, float direction);
void ParticleType_SetColour1(int32_t index, int32_t c1);
void ParticleType_SetColour2(int32_t index, int32_t c1, int32_t c2);
void ParticleType_SetColour3(int32_t index, int32_t c1, int32_t c2, int32_t c3);
void ParticleType_SetColourRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                               int32_t bmax);
void ParticleType_SetColourHSV(int32_t index, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                               int32_t vmax);
void ParticleType_SetColourMix(int32_t index, int32_t c1, int32_t c2);
void ParticleType_SetAlpha1(int32_t index, float alpha);
void ParticleType_SetAlpha2(int32_t index, float a1, float a2);
void ParticleType_SetAlpha3(int32_t index, float a1, float a2, float a3);
void ParticleType_SetBlend(int32_t index, bool additive);
