// A posed skeleton: per bone its local values and world transform, per slot its
// colour and attachment, the draw order and the skin. Many skeletons share one
// SkeletonData.
//
// World transforms: a bone's local matrix has its x axis at rotation + shearX
// scaled by scaleX and its y axis at rotation + 90 + shearY scaled by scaleY.
// The root takes the skeleton's scales S = diag(scaleX, scaleY) (scaleY turned
// over in Y-down mode) and position; a child of parent matrix P takes, by its
// inherit mode:
//   normal                  P L
//   onlyTranslation         S L
//   noRotationOrReflection  S diag(px, py) L   (px, py: the parent's scales, of S^-1 P)
//   noScale                 S R(parent angle) diag(1, reflection of P) L
//   noScaleOrReflection     S R(parent angle) L
// and its position from P always.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/skeleton/kit/skel_data.h"

namespace skel {

// Y-down: data authored with y up shows upright on a screen whose y grows
// downwards. Process-wide, as callers set it before each pose or draw.
void Kit_SetYDown(bool yDown);
bool Kit_YDown();

struct Bone {
  const BoneData* data = nullptr;
  int parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  float appliedRotation = 0;
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

  void SetToSetupPose();
  float WorldRotationX() const;  // degrees
  float WorldRotationY() const;
  float WorldScaleX() const;
  float WorldScaleY() const;
  // A world point in this bone's space (0, 0 when the bone is degenerate).
  void WorldToLocal(float wx, float wy, float* lx, float* ly) const;
  void LocalToWorld(float lx, float ly, float* wx, float* wy) const;
};

struct Slot {
  const SlotData* data = nullptr;
  int bone = 0;
  Color color;
  Color dark{0, 0, 0, 1};
  bool hasDark = false;
  Attachment* attachment = nullptr;
};

class Skeleton {
 public:
  explicit Skeleton(const SkeletonData* data);

  void UpdateWorldTransform();
  void SetToSetupPose();
  void SetBonesToSetupPose();
  void SetSlotsToSetupPose();

  int FindBone(const std::string& name) const;  // -1 when missing
  int FindSlot(const std::string& name) const;
  Bone* RootBone() { return &bones[0]; }

  // Skins: null for none. From no skin, slots take the new skin's setup
  // attachments; from another skin, slots showing one of its attachments take
  // the new skin's attachment of the same name when it has one.
  void SetSkin(std::shared_ptr<Skin> skin);
  bool SetSkinByName(const std::string& name);  // false when the data has no such skin
  const Skin* GetSkin() const { return m_skin.get(); }
  const std::shared_ptr<Skin>& SharedSkin() const { return m_skin; }

  // The current skin's attachment, else the default skin's; null when neither.
  Attachment* GetAttachment(int slot, const std::string& name) const;
  // False for an unknown slot or attachment; an empty name empties the slot.
  bool SetAttachment(const std::string& slotName, const std::string& attachmentName);

  const SkeletonData* data;
  std::vector<Bone> bones;
  std::vector<Slot> slots;
  std::vector<int> drawOrder;  // slot indices, back to front
  Color color;
  float x = 0, y = 0, scaleX = 1, scaleY = 1;

 private:
  std::shared_ptr<Skin> m_skin;
};

// World vertices of a bounding box, mesh or clipping attachment on a slot, two
// floats per vertex (out holds worldVerticesLength floats).
void Attachment_ComputeWorldVertices(const Skeleton& skeleton, const Slot& slot, const Attachment& attachment,
                                     float* out);
// The four world corners of a region attachment on a bone (8 floats).
void Attachment_ComputeRegionCorners(const Bone& bone, const Attachment& attachment, float* out);

}  // namespace skel
