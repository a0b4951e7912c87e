/*
 * Keeps the table of playing sequence instances and moves each one's head forward, one update at a
 * time. An update builds the instance's tracks the first time, advances and wraps the head, walks
 * the tracks into the evaluation nodes, then queues the message and moment keyframes the head
 * passed. The queues are shared by all instances and hold their keyframes until cleared. Setup and
 * teardown can run scripts, so a separate set of live instances tells callers whether a pointer
 * still stands after such a call.
 */
#include "runtime/sequence/sequence_instance.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/sequence_audio.h"
#include "runtime/sequence/sequence_instance_track.h"
#include "runtime/sequence/sequence_particles.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_playback.h"
#include "runtime/sequence/sequence_script.h"

namespace {

// The position in this list is the instance's index; a null entry is a free slot.
std::vector<CSequenceInstance*>& Slots() {
  static std::vector<CSequenceInstance*> slots;
  return slots;
}
std::vector<SequenceMessage>& Messages() {
  static std::vector<SequenceMessage> q;
  return q;
}
std::vector<SequenceMoment>& Moments() {
  static std::vector<SequenceMoment> q;
  return q;
}
std::vector<SequenceMessage>& SpriteMessages() {
  static std::vector<SequenceMessage> q;
  return q;
}
// A queued event holds its keyframe until the queue is emptied: the handlers
// that run in between may take it out of its sequence.
Keyframe* HeldKeyframe(Keyframe* k) {
  SequenceScript_Hold(k);
  return k;
}
template <typename Entry>
void ReleaseQueued(std::vector<Entry>& queue) {
  // The queue is swapped out before anything is released, so it is already empty while the holds
  // are dropped.
  std::vector<Entry> held;
  held.swap(queue);
  for (const Entry& e : held) SequenceScript_Release(e.keyframe);
}

// Set while an update only refreshes (or plays nothing): its walk queues no
// sprite messages.
bool s_spriteMessagesHeld = false;

// The first argument unchanged when the modulus is not positive or the value is
// already in [0, m); else the non-negative remainder (in double precision).
float FModPositive(float v, float m) {
  if (!(m > 0) || (v >= 0 && v < m)) return v;
  // The inner remainder keeps the sign of the value, so the modulus is added and the remainder
  // taken again: -3 with modulus 10 gives -3, then 7, and stays 7.
  const double r = std::fmod(std::fmod(double(v), double(m)) + double(m), double(m));
  return float(r);
}

// Queues the keyframes of `store` that the head crossed.
template <typename Fn>
void QueueCrossed(const CSequence* seq, const CSequenceInstance* inst, const KeyframeStore* store, double gameSpeed,
                  Fn push) {
  if (store->GetNumKeyframes() == 0) return;
  // Frames per step. A speed given per second is divided by the game speed: 30 at 60 steps a
  // second is 0.5.
  const float rate = seq->playbackSpeedType == kSpeedFramesPerStep ? seq->playbackSpeed
                                                                   : float(seq->playbackSpeed / gameSpeed);
  // With a scale of 0 the unscaled rate is used, so the division by the step below does not fail
  // for that reason alone.
  const float step = inst->speedScale != 0 ? rate * inst->speedScale : rate;
  // A negative step moves the head against its nominal direction, so the lookup gets the direction
  // really travelled.
  const float direction = step < 0 ? -inst->headDirection : inst->headDirection;
  int32_t first[2], last[2];
  if (!store->GetKeyframesInRange(seq->loopMode, first, last, true, inst->wrapped, 1.0f / std::fabs(step), seq->length,
                                  inst->previousHead, inst->headPosition, direction))
    return;
  for (int r = 0; r < 2; ++r) {
    if (first[r] < 0) continue;
    // A range may run backwards: first 4 and last 2 visits 4, 3, 2. The end test sits after the
    // push, so the last index is included and a range of one keyframe is pushed once.
    const int32_t by = last[r] < first[r] ? -1 : 1;
    for (int32_t i = first[r];; i += by) {
      push(store->keyframes[size_t(i)]);
      if (i == last[r]) break;
    }
  }
}

}  // namespace

namespace {
// Kept apart from the slots because an instance gives up its slot before its Destroy events run,
// yet stays valid until it is deleted.
std::unordered_set<const CSequenceInstance*>& Live() {
  static std::unordered_set<const CSequenceInstance*> live;
  return live;
}
}  // namespace

// Room instances driven by this one are not ended here; Destroy and Restart do that beforehand,
// while scripts can still see a live instance.
CSequenceInstance::~CSequenceInstance() {
  Live().erase(this);
  SequenceAudio_Free(this);
  SequenceParticles_DestroyAll(this);
  for (TrackEvalNode* n : roots) delete n;
}

// The room instances are only unlinked, not destroyed. Resume does not link them again; the next
// update's track walk does.
void CSequenceInstance::Pause() {
  if (paused) return;
  paused = true;
  SequenceAudio_Pause(this, true);
  SequenceInstance_UnlinkInstances(this);
}

void CSequenceInstance::Resume() {
  if (!paused) return;
  paused = false;
  SequenceAudio_Pause(this, false);
}

void Sequence_WrapHead(const CSequence* seq, float* head, float* direction, bool* finished, bool* wrapped) {
  if (seq == nullptr) return;
  *finished = false;
  const float L = seq->length;
  switch (seq->loopMode) {
    // With length 100, a head of 130 has a remainder of 30 and one bounce, so it becomes 70 moving
    // back; 250 has two bounces and becomes 50 moving forward. A head of -20 is mirrored to 20
    // moving forward. Inside the range the direction is left alone, so a returning head keeps
    // returning.
    case kLoopPingPong:
      if (*head < 0 || *head >= L) {
        if (*head < 0) *head = -*head;
        const float d = FModPositive(*head, L);
        // A length of 0 gives no finite count of bounces: taken as even.
        const float bounces = L > 0 ? *head / L : 0.0f;
        // Converting an infinite or too large float to an integer is undefined, so such counts
        // become 0, which is even.
        const int64_t n = std::isfinite(bounces) && std::fabs(bounces) < 9e18f ? int64_t(bounces) : 0;
        if ((n & 1) != 0) {
          *head = L - d;
          *direction = -1;
        } else {
          *head = d;
          *direction = 1;
        }
        *wrapped = true;
      }
      break;
    case kLoopRepeat:
      if (*head < 0 || *head >= L) {
        *head = FModPositive(*head, L);
        *wrapped = true;
      }
      break;
    case kLoopOnce:
      if (*head <= 0) {
        *head = 0;
        // The direction is tested so that an instance starting at 0 and moving forward is not
        // finished at once.
        if (*direction < 0) *finished = *wrapped = true;
      } else if (*head >= L) {
        *head = L;
        if (*direction > 0) *finished = *wrapped = true;
      }
      break;
    default: break;
  }
}

// The origin is moved to zero first so that scale and rotation pivot on it. With origin (10, 0),
// scale 2, angle 90 and position (100, 50), the point (10, 0) lands on (100, 50), and (20, 0)
// becomes (20, 0) after scaling, (0, -20) after turning and (100, 30) at the end.
void Sequence_RootMatrix(const CSequence* seq, const SequencePlacement& p, float* m) {
  SeqMatrix_Identity(m);
  float t[16];
  SeqMatrix_Identity(t);
  t[12] = -seq->xorigin;
  t[13] = -seq->yorigin;
  float s[16];
  SeqMatrix_Identity(s);
  s[0] = p.xscale;
  s[5] = p.yscale;
  float a[16];
  SeqMatrix_Multiply(a, t, s);
  float r[16];
  SeqMatrix_Identity(r);
  const double rad = double(p.angle) * M_PI / 180.0;
  r[0] = float(std::cos(rad));
  // The sine is negative here and positive in the other row because y grows downward. The instance
  // tracks rely on this sign when they read the angle back out of a matrix.
  r[1] = float(-std::sin(rad));
  r[4] = float(std::sin(rad));
  r[5] = float(std::cos(rad));
  float b[16];
  SeqMatrix_Multiply(b, a, r);
  SeqMatrix_Identity(t);
  t[12] = p.x + p.layerX;
  t[13] = p.y + p.layerY;
  SeqMatrix_Multiply(m, b, t);
}

// Takes the lowest free slot, so an index kept after its instance was destroyed may later name
// another one.
CSequenceInstance* SequenceInstances::Create() {
  auto& s = Slots();
  size_t at = 0;
  while (at < s.size() && s[at] != nullptr) ++at;
  if (at == s.size()) s.push_back(nullptr);
  auto* inst = new CSequenceInstance();
  Live().insert(inst);
  inst->index = int32_t(at);
  s[at] = inst;
  return inst;
}

CSequenceInstance* SequenceInstances::Get(int32_t index) {
  const auto& s = Slots();
  return index >= 0 && size_t(index) < s.size() ? s[size_t(index)] : nullptr;
}

// Only the address is looked up, never followed, so a pointer to a deleted instance may be passed.
bool SequenceInstances::IsLive(const CSequenceInstance* instance) { return Live().count(instance) != 0; }

void SequenceInstances::Destroy(CSequenceInstance* instance) {
  if (instance == nullptr || Get(instance->index) != instance) return;
  // The slot is given up before the Destroy events run: a nested Destroy of the same instance then
  // returns at the check above, and setup refuses it.
  Slots()[size_t(instance->index)] = nullptr;
  SequenceInstance_DestroyTrackInstances(instance);
  // Queued moments must not reach a freed instance.
  auto& m = Moments();
  // The entries stay queued with a null instance, so their keyframes are still released by the
  // later clear; whoever delivers moments has to expect the null.
  for (SequenceMoment& e : m)
    if (e.instance == instance) e.instance = nullptr;
  delete instance;
}

// Head position, direction and the paused and finished flags are kept. Clearing `initialised` also
// lets a paused instance through one more update, which rebuilds it.
void SequenceInstance_Restart(CSequenceInstance* inst) {
  if (inst == nullptr) return;
  SequenceInstance_DestroyTrackInstances(inst);
  // Afresh: the next setup makes every key's instance again, which it only does
  // for keys without an entry.
  inst->driven.clear();
  SequenceAudio_Free(inst);
  SequenceParticles_DestroyAll(inst);
  for (TrackEvalNode* n : inst->roots) delete n;
  inst->roots.clear();
  inst->initialised = false;
}

void SequenceInstances::Reset() {
  for (CSequenceInstance*& s : Slots()) {
    // Deletes directly instead of through Destroy, so the driven room instances are not destroyed
    // from here. Queued moments still point at the deleted instances until the queues are cleared
    // below.
    delete s;
    s = nullptr;
  }
  Slots().clear();
  SequenceEvents_Clear();
  SequenceEvents_ClearSpriteMessages();
}

bool SequenceInstance_Update(CSequenceInstance* inst, const SequencePlacement& place, int32_t elementId,
                             bool refreshOnly, bool dirty, double gameSpeed) {
  if (inst == nullptr) return false;
  // A paused instance still gets its first update, so its tracks are set up and shown; a finished
  // one needs `dirty`.
  if (!dirty && (refreshOnly || (inst->paused && inst->initialised) || inst->finished)) return false;
  if (!(gameSpeed > 0)) gameSpeed = 60;
  // Wrapping the head only ever sets this flag, so it has to be cleared for each update.
  inst->wrapped = false;
  inst->placement = place;
  CSequence* seq = SequenceManager::GetSequence(inst->sequenceIndex);
  if (!inst->initialised && seq != nullptr) {
    SequenceInstance_SetupInstanceTracks(inst, seq, -1, -1, place.layerId);
    // The Create events of its instances may have destroyed it, or its sequence.
    if (!SequenceInstances::IsLive(inst)) return false;
    seq = SequenceManager::GetSequence(inst->sequenceIndex);
    if (seq != nullptr) SequenceInstance_CreateAudioEmitters(inst, seq);
  }
  inst->initialised = true;
  if (seq == nullptr) return false;
  inst->previousHead = inst->headPosition;
  // Remembered because the flag is rewritten at the end. The update that reaches the end still
  // queues what it crossed; later ones do not.
  const bool wasFinished = inst->finished;
  if (!refreshOnly && !inst->paused && !inst->finished) {
    const float rate = seq->playbackSpeedType == kSpeedFramesPerStep ? seq->playbackSpeed
                                                                     : float(seq->playbackSpeed / gameSpeed);
    // At 0.5 frames per step, scale 2 and direction -1, the head moves by -1.
    inst->headPosition += inst->headDirection * inst->speedScale * rate;
  }
  bool finishedNow = false;
  // Runs even when the head did not advance, since a script may have put it out of range.
  Sequence_WrapHead(seq, &inst->headPosition, &inst->headDirection, &finishedNow, &inst->wrapped);
  float root[16];
  Sequence_RootMatrix(seq, place, root);
  {
    // Reset however the walk ends (a script error raised inside it unwinds).
    struct Held {
      explicit Held(bool held) { s_spriteMessagesHeld = held; }
      ~Held() { s_spriteMessagesHeld = false; }
    } held(refreshOnly || inst->paused || wasFinished);
    // Names the sequence at the root of the key paths and must outlive the walk, which finds
    // voices, driven instances and particle systems by those paths.
    const SequencePathRoot paths(seq);
    SequenceEval_UpdateTracks(seq, inst, inst->roots, nullptr, seq->tracks, inst->headPosition, inst->previousHead,
                              inst->headDirection, root, false);
  }
  if (!refreshOnly && !inst->paused && !wasFinished) {
    QueueCrossed(seq, inst, seq->messageEvents, gameSpeed,
                 [&](Keyframe* k) { Messages().push_back({HeldKeyframe(k), elementId}); });
    QueueCrossed(seq, inst, seq->moments, gameSpeed,
                 [&](Keyframe* k) { Moments().push_back({HeldKeyframe(k), inst}); });
  }
  // An update that finishes the instance silences it, also when it was finished
  // before (a dirty update's walk links the instances again).
  if (finishedNow) {
    SequenceInstance_UnlinkInstances(inst);
    SequenceAudio_Stop(inst);
  }
  // Taken from this update alone: a finished instance whose head was moved back from its end plays
  // on after a dirty update.
  inst->finished = finishedNow;
  return true;
}

const std::vector<SequenceMessage>& SequenceEvents_Messages() { return Messages(); }
const std::vector<SequenceMoment>& SequenceEvents_Moments() { return Moments(); }
// Sprite messages are left alone; they have their own clear.
void SequenceEvents_Clear() {
  ReleaseQueued(Messages());
  ReleaseQueued(Moments());
}

// Crossings are found in the sprite sequence's own time, loop mode and length, but the messages
// carry the id of the element that plays it.
void SequenceEvents_QueueSpriteMessages(const CSequence* own, int32_t elementId, double gameSpeed, float speedScale,
                                        float direction, float previousHead, float head) {
  if (own == nullptr || own->messageEvents == nullptr || s_spriteMessagesHeld) return;
  const KeyframeStore* store = own->messageEvents;
  if (store->GetNumKeyframes() == 0) return;
  if (!(gameSpeed > 0)) gameSpeed = 60;
  const float rate = own->playbackSpeedType == kSpeedFramesPerStep ? own->playbackSpeed
                                                                   : float(own->playbackSpeed / gameSpeed);
  const float step = speedScale != 0 ? rate * speedScale : rate;
  // A zero step would make the steps-per-frame value below infinite; the second test also stops a
  // step that is not a number.
  if (!(step != 0) || !std::isfinite(step)) return;
  if (step < 0) direction = -direction;
  int32_t first[2], last[2];
  if (!store->GetKeyframesInRange(own->loopMode, first, last, true, false, 1.0f / std::fabs(step), own->length,
                                  previousHead, head, direction))
    return;
  for (int r = 0; r < 2; ++r) {
    if (first[r] < 0) continue;
    const int32_t by = last[r] < first[r] ? -1 : 1;
    for (int32_t i = first[r];; i += by) {
      SpriteMessages().push_back({HeldKeyframe(store->keyframes[size_t(i)]), elementId});
      if (i == last[r]) break;
    }
  }
}

const std::vector<SequenceMessage>& SequenceEvents_SpriteMessages() { return SpriteMessages(); }
void SequenceEvents_ClearSpriteMessages() { ReleaseQueued(SpriteMessages()); }
