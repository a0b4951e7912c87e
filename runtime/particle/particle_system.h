// Particle systems and their emitters: the registry that maps handles to
// system records (table handles 0..0x7FFFFF, caller-given handles above in a
// sorted list), the emitter and particle records, and the operations that
// make, find, reset and destroy them. Unknown handles and emitter ids are
// ignored. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kParticleSystemRefTag = 0x04000004;
constexpr int32_t kParticleEmitterRefTag = 0x04000008;
constexpr int32_t kParticleTableHandleMax = 0x7FFFFF;

struct Particle {
  bool alive;
  int32_t type;
  int32_t age;
  int32_t life;
  float x, y;
  float xprevious, yprevious;
  float speed;
  float direction;
  float angle;
  int32_t colour_mode;
  int32_t colour_params[6];
  int32_t colour;
  float alpha;
  float size_x, size_y;
  int32_t start_subimage;
  float subimage;
  int32_t seed;  // 0..99999, phases the wiggles
};

struct ParticleEmitter {
  ~ParticleEmitter();
  // Slots below particle_count are live, oldest first; records above are spare.
  std::vector<Particle *> particles;
  int32_t particle_count = 0;
  bool in_use = false;
  bool draining = false;  // destroyed while some of its particles live
  std::string name;
  bool enabled = true;
  int32_t mode = -1;  // 0 stream, 1 burst; -1 (cleared) streams
  float number = 0;
  bool relative = false;
  double delay_min = 0, delay_max = 0, delay_remaining = 0;
  int32_t delay_unit = 1;  // 1 frames, else seconds
  double interval_min = 0, interval_max = 0, interval_remaining = 0;
  int32_t interval_unit = 1;
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int32_t distribution = 0;  // 0 linear, 1 gaussian, 2 inverse gaussian
  int32_t shape = 0;         // 0 rectangle, 1 ellipse, 2 diamond, 3 line
  int32_t particle_type = 0;
};

struct ParticleSystemInstance {
  ~ParticleSystemInstance();
  int32_t handle = 0;
  int32_t asset_index = -1;
  std::vector<ParticleEmitter *> emitters;  // index = emitter id
  bool old_to_new = true;
  float depth = 0;
  float origin_x = 0, origin_y = 0;
  float x = 0, y = 0;
  bool auto_update = true;
  bool auto_draw = true;
  int32_t colour = 0xFFFFFF;
  float alpha = 1.0f;
  float angle = 0;
  bool global_space = false;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int32_t element_id = -1;
  bool destroy_at_room_end = false;

  int32_t EmitterCount() const { return int32_t(emitters.size()); }
};

// Live emitters (the debug statistic).
extern int32_t g_ParticleEmitterCount;

// ---- registry ----
ParticleSystemInstance *ParticleSystem_Get(int32_t handle);
bool ParticleSystem_Exists(int32_t handle);
// A new record in the lowest empty table slot (or a new one at the end).
int32_t ParticleSystemRegistry_Add();
// A new record for a caller-given handle (above the table range).
ParticleSystemInstance *ParticleSystemRegistry_Insert(int32_t handle);
void ParticleSystemRegistry_Remove(int32_t handle);
void ParticleSystemRegistry_Clear();
// Every system in registry order: the table by index, then the sorted list.
std::vector<ParticleSystemInstance *> ParticleSystem_All();

// ---- systems ----
// Clears the system's particles, emitters and settings, takes its element out
// of the current room (an emptied run-time layer goes with it) and removes it
// from the registry.
void ParticleSystem_Destroy(int32_t handle);
void ParticleSystem_Clear(int32_t handle);
void ParticleSystem_DestroyAll();
void ParticleSystem_ClearParticles(int32_t handle);
int32_t ParticleSystem_ParticleCount(int32_t handle);
// Table slots plus sorted entries.
int32_t ParticleSystem_SlotCount();
// Live systems; highest receives the registry position of the last (-1 for
// none), slots the slot count.
int32_t ParticleSystem_GetStats(int32_t *highest, int32_t *slots);

void ParticleSystem_SetPosition(int32_t handle, float x, float y);
void ParticleSystem_SetAngle(int32_t handle, float angle);
void ParticleSystem_SetColour(int32_t handle, int32_t colour, float alpha);
void ParticleSystem_SetGlobalSpace(int32_t handle, bool flag);
void ParticleSystem_SetDrawOrder(int32_t handle, bool oldToNew);
void ParticleSystem_SetAutoUpdate(int32_t handle, bool flag);
void ParticleSystem_SetAutoDraw(int32_t handle, bool flag);
void ParticleSystem_SetMatrix(int32_t handle, const float (&matrix)[16]);

// ---- emitters ----
// The in-use emitter, or null.
ParticleEmitter *ParticleEmitter_Get(int32_t handle, int32_t id);
int32_t ParticleEmitter_Create(int32_t handle);
void ParticleEmitter_Clear(int32_t handle, int32_t id);
void ParticleEmitter_ResetRecord(ParticleEmitter *e);
void ParticleEmitter_Destroy(int32_t handle, int32_t id);
void ParticleEmitter_DestroyAll(int32_t handle);
bool ParticleEmitter_Exists(int32_t handle, int32_t id);
void ParticleEmitter_Enable(int32_t handle, int32_t id, bool flag);
void ParticleEmitter_SetRegion(int32_t handle, int32_t id, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution);
void ParticleEmitter_SetRelative(int32_t handle, int32_t id, bool flag);
// Says on the console when the system or the emitter id is unknown.
void ParticleEmitter_Stream(int32_t handle, int32_t id, int32_t particleType, float number);
void ParticleEmitter_SetDelay(int32_t handle, int32_t id, float min, float max, int32_t unit);
void ParticleEmitter_SetInterval(int32_t handle, int32_t id, float min, float max, int32_t unit);
void ParticleEmitter_RestartDelay(ParticleEmitter *e);
void ParticleEmitter_RestartInterval(ParticleEmitter *e);
