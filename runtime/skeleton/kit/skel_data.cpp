/*
 * Derives drawing values for attachments and provides the lookups on the shared skeleton data. An
 * attachment's corners come from its placement and its atlas region, and its texture coordinates
 * from that region's page coordinates, so the region must be set and have its own coordinates
 * before either update runs. The lookups scan in stored order and return the first match, with -1
 * or null for a missing name; returned pointers stay owned by the data.
 */
#include "runtime/skeleton/kit/skel_data.h"

#include <cmath>

#include "runtime/skeleton/kit/skel_atlas.h"

namespace skel {

namespace {
constexpr float kDegRad = 3.14159265358979323846f / 180.0f;
}

void Attachment::UpdateRegionOffsets() {
  // Whitespace the packer cut away keeps its room: the picture sits where its
  // offset says inside the original size.
  float left = -width / 2, bottom = -height / 2, w = width, h = height;
  if (region != nullptr && region->originalWidth > 0 && region->originalHeight > 0) {
    // Attachment units per original pixel. Example: width 32, original width 16, offset 4 and
    // region width 8 give sx = 2, so left moves from -16 to -8 and w becomes 16.
    const float sx = width / static_cast<float>(region->originalWidth);
    const float sy = height / static_cast<float>(region->originalHeight);
    left += static_cast<float>(region->offsetX) * sx;
    bottom += static_cast<float>(region->offsetY) * sy;
    w = static_cast<float>(region->width) * sx;
    h = static_cast<float>(region->height) * sy;
  }
  const float lx = left * scaleX, ly = bottom * scaleY;
  const float lx2 = (left + w) * scaleX, ly2 = (bottom + h) * scaleY;
  const float c = std::cos(rotation * kDegRad), s = std::sin(rotation * kDegRad);
  // Corners: bottom left, upper left, upper right, bottom right.
  const float cx[4] = {lx, lx, lx2, lx2};
  const float cy[4] = {ly, ly2, ly2, ly};
  for (int i = 0; i < 4; ++i) {
    // The order is scale, then rotate, then move: the corners were scaled above, and x and y are
    // added last so that they are not turned.
    offsets[i * 2] = c * cx[i] - s * cy[i] + x;
    offsets[i * 2 + 1] = s * cx[i] + c * cy[i] + y;
  }
}

void Attachment::UpdateUVs() {
  // Without a region the earlier coordinates stay as they are.
  if (region == nullptr) return;
  const AtlasRegion& r = *region;
  const bool turned = r.degrees == 90;
  if (kind == AttachmentKind::kRegion) {
    // Same corner order as the offsets; image v grows downwards.
    const float plain[8] = {r.u, r.v2, r.u, r.v, r.u2, r.v, r.u2, r.v2};
    // A turned picture has its bottom left corner at (u, v) on the page, so each corner takes its
    // coordinates from one step further round the rectangle.
    const float rotated[8] = {r.u, r.v, r.u2, r.v, r.u2, r.v2, r.u, r.v2};
    for (int i = 0; i < 8; ++i) uvs[i] = turned ? rotated[i] : plain[i];
    return;
  }
  if (kind != AttachmentKind::kMesh) return;
  meshUVs.resize(regionUVs.size());
  const float du = r.u2 - r.u, dv = r.v2 - r.v;
  for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
    const float s = regionUVs[i], t = regionUVs[i + 1];
    // For a turned region the two axes trade places. The bottom left, s = 0 and t = 1, lands on
    // (r.u, r.v), which agrees with the rotated corners used for region attachments.
    meshUVs[i] = turned ? r.u + (1 - t) * du : r.u + s * du;
    meshUVs[i + 1] = turned ? r.v + s * dv : r.v + t * dv;
  }
}

// The pointer is borrowed from the skin, so replacing the entry may free what it points to.
Attachment* Skin::Find(int slot, const std::string& attachmentName) const {
  auto it = entries.find({slot, attachmentName});
  return it == entries.end() ? nullptr : it->second.get();
}

void Skin::Set(int slot, const std::string& attachmentName, std::shared_ptr<Attachment> attachment) {
  entries[{slot, attachmentName}] = std::move(attachment);
}

void Skin::AddSkin(const Skin& other) {
  // Copies the shared pointers, not the attachments, so a change to one shows in both skins.
  for (const auto& [key, attachment] : other.entries) entries[key] = attachment;
}

// Number of floats per key in values. Color has 4, so component 2 of key 3 is at 3 * 4 + 2 = 14.
// Kinds that keep their keys in names, orders or events give 0.
int Timeline_Stride(TimelineKind kind) {
  switch (kind) {
    case TimelineKind::kRotate: return 1;
    case TimelineKind::kTranslate:
    case TimelineKind::kScale:
    case TimelineKind::kShear: return 2;
    case TimelineKind::kColor: return 4;
    default: return 0;
  }
}

const Timeline* Animation::EventTimeline() const {
  for (const Timeline& t : timelines) {
    if (t.kind == TimelineKind::kEvent) return &t;
  }
  return nullptr;
}

int SkeletonData::FindBone(const std::string& boneName) const {
  for (const BoneData& b : bones) {
    // Returns the index stored in the bone, not the loop position, so the two must agree wherever
    // callers use it to index bones.
    if (b.name == boneName) return b.index;
  }
  return -1;
}

int SkeletonData::FindSlot(const std::string& slotName) const {
  for (const SlotData& s : slots) {
    if (s.name == slotName) return s.index;
  }
  return -1;
}

// The skin is handed out mutable even from const data; an edit reaches everyone who shares it.
Skin* SkeletonData::FindSkin(const std::string& skinName) const {
  for (const auto& s : skins) {
    if (s->name == skinName) return s.get();
  }
  return nullptr;
}

const Animation* SkeletonData::FindAnimation(const std::string& animationName) const {
  for (const Animation& a : animations) {
    if (a.name == animationName) return &a;
  }
  return nullptr;
}

// EventData stores no index of its own, so the position in events is the result, the same
// numbering Event::data uses.
int SkeletonData::FindEvent(const std::string& eventName) const {
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].name == eventName) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace skel
