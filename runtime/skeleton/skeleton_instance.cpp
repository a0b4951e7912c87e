/*
 * Turns a requested frame into animation time, applies the animation state to the skeleton and
 * refreshes the bounds. Update is the centre: it compares the frame with the last one, moves the
 * track times forwards or back, applies them, runs the instance's event and then computes world
 * transforms and both bounds. The track setters change the state and rely on the dirty flag to
 * make the next Update re-pose even if the frame stays the same. The frame queries read the state
 * or the skeleton data without posing.
 */
#include "runtime/skeleton/skeleton_instance.h"

#include <cmath>

#include "runtime/platform/console.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/run/event.h"
#include "runtime/script/script_table.h"
#include "runtime/skeleton/skeleton_custom_attachment.h"
#include "runtime/skeleton/skeleton_events.h"
#include "runtime/skeleton/skeleton_skin.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_event.h"
#include "runtime/value/value_operators.h"

namespace {

constexpr int32_t kAnimationUpdateEvent = 58;

float GameFps() { return static_cast<float>(g_GameTimer.GetFPS()); }
// Frame queries without sprite count whole frames per second.
float GameFpsWhole() { return std::trunc(GameFps()); }

}  // namespace

CSkeletonInstance::CSkeletonInstance(const CSkeletonSprite* sprite)
    : m_source(sprite), m_sourceSerial(sprite != nullptr ? sprite->Serial() : 0) {
  // Without sprite data nothing is built and the skeleton and state stay null, which is why the
  // methods below test them first.
  if (sprite != nullptr && sprite->Data() != nullptr) Init(sprite->Data());
}

CSkeletonInstance::~CSkeletonInstance() {
  ReleaseCustomSkin();
  // The state goes first: its listener points back here.
  m_state.reset();
  m_stateData.reset();
  m_skeleton.reset();
  m_custom.clear();
}

// Builds the skeleton, then the mix table, then the state that refers to that table. The first
// animation starts looping on track 0, and the default skin is set last.
bool CSkeletonInstance::Init(const skel::SkeletonData* data) {
  m_data = data;
  skel::Kit_SetYDown(true);
  m_skeleton = std::make_unique<skel::Skeleton>(data);
  m_stateData = std::make_unique<skel::AnimationStateData>(data);
  m_state = std::make_unique<skel::AnimationState>(m_stateData.get());
  m_state->rendererObject = this;
  m_state->listener = SkeletonEvents_Listener;
  if (!data->animations.empty()) {
    m_state->SetAnimation(0, &data->animations[0], true);
    m_current = &data->animations[0];
  }
  SetSkin(nullptr);
  // The first update poses the animation even at frame 0.
  m_dirty = true;
  return true;
}

void CSkeletonInstance::CopyFrom(const CSkeletonInstance& source) {
  if (source.m_data == nullptr) return;
  Init(source.m_data);
  for (int t = 0; t < source.m_state->TrackCount(); ++t) {
    const skel::TrackEntry* e = source.m_state->GetCurrent(t);
    // Tracks that hold the empty animation are left out, so a fading or emptied track is not
    // reproduced in the copy.
    if (e != nullptr && e->animation != skel::AnimationState::EmptyAnimation()) {
      m_state->SetAnimation(t, e->animation, true);
      if (t == 0) m_current = e->animation;
    }
  }
  if (source.m_customSkin != nullptr) SetCustomSkin(source.m_customSkin);
  else m_skeleton->SetSkin(source.m_skeleton->SharedSkin());
  for (const auto& c : source.m_custom) {
    const skel::Attachment& a = *c->attachment;
    const skel::AtlasRegion& r = *a.region;
    CreateCustomAttachment(a.name.c_str(), r.page->name.c_str(), SkeletonPage_Texture(r.page), r.page->width,
                           r.page->height, r.u, r.v, r.u2, r.v2, a.width, a.height, a.x, a.y, a.scaleX, a.scaleY,
                           a.rotation, a.color.r, a.color.g, a.color.b, a.color.a, false);
  }
  // Each slot shows what the source's shows; its custom attachments are the copy's own.
  for (size_t i = 0; i < m_skeleton->slots.size(); ++i) {
    skel::Attachment* shown = source.m_skeleton->slots[i].attachment;
    // Custom attachments are matched by index: if the source slot shows its attachment k, the
    // copy's slot gets the copy's own k. Keeping the source's pointer would leave the slot
    // dependent on the source's lifetime.
    for (size_t k = 0; k < source.m_custom.size() && k < m_custom.size(); ++k) {
      if (shown == source.m_custom[k]->attachment.get()) shown = m_custom[k]->attachment.get();
    }
    m_skeleton->slots[i].attachment = shown;
  }
  for (const auto& [key, duration] : source.m_stateData->Mixes()) m_stateData->SetMix(key.first, key.second, duration);
  drawCollision = source.drawCollision;
  const skel::Bone& root = source.m_skeleton->bones[0];
  // No instance is passed, so making a copy runs no Animation Update event. Init left the pose
  // dirty, so this poses even when the source stands at frame 0.
  Update(nullptr, nullptr, source.m_lastFrame, root.scaleX, root.scaleY, source.m_angle);
  // The jump from 0 to the source's frame says nothing about playing direction; cleared, it cannot
  // make the next Update assume a loop crossing.
  m_direction = 0;
  m_dirty = false;
}

float CSkeletonInstance::Fps(const CSprite* sprite) const {
  if (sprite == nullptr || sprite->playbackSpeedType == 1) return GameFps();
  return sprite->playbackSpeed;
}

// Length of the track's animation in frames: 2 seconds at 15 fps give 30. An empty track gives 0,
// which Update treats as having no length.
float CSkeletonInstance::TrackFrames(const CSprite* sprite, int track) const {
  const skel::TrackEntry* e = m_state != nullptr ? m_state->GetCurrent(track) : nullptr;
  if (e == nullptr) return 0;
  return e->animation->duration * Fps(sprite);
}

// World transforms come first because both bounds are taken from the posed bones. One box stays
// unturned, the other is turned about the skeleton origin by the negated instance angle.
void CSkeletonInstance::PoseBounds() {
  m_skeleton->UpdateWorldTransform();
  m_unrotated.Update(*m_skeleton, true);
  m_rotated.Update(*m_skeleton, true);
  SkeletonBounds_Rotate(&m_rotated, -m_angle, 0, 0);
}

// Does nothing when the pose is unchanged and no instance is given. With an instance, an unchanged
// pose still gets its event and fresh bounds, but the result is false.
bool CSkeletonInstance::Update(CInstance* instance, const CSprite* sprite, float frame, float xscale, float yscale,
                               float angle) {
  if (m_skeleton == nullptr) return false;
  // The events below may free this pose: it lives on at least to the end.
  const SkeletonPoseHold hold;
  skel::Kit_SetYDown(true);
  const float eps = static_cast<float>(g_MathEpsilon);
  const bool unchanged = std::fabs(m_lastFrame - frame) <= eps && !m_dirty && xscale == m_skeleton->scaleX &&
                         yscale == m_skeleton->scaleY && angle == m_angle;
  bool result = false;
  if (unchanged) {
    if (instance == nullptr) return false;
  } else {
    if (instance != nullptr && sprite == nullptr) sprite = Sprite_Get(instance->i_spriteindex);
    const float frames = TrackFrames(sprite, 0);
    // A draw after the step at the same frame must not deliver its keys again.
    if (Skeleton_GetEventTarget() != nullptr) {
      // A dirty pose lets its keys through even at the same frame. The flag is set before the
      // state is updated or applied, so it covers keys from both steps.
      const bool suppress = !m_dirty && frame == m_lastEventFrame;
      SkeletonEvents_Suppress(suppress);
      if (!suppress) m_lastEventFrame = frame;
    }
    if (frames == 0 && m_dirty) {
      // A track without length has no frames to derive a time step from, so a dirty pose advances
      // the state by one second instead.
      m_state->Update(1);
    } else if (std::fabs(m_lastFrame - frame) <= eps) {
      if (frame == m_lastFrame && m_dirty) m_state->Update(0);
    } else {
      const float step = frame - m_lastFrame;
      // A step of half the length or more is ambiguous and counts as no direction. With 30 frames,
      // 10 to 12 gives 1, 12 to 10 gives -1, and 28 to 2 gives 0.
      const int32_t direction = std::fabs(step) < frames / 2 ? (step > 0 ? 1 : -1) : 0;
      float start = m_lastFrame, target = frame;
      // Across the loop point, the way the animation was going.
      if (frame < m_lastFrame && m_direction == 1) target = frame + frames;
      if (frame > m_lastFrame && m_direction == -1) start = m_lastFrame + frames;
      const float fps = Fps(sprite);
      // An fps of zero or less leaves time standing and avoids the division.
      float delta = fps > 0 ? (target - start) / fps : 0;
      if (delta < 0) {
        // The state only runs forwards: wind every entry back by hand.
        for (int t = 0; t < m_state->TrackCount(); ++t) {
          skel::TrackEntry* e = m_state->GetCurrent(t);
          if (e == nullptr) continue;
          e->trackTime += delta;
          std::vector<skel::TrackEntry*> chain;
          // Collects the entries still being mixed out, newest first; the loop below walks them
          // from the oldest. Each goes back at its own time scale and stops at 0.
          for (skel::TrackEntry* f = e->mixingFrom.get(); f != nullptr; f = f->mixingFrom.get()) chain.push_back(f);
          for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            (*it)->trackTime = std::max(0.0f, (*it)->trackTime + (*it)->timeScale * delta);
          }
          // The mix still moves forwards, so a crossfade completes even while the animation plays
          // backwards.
          e->mixTime += std::fabs(delta);
          if (e->trackTime < 0) {
            const float d = e->animation->duration;
            // A looping entry wraps to the end: at -0.25 in a 1 second animation it becomes 0.75.
            // Others stop at 0.
            e->trackTime = e->loop && d > 0 ? d - std::fmod(-e->trackTime, d) : 0;
          }
          e->trackLast = e->trackTime;  // going back crosses no keys
        }
        // The entries have already been moved, so the state's own update below must add no more
        // time.
        delta = 0;
      }
      m_state->Update(delta);
      m_lastFrame = Math_FModPositive(frame, frames);  // kept as given when track 0 has no length
      m_direction = direction;
    }
    m_state->Apply(*m_skeleton);
    // The skeleton is posed at the origin; drawing and collision bring in the instance position
    // themselves.
    m_skeleton->x = 0;
    m_skeleton->y = 0;
    m_skeleton->scaleX = xscale;
    m_skeleton->scaleY = yscale;
    m_angle = angle;
    // Cleared before the event below, so a script that changes the frame or animation there marks
    // the pose for the next Update.
    m_dirty = false;
    result = true;
  }
  // Runs between applying the animation and computing the bounds, so bone changes made by the
  // script reach the world transforms and both boxes.
  if (instance != nullptr) Instance_PerformEvent(instance, instance, EVENT_OTHER, kAnimationUpdateEvent);
  PoseBounds();
  return result;
}

void CSkeletonInstance::UpdateToTime(float seconds, float xscale, float yscale, float angle) {
  const skel::TrackEntry* e = m_state != nullptr ? m_state->GetCurrent(0) : nullptr;
  const float duration = m_current != nullptr ? m_current->duration : 0;
  const float frames = e != nullptr ? e->animation->duration * GameFps() : 0;
  // Rounds to the nearest frame: 0.5 seconds into a 2 second animation at 60 fps is 0.25 of 120
  // frames, so 30. Without a duration the pose is at frame 0.
  const float frame = duration > 0 ? std::floor(seconds / duration * frames + 0.5f) : 0;
  Update(nullptr, nullptr, frame, xscale, yscale, angle);
}

bool CSkeletonInstance::SetAnimationOnTrack(const char* name, int track, bool loop, CInstance* instance) {
  if (m_data == nullptr || track < 0) return false;
  const skel::Animation* animation = nullptr;
  if (name == nullptr) {
    // A null name stands for the first animation, and is accepted on track 0 alone.
    if (track != 0 || m_data->animations.empty()) return false;
    animation = &m_data->animations[0];
  } else {
    animation = m_data->FindAnimation(name);
  }
  if (animation == nullptr) return false;
  const skel::TrackEntry* current = m_state->GetCurrent(track);
  if (current != nullptr && current->animation != skel::AnimationState::EmptyAnimation() &&
      m_stateData->GetMix(current->animation, animation) == 0) {
    // With no mix time between the two animations, the empty one takes the track first, so the new
    // one does not follow directly on the old.
    m_state->SetEmptyAnimation(track, 0);
    if (instance != nullptr && instance->i_imagespeed == 0) m_state->Update(0.001f);
  }
  const skel::TrackEntry* entry = m_state->SetAnimation(track, animation, loop);
  if (track != 0 || entry == nullptr) return false;
  m_current = animation;
  if (entry->mixDuration == 0) {
    // A start without mix begins at frame 0, and the dirty flag makes the next Update apply it
    // even if the requested frame is also 0. When mixing in, the last frame is kept, so time steps
    // continue from it.
    m_lastFrame = 0;
    m_dirty = true;
    return false;
  }
  return true;
}

void CSkeletonInstance::ClearTrack(int track, bool withMix, float mixSeconds) {
  if (m_state == nullptr || track < 0 || track >= m_state->TrackCount()) return;
  // Fades the track out to the empty animation over the given seconds, while the other branch
  // drops it at once.
  if (withMix) m_state->SetEmptyAnimation(track, mixSeconds);
  else m_state->ClearTrack(track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float seconds) {
  if (m_stateData == nullptr || from == nullptr || to == nullptr) return;
  m_stateData->SetMix(from, to, seconds);
}

std::string CSkeletonInstance::GetAnimationName(int track) const {
  const skel::TrackEntry* e = m_state != nullptr ? m_state->GetCurrent(track) : nullptr;
  // The empty animation is an internal placeholder, so a track holding it reports no name.
  if (e == nullptr || e->animation == skel::AnimationState::EmptyAnimation()) return "";
  return e->animation->name;
}

float CSkeletonInstance::GetTrackFrameCount(const CSprite* sprite, int track) const {
  return TrackFrames(sprite, track);
}

float CSkeletonInstance::GetFrame(int track) const {
  const skel::TrackEntry* e = m_state != nullptr ? m_state->GetCurrent(track) : nullptr;
  const float fps = GameFpsWhole();
  if (e == nullptr || fps <= 0) return 0;
  const float frame = e->trackTime * fps, length = e->animation->duration * fps;
  // Track time can run past the length while looping, so it is wrapped: 2.5 seconds at 60 fps in a
  // 2 second animation is 150 of 120 frames, giving 30.
  if (length > 0 && (frame < 0 || frame >= length)) return Math_FModPositive(frame, length);
  return frame;
}

void CSkeletonInstance::SetFrame(int track, float frame) {
  skel::TrackEntry* e = m_state != nullptr ? m_state->GetCurrent(track) : nullptr;
  const float fps = GameFpsWhole();
  if (e == nullptr || fps <= 0) return;
  const float length = e->animation->duration * fps;
  // Wraps the frame into the animation before turning it into seconds: -10 of 120 frames becomes
  // 110. The last frame used by Update is left alone, so an Update at that same frame applies the
  // new time without advancing it.
  e->trackTime = (length > 0 ? Math_FModPositive(frame, length) : 0) / fps;
  m_dirty = true;
}

bool CSkeletonInstance::IsLooping(int track) const {
  const skel::TrackEntry* e = m_state != nullptr ? m_state->GetCurrent(track) : nullptr;
  return e != nullptr && e->loop;
}

bool CSkeletonInstance::IsFinished(int track) const {
  const skel::TrackEntry* e = m_state != nullptr ? m_state->GetCurrent(track) : nullptr;
  if (e == nullptr || e->loop) return false;
  // Compares the unwrapped time, so a finished entry stays finished until its time is set back.
  // Empty and looping tracks report false.
  return e->trackTime >= e->animation->duration;
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const {
  const skel::Animation* a = m_data != nullptr && name != nullptr ? m_data->FindAnimation(name) : nullptr;
  if (a == nullptr) {
    g_Console->Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
    return 0;
  }
  return a->duration;
}

int32_t CSkeletonInstance::GetAnimationFrames(const char* name) const {
  const skel::Animation* a = m_data != nullptr && name != nullptr ? m_data->FindAnimation(name) : nullptr;
  if (a == nullptr) {
    g_Console->Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
    return 0;
  }
  return Real_ToInt32(GameFpsWhole() * a->duration + 0.5f);
}

bool CSkeletonInstance::GetEventFrames(const char* animation, const char* event, std::vector<float>* frames) const {
  frames->clear();
  const skel::Animation* a = m_data != nullptr && animation != nullptr ? m_data->FindAnimation(animation) : nullptr;
  if (a == nullptr) {
    g_Console->Output("WARNING: Could not find animation \"%s\"\n", animation != nullptr ? animation : "");
    return false;
  }
  if (a->timelines.empty()) {
    g_Console->Output("WARNING: Animation \"%s\" has no timelines\n", animation);
    return false;
  }
  const skel::Timeline* t = a->EventTimeline();
  if (t == nullptr) {
    g_Console->Output("WARNING: Could not find any events in animation \"%s\"\n", animation);
    return false;
  }
  const float fps = GameFps();
  for (const skel::Event& e : t->events) {
    // A null event name matches no key, so the list stays empty and the warning below is given. A
    // key at 0.5 seconds and 60 fps is reported as frame 30.
    if (event != nullptr && m_data->events[static_cast<size_t>(e.data)].name == event) frames->push_back(e.time * fps);
  }
  if (frames->empty()) {
    g_Console->Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n", event != nullptr ? event : "",
                      animation);
    return false;
  }
  return true;
}
