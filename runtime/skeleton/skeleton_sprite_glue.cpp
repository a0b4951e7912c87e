// What sprites and instances reach of skeletons (declared with the sprite, as
// sprites sit below this area): making, drawing and freeing skeleton sprites
// and the poses instances keep.
#include <cmath>
#include <vector>

#include "runtime/skeleton/kit/skel_skeleton.h"
#include "runtime/skeleton/skeleton_draw.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"

CSkeletonSprite* SkeletonSprite_FromEmbedded(const CSprite* sprite, const uint8_t* data, size_t size,
                                             int32_t jsonLength, int32_t atlasLength, int32_t pageCount) {
  auto* skeleton = new CSkeletonSprite();
  // A failed load can leave an atlas behind; deleting the object frees it with its page textures.
  // Callers get either a complete skeleton or null.
  if (!skeleton->LoadEmbedded(data, size, jsonLength, atlasLength, pageCount, sprite) || !skeleton->IsValid()) {
    delete skeleton;
    return nullptr;
  }
  return skeleton;
}

CSkeletonSprite* SkeletonSprite_FromFile(const char* path) {
  auto* skeleton = new CSkeletonSprite();
  // A null path or one without a file name already fails inside LoadFromFile, so it needs no check
  // here.
  if (!skeleton->LoadFromFile(path) || !skeleton->IsValid()) {
    delete skeleton;
    return nullptr;
  }
  return skeleton;
}

void SkeletonSprite_Free(CSkeletonSprite* skeleton) { delete skeleton; }

const char* SkeletonSprite_LastError() { return Skeleton_LastError(); }
void SkeletonSprite_SetLastError(const char* text) { Skeleton_SetLastError(text); }

namespace {

// Widens the box by the attachments the pose shows; true when a region or a
// mesh of at least one point was seen. Each step ends on a whole number.
bool WidenByAttachments(const skel::Skeleton& skeleton, float box[4]) {
  bool found = false;
  std::vector<float> world;
  auto widen = [&](float x, float y) {
    // The edges are cut toward zero after each point: x = 10.6 gives 10 on both sides and x = -3.7
    // gives -3. fmin and fmax pass over a NaN coordinate, which leaves the box as it was.
    box[0] = std::trunc(std::fmin(box[0], x));
    box[1] = std::trunc(std::fmin(box[1], y));
    box[2] = std::trunc(std::fmax(box[2], x));
    box[3] = std::trunc(std::fmax(box[3], y));
  };
  for (const skel::Slot& slot : skeleton.slots) {
    const skel::Attachment* a = slot.attachment;
    if (a == nullptr) continue;
    if (a->kind == skel::AttachmentKind::kRegion) {
      float corners[8];
      skel::Attachment_ComputeRegionCorners(skeleton.bones[size_t(slot.bone)], *a, corners);
      // The eight floats are four corners as x, y pairs.
      for (int i = 0; i < 8; i += 2) widen(corners[i], corners[i + 1]);
      found = true;
    } else if (a->kind == skel::AttachmentKind::kMesh && a->worldVerticesLength >= 2) {
      // The length counts floats, not points, so 2 is one point. The buffer is reused from slot to
      // slot and resized to each mesh.
      world.resize(size_t(a->worldVerticesLength));
      skel::Attachment_ComputeWorldVertices(skeleton, slot, *a, world.data());
      // An odd float at the end has no partner and is left out.
      for (size_t i = 0; i + 1 < world.size(); i += 2) widen(world[i], world[i + 1]);
      found = true;
    }
  }
  return found;
}

}  // namespace

bool SkeletonSprite_GetInfo(const CSkeletonSprite* skeleton, SkeletonSpriteInfo* out) {
  if (skeleton == nullptr || skeleton->Data() == nullptr) return false;
  const skel::SkeletonData& data = *skeleton->Data();
  // Everything is appended to *out, so the caller should pass an empty one. There is one entry per
  // page, and a page without texture contributes -1, which keeps the positions equal to the page
  // numbers.
  for (int32_t n = 0; n < skeleton->GetAtlasPageCount(); ++n) out->atlasTextures.push_back(skeleton->GetAtlasPageTexture(n));
  out->premultiplied = skeleton->GetPremultiplied();
  skeleton->ListAnimationNames(&out->animations);
  skeleton->ListSkinNames(&out->skins);
  for (const skel::BoneData& b : data.bones) {
    SkeletonSpriteInfo::Bone& bone = out->bones.emplace_back();
    bone.name = b.name;
    // A parent index that is negative or past the last bone counts as no parent, and the parent's
    // name then stays unset.
    bone.hasParent = b.parent >= 0 && size_t(b.parent) < data.bones.size();
    if (bone.hasParent) bone.parent = data.bones[size_t(b.parent)].name;
    bone.index = b.index;
    bone.length = b.length;
    bone.x = b.x, bone.y = b.y, bone.rotation = b.rotation;
    bone.scaleX = b.scaleX, bone.scaleY = b.scaleY, bone.shearX = b.shearX, bone.shearY = b.shearY;
    bone.transformMode = int32_t(b.inherit);
  }
  for (const skel::SlotData& sd : data.slots) {
    SkeletonSpriteInfo::Slot& slot = out->slots.emplace_back();
    slot.name = sd.name;
    slot.index = sd.index;
    // The bone's index is checked before use, and a slot whose bone does not exist gets the text
    // "(none)".
    slot.bone = sd.bone >= 0 && size_t(sd.bone) < data.bones.size() ? data.bones[size_t(sd.bone)].name : "(none)";
    slot.attachment = sd.attachmentName;
    slot.colour[0] = sd.color.r, slot.colour[1] = sd.color.g, slot.colour[2] = sd.color.b, slot.colour[3] = sd.color.a;
    slot.blendMode = int32_t(sd.blend);
    slot.hasDark = sd.hasDark;
    slot.dark[0] = sd.dark.r, slot.dark[1] = sd.dark.g, slot.dark[2] = sd.dark.b, slot.dark[3] = sd.dark.a;
    // Looked up by slot name over all skins, so it can list more than the one setup attachment
    // above.
    slot.attachments = skeleton->GetSlotAttachmentNames(sd.name);
  }
  return true;
}

bool SkeletonSprite_GetBounds(const CSkeletonSprite* skeleton, float out[4]) {
  if (skeleton == nullptr || skeleton->Data() == nullptr) return false;
  skel::Kit_SetYDown(true);
  // A temporary pose is measured, so no instance's pose is touched. The world transforms must be
  // computed before the corners are read.
  skel::Skeleton pose(skeleton->Data());
  pose.SetToSetupPose();
  pose.UpdateWorldTransform();
  // The box starts inside out, so the first point sets all four edges.
  float box[4] = {2147483648.0f, 2147483648.0f, -2147483648.0f, -2147483648.0f};
  bool found = WidenByAttachments(pose, box);
  // Only when the setup pose shows nothing measurable are the skins tried, in data order, up to
  // the first that does. A failed try never widened the box, so it needs no reset in between.
  for (size_t i = 0; !found && i < skeleton->Data()->skins.size(); ++i) {
    pose.SetSkin(skeleton->Data()->skins[i]);
    // Comes after SetSkin, so that the slots' setup attachments are looked up in the skin just
    // set.
    pose.SetSlotsToSetupPose();
    pose.UpdateWorldTransform();
    found = WidenByAttachments(pose, box);
  }
  if (!found) return false;
  // Written only on success; on false the caller's array is unchanged.
  for (int i = 0; i < 4; ++i) out[i] = box[i];
  return true;
}

// Unlike the queries above, this and the next function need a non-null skeleton.
int32_t SkeletonSprite_AtlasPageCount(const CSkeletonSprite* skeleton) { return skeleton->GetAtlasPageCount(); }
int32_t SkeletonSprite_AtlasPageTexture(const CSkeletonSprite* skeleton, int32_t page) {
  return skeleton->GetAtlasPageTexture(page);
}

void SkeletonSprite_DrawFrame(const CSprite* sprite, CInstance* owner, uint32_t colour, float frame, float x, float y,
                              float xscale, float yscale, float angle, float alpha) {
  if (sprite == nullptr || sprite->skeleton == nullptr) return;
  CSkeletonInstance* own = nullptr;
  // The owner's pose is used only if the owner currently has this very sprite. When it draws some
  // other skeleton sprite, own stays null and the event target in force is simply set again.
  if (owner != nullptr && owner->i_spriteindex == sprite->index) own = owner->GetSkeletonInstance();
  // The owner receives the key events of its own pose.
  const SkeletonEventTargetScope target(own != nullptr ? owner : Skeleton_GetEventTarget());
  SkeletonDraw_Frame(sprite->skeleton, owner, own, colour, sprite, frame, x, y, xscale, yscale, angle, alpha);
}

CSkeletonInstance* SkeletonSprite_NewInstance(const CSprite* sprite) {
  if (sprite == nullptr || sprite->skeleton == nullptr) return nullptr;
  auto* skeleton = new CSkeletonInstance(sprite->skeleton);
  // The constructor reports failure by leaving no kit skeleton; such an object is not handed out.
  if (skeleton->GetSkeleton() == nullptr) {
    delete skeleton;
    return nullptr;
  }
  // The collision and bounding box calls below pose the skeleton with this sprite, so it has to be
  // set before they are used.
  skeleton->ownerSprite = sprite;
  return skeleton;
}

// Goes through SkeletonPose_Free, since the pose may be in the middle of an update: under a hold
// the delete waits until the outermost hold ends. The caller must drop its pointer either way.
void SkeletonInstance_Delete(CSkeletonInstance* skeleton) { SkeletonPose_Free(skeleton); }

CSkeletonInstance* SkeletonInstance_Clone(const CSkeletonInstance* source) {
  if (source == nullptr || source->GetSkeleton() == nullptr) return nullptr;
  // Built on the same shared skeleton sprite as the source, then given the source's state. The
  // owner sprite is assigned separately, which keeps the copy posed at the same rate.
  auto* copy = new CSkeletonInstance(source->Source());
  copy->CopyFrom(*source);
  copy->ownerSprite = source->ownerSprite;
  return copy;
}

// The address alone is not enough: a freed skeleton sprite's address may be given to a new one,
// and then only the serials differ, say 7 against 8. The pose's own source pointer is compared but
// not followed, as it may be stale.
bool SkeletonInstance_IsFor(const CSkeletonInstance* skeleton, const CSprite* sprite) {
  return skeleton != nullptr && sprite != nullptr && sprite->skeleton != nullptr &&
         skeleton->Source() == sprite->skeleton && skeleton->SourceSerial() == sprite->skeleton->Serial();
}

bool SkeletonInstance_BoundingBox(CSkeletonInstance* skeleton, CInstance* eventTarget, float out[4], float frame,
                                  float x, float y, float xscale, float yscale, float angle) {
  if (skeleton == nullptr) return false;
  // A key's animation event may raise: the earlier target comes back either way.
  const SkeletonEventTargetScope target(eventTarget);
  // The box is computed with the pose's own sprite, not with one chosen by the caller.
  return skeleton->GetBoundingBox(out, frame, x, y, xscale, yscale, angle, skeleton->ownerSprite);
}

float SkeletonInstance_FrameCount(const CSkeletonInstance* skeleton, const CSprite* sprite) {
  // Track 0 is the one counted, the same track SkeletonInstance_ScaleTime moves; a null pose has 0
  // frames.
  return skeleton != nullptr ? skeleton->GetTrackFrameCount(sprite, 0) : 0;
}

void SkeletonInstance_ScaleTime(CSkeletonInstance* skeleton, float ratio) {
  // Multiplies the position on track 0: frame 10 with a ratio of 0.5 becomes frame 5.
  if (skeleton != nullptr) skeleton->SetFrame(0, skeleton->GetFrame(0) * ratio);
}

bool SkeletonInstance_Collide(CSkeletonInstance* skeleton, SkeletonShape shape, float frame, float x, float y,
                              float xscale, float yscale, float angle, float x1, float y1, float x2, float y2) {
  if (skeleton == nullptr) return false;
  // Posed at the rate the instance's frames count in (its sprite's).
  const CSprite* sprite = skeleton->ownerSprite;
  switch (shape) {
    // A point uses only x1 and y1; the other shapes also take x2 and y2.
    case SkeletonShape::kPoint: return skeleton->CollidePoint(frame, x, y, xscale, yscale, angle, x1, y1, sprite);
    case SkeletonShape::kLine:
      return skeleton->CollideLine(frame, x, y, xscale, yscale, angle, x1, y1, x2, y2, sprite);
    case SkeletonShape::kRectangle:
      return skeleton->CollideRectangle(frame, x, y, xscale, yscale, angle, x1, y1, x2, y2, sprite);
    case SkeletonShape::kEllipse:
      return skeleton->CollideEllipse(frame, x, y, xscale, yscale, angle, x1, y1, x2, y2, sprite);
  }
  // Reached only for a value that is none of the four shapes.
  return false;
}

bool SkeletonInstance_CollideSkeleton(CSkeletonInstance* skeleton, const float place[6], CSkeletonInstance* other,
                                      const float otherPlace[6]) {
  // place: frame, x, y, xscale, yscale, angle. Each is first posed at its own
  // sprite's rate; the test's own update then finds nothing changed.
  if (skeleton == nullptr || other == nullptr || skeleton == other) return false;
  // Both poses are brought up to date before the test, because CollideSkeleton takes no sprite
  // from which to get a rate. The position, place[1] and place[2], is not part of the update and
  // goes to the test alone.
  skeleton->Update(nullptr, skeleton->ownerSprite, place[0], place[3], place[4], place[5]);
  other->Update(nullptr, other->ownerSprite, otherPlace[0], otherPlace[3], otherPlace[4], otherPlace[5]);
  return skeleton->CollideSkeleton(other, place[0], place[1], place[2], place[3], place[4], place[5], otherPlace[0],
                                   otherPlace[1], otherPlace[2], otherPlace[3], otherPlace[4], otherPlace[5]);
}

bool SkeletonInstance_CollideSprite(CSkeletonInstance* skeleton, const float place[6], const CSprite* sprite,
                                    int32_t spriteFrame, const float spritePlace[5], const float spriteBox[4]) {
  if (skeleton == nullptr) return false;
  // Posed with its own sprite first, since the sprite passed to the test below is the other party.
  skeleton->Update(nullptr, skeleton->ownerSprite, place[0], place[3], place[4], place[5]);
  // The array spritePlace holds five values and no frame, which comes separately as spriteFrame,
  // so its indices are one lower than those of place. The box goes in ahead of them.
  return skeleton->CollideSprite(place[0], place[1], place[2], place[3], place[4], place[5], sprite, spriteFrame,
                                 spriteBox, spritePlace[0], spritePlace[1], spritePlace[2], spritePlace[3],
                                 spritePlace[4]);
}
