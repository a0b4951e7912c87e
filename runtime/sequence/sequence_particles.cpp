#include "runtime/sequence/sequence_particles.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/matrices.h"
#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_draw.h"
#include "runtime/particle/particle_spawn.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_update.h"
#include "runtime/run/frame.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/sequence/track_path.h"
#include "runtime/sequence/track_keys.h"

namespace {

void DestroySystem(int32_t handle) {
  if (handle >= 0 && ParticleSystem_Exists(handle)) ParticleSystem_Destroy(handle);
}

// A looping sequence that wrapped starts its systems' emitters over: a new
// delay each, and the burst emitters whose delay is up burst again.
void Rewind(int32_t handle) {
  ParticleSystemInstance* p = ParticleSystem_Get(handle);
  if (p == nullptr) return;
  for (int32_t id = 0; id < p->EmitterCount(); ++id) {
    ParticleEmitter* e = p->emitters[size_t(id)];
    if (e == nullptr) continue;
    ParticleEmitter_RestartDelay(e);
    if (e->mode == 1 && !(e->delay_remaining > 0)) ParticleEmitter_Burst(handle, id, e->particle_type, e->number);
  }
}

}  // namespace

void SequenceEval_ParticleTrack(const CSequence* seq, CSequenceInstance* inst, TrackEvalNode* n, const float* world,
                                float head, CSequenceBaseTrack* track) {
  n->particleSystemID = -1;
  KeyframeStore* store = track->ResolvedStore();
  if (store == nullptr) return;
  const int32_t at = store->GetKeyframeIndexAt(head, seq->length);
  const auto* key =
      at >= 0 ? static_cast<const CParticleTrackKey*>(store->keyframes[size_t(at)]->FirstKey()) : nullptr;
  // The track's place in the walk, with the track once more.
  TrackPath path = SequencePath_With(track, track);
  auto it = inst->particles.find(path);
  if (it != inst->particles.end() && it->second.handle >= 0 && it->second.key != key) {
    DestroySystem(it->second.handle);
    it->second.handle = -1;
  }
  if (key == nullptr || key->particleSystemIndex == -1) return;
  SequenceParticleSystem& entry = it != inst->particles.end() ? it->second : TrackPathMap_Entry(inst->particles, std::move(path));
  if (entry.handle < 0 || !ParticleSystem_Exists(entry.handle)) {
    const ParticleSystemAsset* asset = ParticleSystemAsset_Get(key->particleSystemIndex);
    if (asset == nullptr) return;
    // Kept over a room's end: the instance destroys it, and no later system can
    // take its handle while the instance still holds it.
    entry.handle = ParticleSystemAsset_CreateInstance(asset, -1, true, nullptr, -1);
    if (entry.handle < 0) return;
    ParticleSystem_SetAutoUpdate(entry.handle, false);
    ParticleSystem_SetAutoDraw(entry.handle, false);
  }
  entry.key = key;
  n->particleSystemID = entry.handle;
  // The system takes the track's whole world transform. Its step makes a matrix
  // of its own from a position and an angle (those of the world transform, so
  // that what it emits starts where the track is) and the world transform is put
  // back afterwards for drawing, scale and all.
  float matrix[16];
  std::copy(world, world + 16, matrix);
  ParticleSystem_SetPosition(entry.handle, world[12], world[13]);
  ParticleSystem_SetAngle(entry.handle, float(-std::atan2(double(world[1]), double(world[0])) * 180.0 / M_PI));
  ParticleSystem_SetMatrix(entry.handle, matrix);
  if (inst->wrapped) Rewind(entry.handle);
  // Stepped as part_system_update steps a system: by the frame's real delta.
  ParticleSystem_Update(entry.handle, float(double(g_RunDeltaTime) * 1e-6));
  ParticleSystem_SetMatrix(entry.handle, matrix);
}

void SequenceParticles_DestroyAll(CSequenceInstance* inst) {
  for (auto& [path, entry] : inst->particles) DestroySystem(entry.handle);
  inst->particles.clear();
}

void SequenceParticles_Draw(const TrackEvalNode* n, uint32_t colour, float alpha) {
  const ParticleSystemInstance* system = n->particleSystemID >= 0 ? ParticleSystem_Get(n->particleSystemID) : nullptr;
  if (system == nullptr) return;
  // The system's matrix holds the track's place (set by the evaluation).
  float saved[16], placed[16];
  GR_GetMatrix(kMatrixWorld, saved);
  SeqMatrix_Multiply(placed, system->matrix, saved);
  GR_SetMatrix(kMatrixWorld, placed);
  ParticleSystem_Draw(n->particleSystemID, colour, alpha);
  GR_SetMatrix(kMatrixWorld, saved);
}
