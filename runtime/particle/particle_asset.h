// Particle-system assets: systems designed ahead of time (from the game data
// or made by scripts from structs), each a list of emitter assets with an
// origin, a draw order and a space flag. Two global lists indexed by asset
// index; an empty entry reads as a missing asset everywhere. Instances made
// from an asset keep running when it is freed. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ParticleEmitter;

// The script reference kind of a particle-system asset.
constexpr int32_t kParticleAssetRefTag = 0x0100000B;

struct ParticleSystemAsset {
  std::string nameText;
  bool hasName = false;
  int32_t origin_x = 0, origin_y = 0;
  int32_t draw_order = 0;  // 0 old particles first, else new ones first
  bool global_space = false;
  std::vector<int32_t> owned_emitters;  // freed with the asset (script-made assets)
  std::vector<int32_t> owned_types;
  int32_t index = -1;  // its own position in the asset list
  std::vector<int32_t> emitters;  // emitter-asset indices, in file order

  const char *Name() const { return hasName ? nameText.c_str() : nullptr; }
  void SetName(const char *text);
};

// ---- the two lists ----
const std::vector<ParticleSystemAsset *> &ParticleSystem_Assets();
const std::vector<ParticleEmitter *> &ParticleEmitter_Assets();
bool ParticleSystemAsset_Exists(int32_t index);
// The asset, or null for a missing or empty entry.
ParticleSystemAsset *ParticleSystemAsset_Get(int32_t index);
ParticleEmitter *ParticleEmitterAsset_Get(int32_t index);
// Appends (always at the end: asset indices are never reused) and sets index.
int32_t ParticleSystemAsset_Append(ParticleSystemAsset *asset);
// Appends an empty entry (an absent record of the chunk).
void ParticleSystemAsset_AppendEmpty();
// The first empty emitter entry, else a new one at the end.
int32_t ParticleEmitterAsset_Place(ParticleEmitter *emitter);
void ParticleEmitterAsset_Append(ParticleEmitter *emitter);
// Empties the asset's entry, frees the emitter assets and types it owns, then
// the record. Instances made from it keep running.
void ParticleSystemAsset_Free(int32_t index);
// Both lists emptied; types made for chunk emitters are left to the type table.
void ParticleAssets_Reset();

// ---- instances ----
// A live system made from the asset (null: an empty system), placed as
// ParticleSystem_Create does or, with an element (a room's particle layer
// element being started), shown by that element. The asset's last emitter
// becomes emitter 0. Returns the handle, or -1.
struct CLayerParticleElement;
int32_t ParticleSystemAsset_CreateInstance(const ParticleSystemAsset *asset, int32_t layerId, bool persistent,
                                           CLayerParticleElement *element, int32_t handle);
// Every enabled emitter of the asset emits once into the system at (x, y)
// (part_particles_burst); says on the console what is missing.
void ParticleSystem_BurstAsset(int32_t handle, float x, float y, int32_t assetIndex);
