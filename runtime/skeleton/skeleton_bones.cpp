// Bones of skeleton instances read and written through ds_maps, and the slots
// under a point.
#include <cmath>
#include <memory>

#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_tables.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/value/arguments.h"
#include "runtime/value/string_helpers.h"

namespace {

constexpr float kPi = 3.1415927410125732f;

// A missing key leaves *out as it was, so callers preload it with the value to keep and can ignore
// the result.
bool ReadNumber(CDS_Map* map, const char* key, float* out) {
  RValue k;
  RValue_SetString(&k, key);
  const DsMapNode* node = map->Find(&k);
  // The key serves only the lookup, so it is freed here, ahead of both returns.
  RValue_Free(&k);
  if (node == nullptr) return false;
  *out = static_cast<float>(RValue_ToReal(&node->value));
  return true;
}

void Put(CDS_Map* map, const char* key, double value) { map->AddKeyValue(key, nullptr, value); }

// The point O -> Q -> P turns: negative for P left of the edge in screen space.
float Side(float ox, float oy, float qx, float qy, float px, float py) {
  // With O (0,0) and Q (10,0), P (5,5) gives 0*5 - 10*5 = -50 and P (5,-5) gives 50. A point on
  // the line gives 0, which the strict tests below count as outside.
  return (qy - oy) * (px - ox) - (qx - ox) * (py - oy);
}

// fn(bone index, map) under the data-structure lock; false (fn not run) when
// the skeleton has no such bone or the map does not exist.
template <typename Fn>
bool WithBoneMap(const skel::Skeleton* skeleton, const char* bone, int32_t mapIndex, Fn fn) {
  // A null skeleton or name becomes -1, the same as a bone that is not found.
  const int b = skeleton != nullptr && bone != nullptr ? skeleton->FindBone(bone) : -1;
  // Taken before the map is looked up and held until fn returns, so the pointer is used under the
  // lock that found it.
  DsLock lock;
  CDS_Map* map = g_DsMaps.Get(mapIndex);
  if (b < 0 || map == nullptr) return false;
  fn(static_cast<size_t>(b), map);
  return true;
}

}  // namespace

bool CSkeletonInstance::GetBoneData(const char* bone, int32_t mapIndex) {
  return WithBoneMap(m_skeleton.get(), bone, mapIndex, [&](size_t b, CDS_Map* map) {
    const skel::BoneData& d = m_data->bones[b];
    map->Clear();
    Put(map, "length", d.length);
    Put(map, "x", d.x);
    Put(map, "y", d.y);
    Put(map, "angle", d.rotation);
    Put(map, "xscale", d.scaleX);
    Put(map, "yscale", d.scaleY);
    // A root bone gets an empty parent name here, while GetBoneState leaves the key out.
    map->AddKeyValue("parent", d.parent >= 0 ? m_data->bones[static_cast<size_t>(d.parent)].name.c_str() : "", 0);
  });
}

// Keys missing from the map leave their fields alone. "parent" is not read, so the hierarchy
// cannot be changed this way.
bool CSkeletonInstance::SetBoneData(const char* bone, int32_t mapIndex) {
  return WithBoneMap(m_skeleton.get(), bone, mapIndex, [&](size_t b, CDS_Map* map) {
    // The setup data belongs to the sprite: every instance of it sees the change.
    auto& d = const_cast<skel::BoneData&>(m_data->bones[b]);
    ReadNumber(map, "length", &d.length);
    ReadNumber(map, "x", &d.x);
    ReadNumber(map, "y", &d.y);
    ReadNumber(map, "angle", &d.rotation);
    ReadNumber(map, "xscale", &d.scaleX);
    ReadNumber(map, "yscale", &d.scaleY);
  });
}

// Reports the bone as last posed; nothing here updates the skeleton first. The plain keys hold
// local values, the world position and angles have the instance's placement applied.
bool CSkeletonInstance::GetBoneState(const char* bone, int32_t mapIndex, float x, float y, float angle) {
  return WithBoneMap(m_skeleton.get(), bone, mapIndex, [&](size_t b, CDS_Map* map) {
    const skel::Bone& s = m_skeleton->bones[b];
    // The angle is negated because y points down: at 90, c is 0 and sn is -1, so a bone at world
    // (10,0) comes out at (x, y - 10), above the position.
    const float theta = angle * kPi / -180.0f, c = std::cos(theta), sn = std::sin(theta);
    map->Clear();
    Put(map, "x", s.x);
    Put(map, "y", s.y);
    Put(map, "angle", s.rotation);
    Put(map, "xscale", s.scaleX);
    Put(map, "yscale", s.scaleY);
    Put(map, "worldX", c * s.worldX - sn * s.worldY + x);
    Put(map, "worldY", c * s.worldY + sn * s.worldX + y);
    Put(map, "worldAngleX", s.WorldRotationX() - angle);
    Put(map, "worldAngleY", s.WorldRotationY() - angle);
    Put(map, "worldScaleX", s.WorldScaleX());
    Put(map, "worldScaleY", s.WorldScaleY());
    Put(map, "appliedAngle", s.appliedRotation);
    if (s.parent >= 0) map->AddKeyValue("parent", m_data->bones[static_cast<size_t>(s.parent)].name.c_str(), 0);
  });
}

bool CSkeletonInstance::SetBoneState(const char* bone, int32_t mapIndex, float x, float y, float angle) {
  return WithBoneMap(m_skeleton.get(), bone, mapIndex, [&](size_t b, CDS_Map* map) {
    skel::Bone& s = m_skeleton->bones[b];
    ReadNumber(map, "angle", &s.rotation);
    ReadNumber(map, "xscale", &s.scaleX);
    ReadNumber(map, "yscale", &s.scaleY);
    const float theta = angle * kPi / -180.0f, c = std::cos(theta), sn = std::sin(theta);
    // Preloaded with the present room position, so a map without world keys turns back into the
    // same point and counts as not moved.
    float wx = c * s.worldX - sn * s.worldY + x, wy = c * s.worldY + sn * s.worldX + y;
    ReadNumber(map, "worldX", &wx);
    ReadNumber(map, "worldY", &wy);
    // Back into skeleton space: take the position off, turn by +angle.
    const float back = angle * kPi / 180.0f, cb = std::cos(back), sb = std::sin(back);
    const float dx = wx - x, dy = wy - y;
    const float sx = cb * dx - sb * dy, sy = cb * dy + sb * dx;
    // The tolerance absorbs rounding from the trip to room space and back. Within it the local "x"
    // and "y" keys apply; beyond it the world position wins and they are ignored. At angle 0 and x
    // 100, a bone at world 20 reads 120; a map holding 150 gives sx 50, which is a move.
    if (std::fabs(sx - s.worldX) < 0.01f && std::fabs(sy - s.worldY) < 0.01f) {
      ReadNumber(map, "x", &s.x);
      ReadNumber(map, "y", &s.y);
    } else {
      // A bone's x and y are relative to its parent, so the parent's transform converts the point.
      // Only local values are written: worldX and worldY keep the earlier pose.
      const skel::Bone& through = s.parent >= 0 ? m_skeleton->bones[static_cast<size_t>(s.parent)] : s;
      through.WorldToLocal(sx, sy, &s.x, &s.y);
    }
  });
}

// Appends to out without clearing it. The point is compared with the world vertices directly; no
// instance position or angle enters here.
void CSkeletonInstance::FindSlotsAtPoint(float px, float py, std::vector<std::string>* out) {
  if (m_skeleton == nullptr) return;
  std::vector<float> world;
  std::vector<std::string> kept;
  for (int i : m_skeleton->drawOrder) {
    const skel::Slot& slot = m_skeleton->slots[static_cast<size_t>(i)];
    const skel::Attachment* a = slot.attachment;
    if (a == nullptr) continue;
    bool inside = false;
    if (a->kind == skel::AttachmentKind::kMesh || a->kind == skel::AttachmentKind::kBoundingBox) {
      world.assign(static_cast<size_t>(a->worldVerticesLength), 0);
      skel::Attachment_ComputeWorldVertices(*m_skeleton, slot, *a, world.data());
    } else if (a->kind == skel::AttachmentKind::kRegion) {
      world.assign(8, 0);
      skel::Attachment_ComputeRegionCorners(m_skeleton->bones[static_cast<size_t>(slot.bone)], *a, world.data());
    } else {
      continue;
    }
    const auto edge = [&](size_t o, size_t q) { return Side(world[o * 2], world[o * 2 + 1], world[q * 2], world[q * 2 + 1], px, py); };
    if (a->kind == skel::AttachmentKind::kMesh) {
      // Stops at the first triangle that holds the point; the t + 2 bound skips an incomplete last
      // triple.
      for (size_t t = 0; t + 2 < a->triangles.size() && !inside; t += 3) {
        const size_t p0 = a->triangles[t], p1 = a->triangles[t + 1], p2 = a->triangles[t + 2];
        inside = edge(p0, p1) < 0 && edge(p1, p2) < 0 && edge(p2, p0) < 0;
      }
    } else if (a->kind == skel::AttachmentKind::kBoundingBox) {
      const size_t n = world.size() / 2;
      // Without this an empty outline would count as a hit, having no edge to fail.
      inside = n >= 2;
      // Outlines are tested for the opposite sign to meshes and regions; k + 1 wraps to close the
      // polygon.
      for (size_t k = 0; k < n && inside; ++k) inside = edge(k, (k + 1) % n) > 0;
    } else {
      inside = edge(0, 1) < 0 && edge(1, 2) < 0 && edge(2, 3) < 0 && edge(3, 0) < 0;
    }
    if (inside) kept.push_back(slot.data->name);
  }
  // Reversed, so the slot drawn last, which lies on top, comes first: drawn body then arm, the
  // result is arm, body.
  out->insert(out->end(), kept.rbegin(), kept.rend());
}

void CSkeletonInstance::FindSlotsAtPoint(const CSkeletonSprite* sprite, CSkeletonInstance* pose, CInstance* instance,
                                         const char* animation, const char* skin, float frame, float xscale,
                                         float yscale, float angle, float px, float py,
                                         std::vector<std::string>* out) {
  out->clear();
  std::unique_ptr<CSkeletonInstance> temporary;
  if (pose != nullptr) {
    // A pose passed in keeps the new animation and skin after the call; null leaves the present
    // one.
    if (animation != nullptr) pose->SetAnimation(animation, true, instance);
    if (skin != nullptr) pose->SetSkin(skin);
  } else if (sprite != nullptr) {
    temporary = std::make_unique<CSkeletonInstance>(sprite);
    pose = temporary.get();
    if (pose->GetSkeleton() != nullptr) {
      pose->SetAnimation(animation, true, nullptr);
      pose->SetSkin(skin);
    }
  }
  if (pose == nullptr || pose->GetSkeleton() == nullptr) return;
  // Poses the bones that the vertex computation in the other overload reads.
  pose->Update(instance, nullptr, frame, xscale, yscale, angle);
  pose->FindSlotsAtPoint(px, py, out);
}
