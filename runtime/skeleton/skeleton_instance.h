// The live pose of one skeleton sprite: the kit's skeleton, animation state and
// two bounds (as posed, and turned by the instance angle), plus the frame
// bookkeeping that turns an instance's image index into animation time.
//
// Frames: an animation's length in frames is its duration x fps, the fps being
// the sprite's playback speed, or the game speed when there is no sprite or the
// sprite counts frames per game frame. Frame queries without sprite use the game
// speed truncated to an integer; event frames use it unrounded.
//
// Main thread only: the key-event target and the event suppression are module
// globals, so updates of different instances must not nest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/skeleton/kit/skel_bounds.h"
#include "runtime/skeleton/kit/skel_state.h"

class CInstance;
class CSkeletonInstance;
class CSprite;
class CSkeletonSprite;
class CSkeletonSkin;

// A key event as the instance's "Animation Event" sees it.
struct SkeletonKeyEvent {
  std::string name;
  int32_t track = 0;
  int32_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};
// Scripts run from inside a pose update (the owner's Animation Update, and
// Animation Event for the keys it crosses) may free the very pose being
// updated (setting sprite_index, instance_change). A pose freed while a hold
// lasts is freed when the outermost hold ends, so the update and the code
// that called it go on with a live pose; they look the instance's pose up
// again afterwards rather than keep it. Event target scopes hold, and so does
// every update.
class SkeletonPoseHold {
 public:
  SkeletonPoseHold();
  ~SkeletonPoseHold();
  SkeletonPoseHold(const SkeletonPoseHold&) = delete;
  SkeletonPoseHold& operator=(const SkeletonPoseHold&) = delete;
};
// Frees the pose now, or while a hold lasts when the outermost one ends.
void SkeletonPose_Free(CSkeletonInstance* pose);

// Who receives key events during an update: set by callers that pose for an
// instance (null: events go nowhere). The handler delivers them; the default
// one builds the event's ds_map and performs the instance's animation event.
CInstance* Skeleton_GetEventTarget();
void Skeleton_SetEventTarget(CInstance* target);
// Sets the target for a scope and sets the one before again when it ends,
// also when an event's script raises; poses freed meanwhile are held until
// then.
class SkeletonEventTargetScope {
 public:
  explicit SkeletonEventTargetScope(CInstance* target) : m_previous(Skeleton_GetEventTarget()) {
    Skeleton_SetEventTarget(target);
  }
  ~SkeletonEventTargetScope() { Skeleton_SetEventTarget(m_previous); }
  SkeletonEventTargetScope(const SkeletonEventTargetScope&) = delete;
  SkeletonEventTargetScope& operator=(const SkeletonEventTargetScope&) = delete;

 private:
  SkeletonPoseHold m_hold;
  CInstance* m_previous;
};
using SkeletonEventHandler = void (*)(CInstance* target, const SkeletonKeyEvent& event);
void Skeleton_SetEventHandler(SkeletonEventHandler handler);  // null restores the default

class CSkeletonInstance {
 public:
  explicit CSkeletonInstance(const CSkeletonSprite* sprite);
  ~CSkeletonInstance();
  CSkeletonInstance(const CSkeletonInstance&) = delete;
  CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

  bool Init(const skel::SkeletonData* data);
  // The source's data, tracks, skin, slot attachments, mixes and flags, posed
  // at the source's frame.
  void CopyFrom(const CSkeletonInstance& source);

  // Brings the pose to `frame` (see the file comment); true when re-posed.
  bool Update(CInstance* instance, const CSprite* sprite, float frame, float xscale, float yscale, float angle);
  void UpdateToTime(float seconds, float xscale, float yscale, float angle);

  bool SetAnimation(const char* name, bool loop, CInstance* instance) {
    return SetAnimationOnTrack(name, 0, loop, instance);
  }
  // False on tracks other than 0, and on track 0 when the animation starts at
  // once (no mix) or was not set; true when it mixes in.
  bool SetAnimationOnTrack(const char* name, int track, bool loop, CInstance* instance);
  void ClearTrack(int track, bool withMix, float mixSeconds);
  void SetMix(const char* from, const char* to, float seconds);
  std::string GetAnimationName(int track) const;
  float GetTrackFrameCount(const CSprite* sprite, int track) const;
  float GetFrame(int track) const;
  void SetFrame(int track, float frame);
  bool IsLooping(int track) const;
  bool IsFinished(int track) const;
  float GetAnimationDuration(const char* name) const;
  int32_t GetAnimationFrames(const char* name) const;
  // Frames of every key of the named event; false (with a console warning)
  // for an unknown animation, no timelines, no event timeline or no such key.
  bool GetEventFrames(const char* animation, const char* event, std::vector<float>* frames) const;

  // Skins and slots (by name; unknown names change nothing).
  void SetSkin(const char* name);  // null: the default skin
  // A script's skin object: kept (one more reference) while shown.
  void SetCustomSkin(CSkeletonSkin* skin);
  CSkeletonSkin* CustomSkin() const { return m_customSkin; }
  std::string GetSkinName() const;
  // A null attachment empties the slot; custom only searches the attachments
  // made from sprites and skips the skins.
  void SetAttachment(const char* slot, const char* attachment, bool customOnly = false);
  bool AttachmentExists(const char* slot, const char* attachment, bool customOnly) const;
  // Region attachments made at run time from a texture rectangle; without
  // replace an existing name raises "Custom attachment with name '%s' already
  // exists". False when nothing was made.
  bool CreateCustomAttachment(const char* name, const char* pageName, int32_t textureId, int32_t pageWidth,
                              int32_t pageHeight, float u0, float v0, float u1, float v1, float width, float height,
                              float x, float y, float xscale, float yscale, float rotation, float r, float g,
                              float b, float a, bool replace);
  bool DestroyCustomAttachment(const char* name);
  std::string GetAttachment(const char* slot) const;
  void SetSlotColour(const char* slot, uint32_t colour);  // 0xBBGGRR
  void SetSlotAlpha(const char* slot, float alpha);
  uint32_t GetSlotColour(const char* slot) const;  // 0xFFFFFFFF for an unknown slot
  float GetSlotAlpha(const char* slot) const;      // 1 for an unknown slot

  // Bones through ds_maps: false when the bone or the map does not exist.
  // Setup data ("length", "x", "y", "angle", "xscale", "yscale", "parent");
  // setting changes the data every instance of the sprite shares.
  bool GetBoneData(const char* bone, int32_t map);
  bool SetBoneData(const char* bone, int32_t map);
  // Current state, world values in room space for an instance at (x, y) turned
  // by angle.
  bool GetBoneState(const char* bone, int32_t map, float x, float y, float angle);
  bool SetBoneState(const char* bone, int32_t map, float x, float y, float angle);
  // Slots whose attachment lies under a point relative to the skeleton origin,
  // topmost first.
  void FindSlotsAtPoint(float px, float py, std::vector<std::string>* out);
  // skeleton_find_slot: pose (an instance's, given an animation or skin name
  // when one is named) or, without one, a temporary of the sprite with the
  // animation (null: the first) and the skin (null: the default), posed at the
  // frame; out is cleared, then receives the slots under (px, py), topmost first.
  static void FindSlotsAtPoint(const CSkeletonSprite* sprite, CSkeletonInstance* pose, CInstance* instance,
                               const char* animation, const char* skin, float frame, float xscale, float yscale,
                               float angle, float px, float py, std::vector<std::string>* out);

  // Bounds and collision (instance position (x, y); tests turn points into
  // skeleton space by subtracting it). Each poses first; `sprite` gives the
  // frame rate (null: the game speed) and must be the one the instance's
  // frames count in, or the animation would run at another speed here.
  void RefreshBounds();
  bool GetBoundingBox(float out[4], float frame, float x, float y, float xscale, float yscale, float angle,
                      const CSprite* sprite = nullptr);
  bool GetMinMax(float* minX, float* minY, float* maxX, float* maxY);
  int32_t GetNumBounds();
  bool GetBounds(int32_t index, std::string* name, std::vector<float>* vertices);
  bool CollidePoint(float frame, float x, float y, float xscale, float yscale, float angle, float px, float py,
                    const CSprite* sprite = nullptr);
  bool CollideLine(float frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                   float x2, float y2, const CSprite* sprite = nullptr);
  bool CollideRectangle(float frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                        float x2, float y2, const CSprite* sprite = nullptr);
  bool CollideEllipse(float frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                      float x2, float y2, const CSprite* sprite = nullptr);
  // Against a framed sprite placed at (spriteX, spriteY) with its scales and
  // angle, whose room box is spriteBox: a mask pixel that lies in a polygon.
  bool CollideSprite(float frame, float x, float y, float xscale, float yscale, float angle, const CSprite* sprite,
                     int32_t spriteFrame, const float spriteBox[4], float spriteX, float spriteY, float spriteXscale,
                     float spriteYscale, float spriteAngle);
  bool CollideSkeleton(CSkeletonInstance* other, float frame, float x, float y, float xscale, float yscale,
                       float angle, float otherFrame, float otherX, float otherY, float otherXscale,
                       float otherYscale, float otherAngle);

  skel::Skeleton* GetSkeleton() { return m_skeleton.get(); }
  const skel::Skeleton* GetSkeleton() const { return m_skeleton.get(); }
  skel::AnimationState* GetState() { return m_state.get(); }
  const skel::SkeletonBounds& RotatedBounds() const { return m_rotated; }
  const skel::SkeletonData* Data() const { return m_data; }
  void SetDirty() { m_dirty = true; }

  const CSkeletonSprite* Source() const { return m_source; }
  // The sprite an instance's pose was made for (null for other poses): its
  // frames are what the instance's image_index counts.
  const CSprite* ownerSprite = nullptr;
  uint64_t SourceSerial() const { return m_sourceSerial; }

  bool drawCollision = false;

 private:
  float Fps(const CSprite* sprite) const;
  float TrackFrames(const CSprite* sprite, int track) const;
  void PoseBounds();

  struct CustomAttachment;
  std::vector<std::unique_ptr<CustomAttachment>> m_custom;
  const CSkeletonSprite* m_source = nullptr;  // the sprite skeleton it was made from
  uint64_t m_sourceSerial = 0;
  float m_lastFrame = 0;
  int32_t m_direction = 0;
  float m_lastEventFrame = 0;
  bool m_dirty = false;
  float m_angle = 0;
  const skel::SkeletonData* m_data = nullptr;
  std::unique_ptr<skel::Skeleton> m_skeleton;
  std::unique_ptr<skel::AnimationStateData> m_stateData;
  std::unique_ptr<skel::AnimationState> m_state;
  const skel::Animation* m_current = nullptr;  // last set on track 0
  CSkeletonSkin* m_customSkin = nullptr;       // counted reference
  void ReleaseCustomSkin();
  skel::SkeletonBounds m_unrotated, m_rotated;
};

// A custom attachment cut from a sprite frame (frame modulo the frame count),
// offset by (x, y) less the frame's crop offsets; "ERROR: Sprite '%s' is not
// valid for use as an attachment\n" for a sprite without pages. False when
// nothing was made.
bool Skeleton_CreateSpriteAttachment(CSkeletonInstance* skeleton, const char* name, const CSprite* sprite,
                                     int32_t frame, uint32_t colour, bool replace, float x, float y, float xscale,
                                     float yscale, float rotation, float alpha);

// Turns every polygon about (cx, cy) and remakes the box from the turned
// vertices (a bounds without polygons keeps its box).
void SkeletonBounds_Rotate(skel::SkeletonBounds* bounds, float degrees, float cx, float cy);
