/*
 * Poses a skeleton over shared data and turns that pose into world-space geometry. The constructor
 * pairs bones and slots with their data records by index and fills in the setup pose; callers or
 * animations then change the local values, and UpdateWorldTransform derives every bone's matrix
 * and position from them. The vertex functions read only those results, so after a local change
 * they give the old places until it has run again. Skins decide which attachment a name stands for
 * on a slot, with the default skin behind the current one.
 */
#include "runtime/skeleton/kit/skel_skeleton.h"

#include <cmath>

namespace skel {

namespace {

constexpr float kDegRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadDeg = 180.0f / 3.14159265358979323846f;

// Read when a skeleton's world transform is updated, so matrices computed before a change keep the
// old direction until the next update.
bool g_yDown = false;

struct Mat2 {
  float a, b, c, d;  // [a b; c d]
};

// The right-hand matrix acts on a point first: in Mul(s, Mul(r, local)) the bone's own matrix
// comes first and the skeleton's scale last.
Mat2 Mul(const Mat2& m, const Mat2& n) {
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d};
}

// The columns are the bone's axes: (a, c) is x and (b, d) is y. Rotation 90 with scaleX 2, scaleY
// 1 and no shear gives x axis (0, 2) and y axis (-1, 0).
Mat2 LocalMatrix(const Bone& bone) {
  const float rx = (bone.rotation + bone.shearX) * kDegRad;
  const float ry = (bone.rotation + 90 + bone.shearY) * kDegRad;
  return {std::cos(rx) * bone.scaleX, std::cos(ry) * bone.scaleY, std::sin(rx) * bone.scaleX,
          std::sin(ry) * bone.scaleY};
}

// The parent's matrix without the skeleton's scales (identity rows for a zero
// scale, which leaves nothing to take out).
Mat2 WithoutSkeletonScale(const Mat2& p, float sx, float sy) {
  // The scales were multiplied in from the left, so they come out by row: a and b are divided by
  // sx, c and d by sy.
  const float ix = sx != 0 ? 1 / sx : 1, iy = sy != 0 ? 1 / sy : 1;
  return {p.a * ix, p.b * ix, p.c * iy, p.d * iy};
}

}  // namespace

void Kit_SetYDown(bool yDown) { g_yDown = yDown; }
bool Kit_YDown() { return g_yDown; }

void Bone::SetToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
  shearX = data->shearX;
  shearY = data->shearY;
}

// Read back from the world matrix, so whole turns are lost: a bone turned by 270 degrees reads
// -90.
float Bone::WorldRotationX() const { return std::atan2(c, a) * kRadDeg; }
float Bone::WorldRotationY() const { return std::atan2(d, b) * kRadDeg; }
// The length of the x axis, so a negative scale reads as its positive size.
float Bone::WorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::WorldScaleY() const { return std::sqrt(b * b + d * d); }

void Bone::WorldToLocal(float wx, float wy, float* lx, float* ly) const {
  // Solves the 2x2 system by its determinant, which is zero when an axis has no length or both lie
  // on one line. With a = d = 2, b = c = 0 and worldX 10, a wx of 14 gives dx 4 and lx 4 * 2 / 4 =
  // 2.
  const float det = a * d - b * c;
  if (det == 0) {
    *lx = *ly = 0;
    return;
  }
  const float dx = wx - worldX, dy = wy - worldY;
  *lx = (dx * d - dy * b) / det;
  *ly = (dy * a - dx * c) / det;
}

void Bone::LocalToWorld(float lx, float ly, float* wx, float* wy) const {
  *wx = lx * a + ly * b + worldX;
  *wy = lx * c + ly * d + worldY;
}

Skeleton::Skeleton(const SkeletonData* skeletonData) : data(skeletonData) {
  // Bones and slots keep pointers into the data's vectors, so the data must outlive the skeleton
  // and those vectors must not be resized meanwhile.
  bones.resize(data->bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    bones[i].data = &data->bones[i];
    bones[i].parent = data->bones[i].parent;
  }
  slots.resize(data->slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    slots[i].data = &data->slots[i];
    slots[i].bone = data->slots[i].bone;
  }
  SetToSetupPose();
}

void Skeleton::UpdateWorldTransform() {
  const float sx = scaleX, sy = g_yDown ? -scaleY : scaleY;
  const Mat2 s{sx, 0, 0, sy};
  // Parents must stand before their children in the vector: a child reads its parent's world
  // values in this same pass, and would otherwise get those of the previous update.
  for (Bone& bone : bones) {
    bone.appliedRotation = bone.rotation;
    const Mat2 local = LocalMatrix(bone);
    Mat2 world;
    // The skeleton's position is added for roots alone; children receive it through the parent's
    // worldX and worldY.
    if (bone.parent < 0) {
      world = Mul(s, local);
      bone.worldX = sx * bone.x + x;
      bone.worldY = sy * bone.y + y;
    } else {
      const Bone& parent = bones[static_cast<size_t>(bone.parent)];
      const Mat2 p{parent.a, parent.b, parent.c, parent.d};
      bone.worldX = p.a * bone.x + p.b * bone.y + parent.worldX;
      bone.worldY = p.c * bone.x + p.d * bone.y + parent.worldY;
      // The parent already carries the skeleton's scales from its root. Modes that rebuild the
      // matrix work on q and apply s once at the end; using p would count the scales twice, and in
      // Y-down mode an unmirrored parent would look mirrored.
      const Mat2 q = WithoutSkeletonScale(p, sx, sy);
      switch (bone.data->inherit) {
        case Inherit::kNormal: world = Mul(p, local); break;
        case Inherit::kOnlyTranslation: world = Mul(s, local); break;
        case Inherit::kNoRotationOrReflection: {
          const float px = std::sqrt(q.a * q.a + q.c * q.c);
          // The determinant is the area the axes span, so dividing by px gives the height across
          // the x axis: area 6 over length 2 gives 3. fabs drops a reflection, and a vanishing x
          // axis falls back to the y axis's length instead of dividing by almost nothing.
          const float py = px > 1e-6f ? std::fabs(q.a * q.d - q.b * q.c) / px : std::sqrt(q.b * q.b + q.d * q.d);
          world = Mul(s, Mul(Mat2{px, 0, 0, py}, local));
          break;
        }
        case Inherit::kNoScale:
        case Inherit::kNoScaleOrReflection: {
          const float angle = std::atan2(q.c, q.a);
          const Mat2 r{std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle)};
          const bool keepReflection = bone.data->inherit == Inherit::kNoScale;
          // A negative determinant means the parent is mirrored. The pure rotation r cannot hold
          // that, so the mirror is put back by turning over the local matrix's second row.
          const float reflection = keepReflection && q.a * q.d - q.b * q.c < 0 ? -1.0f : 1.0f;
          world = Mul(s, Mul(r, Mul(Mat2{1, 0, 0, reflection}, local)));
          break;
        }
      }
    }
    bone.a = world.a;
    bone.b = world.b;
    bone.c = world.c;
    bone.d = world.d;
  }
}

void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& bone : bones) bone.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
  drawOrder.resize(slots.size());
  for (size_t i = 0; i < slots.size(); ++i) {
    // Puts back slot index order too, undoing any reordering.
    drawOrder[i] = static_cast<int>(i);
    Slot& slot = slots[i];
    slot.color = slot.data->color;
    slot.hasDark = slot.data->hasDark;
    slot.dark = slot.data->dark;
    // Looked up through the skin in force now, so setting the skin before or after this call can
    // give different attachments. A name that no skin in use knows leaves the slot empty.
    slot.attachment = slot.data->attachmentName.empty() ? nullptr : GetAttachment(static_cast<int>(i), slot.data->attachmentName);
  }
}

int Skeleton::FindBone(const std::string& name) const { return data->FindBone(name); }
int Skeleton::FindSlot(const std::string& name) const { return data->FindSlot(name); }

void Skeleton::SetSkin(std::shared_ptr<Skin> skin) {
  if (skin == m_skin) return;
  if (skin != nullptr) {
    if (m_skin != nullptr) {
      for (auto& [key, attachment] : m_skin->entries) {
        if (key.first < 0 || static_cast<size_t>(key.first) >= slots.size()) continue;
        Slot& slot = slots[static_cast<size_t>(key.first)];
        // Compares the pointer, not the name: a slot that has since been given a different
        // attachment is left as it is.
        if (slot.attachment != attachment.get()) continue;
        if (Attachment* replacement = skin->Find(key.first, key.second)) slot.attachment = replacement;
      }
    } else {
      // With no earlier skin the setup names decide, whatever the slot shows at the moment; a name
      // the new skin lacks changes nothing.
      for (size_t i = 0; i < slots.size(); ++i) {
        const std::string& name = slots[i].data->attachmentName;
        if (name.empty()) continue;
        if (Attachment* a = skin->Find(static_cast<int>(i), name)) slots[i].attachment = a;
      }
    }
  }
  m_skin = std::move(skin);
}

bool Skeleton::SetSkinByName(const std::string& name) {
  for (const auto& skin : data->skins) {
    if (skin->name == name) {
      SetSkin(skin);
      return true;
    }
  }
  return false;
}

Attachment* Skeleton::GetAttachment(int slot, const std::string& name) const {
  if (m_skin != nullptr) {
    if (Attachment* a = m_skin->Find(slot, name)) return a;
  }
  return data->defaultSkin != nullptr ? data->defaultSkin->Find(slot, name) : nullptr;
}

bool Skeleton::SetAttachment(const std::string& slotName, const std::string& attachmentName) {
  const int slot = FindSlot(slotName);
  if (slot < 0) return false;
  if (attachmentName.empty()) {
    slots[static_cast<size_t>(slot)].attachment = nullptr;
    return true;
  }
  Attachment* a = GetAttachment(slot, attachmentName);
  // A failed lookup leaves the slot showing what it did.
  if (a == nullptr) return false;
  slots[static_cast<size_t>(slot)].attachment = a;
  return true;
}

void Attachment_ComputeWorldVertices(const Skeleton& skeleton, const Slot& slot, const Attachment& attachment,
                                     float* out) {
  const int count = attachment.worldVerticesLength / 2;
  if (attachment.bones.empty()) {
    const Bone& bone = skeleton.bones[static_cast<size_t>(slot.bone)];
    // Ends at whichever runs out first, the count or the vertex list; points past the list are not
    // written to out.
    for (int v = 0; v < count && static_cast<size_t>(v * 2 + 1) < attachment.vertices.size(); ++v) {
      bone.LocalToWorld(attachment.vertices[static_cast<size_t>(v * 2)],
                        attachment.vertices[static_cast<size_t>(v * 2 + 1)], &out[v * 2], &out[v * 2 + 1]);
    }
    return;
  }
  // Weighted: each vertex is the weighted sum of its place on several bones.
  size_t bi = 0, vi = 0;
  // The bones list holds, per vertex, a count and then that many bone indices, while vertices
  // holds x, y, weight for each of them. Bones 2, 0, 3 with vertices 1, 0, 0.25, 0, 2, 0.75 mean a
  // quarter of bone 0's place for (1, 0) plus three quarters of bone 3's place for (0, 2).
  for (int v = 0; v < count; ++v) {
    float wx = 0, wy = 0;
    const int n = attachment.bones[bi++];
    for (int k = 0; k < n; ++k) {
      const Bone& bone = skeleton.bones[static_cast<size_t>(attachment.bones[bi++])];
      float bx = 0, by = 0;
      bone.LocalToWorld(attachment.vertices[vi], attachment.vertices[vi + 1], &bx, &by);
      const float weight = attachment.vertices[vi + 2];
      wx += bx * weight;
      wy += by * weight;
      vi += 3;
    }
    // The weights are used as they stand, not normalised: a sum below 1 draws the point towards
    // the world origin, and a count of 0 puts it there.
    out[v * 2] = wx;
    out[v * 2 + 1] = wy;
  }
}

void Attachment_ComputeRegionCorners(const Bone& bone, const Attachment& attachment, float* out) {
  // The offsets are taken as four x, y pairs already in the bone's space. The attachment's own
  // position, scale and rotation are not read here, so a change to them shows only once the
  // offsets are rebuilt.
  for (int i = 0; i < 4; ++i) {
    bone.LocalToWorld(attachment.offsets[i * 2], attachment.offsets[i * 2 + 1], &out[i * 2], &out[i * 2 + 1]);
  }
}

}  // namespace skel
