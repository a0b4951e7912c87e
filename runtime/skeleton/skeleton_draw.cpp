/*
 * Draws posed skeletons as textured triangles, slot by slot, and their bounds as lines. The entry
 * points that take a frame or a time pick an instance (the caller's, a temporary or a copy), pose
 * it, and only then pass it to the slot loop or the outline drawing. The slot loop works out
 * blend, colour and tint, computes world vertices, clips them if a clip is active and queues them.
 * The blend switches, the tint cache and the vertex buffer are shared by all draws. The kit's y
 * direction must be set before posing.
 */
#include "runtime/skeleton/skeleton_draw.h"

#include <cmath>
#include <memory>
#include <vector>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/skeleton/skeleton_sprite.h"

namespace {

constexpr float kPi = 3.1415927410125732f;
// In the order colour source, colour destination, alpha source, alpha destination, the same as the
// saved states it is compared with.
constexpr uint32_t kBlendNormal[4] = {5, 6, 5, 6};  // source alpha, inverse source alpha

// When on, each slot sets the factors of its own blend mode, and this takes precedence over the
// override.
bool g_blendModes = false;
// When on, pages with premultiplied alpha get matching factors, but only if normal blending is in
// force as the draw starts.
bool g_blendOverride = true;

// The tint-black uniform of the shader last seen, and the values last sent.
const Shader* g_tintShader = nullptr;
// -1 stands for no shader or a shader without the uniform; the tint is then skipped.
int32_t g_tintUniform = -1;
float g_tintSent[4] = {0, 0, 0, 0};

// Shared by every draw, never shrunk: world vertices of the slot being drawn.
std::vector<float> g_scratch;

// Red goes in the lowest byte and alpha in the highest: opaque red is 0xFF0000FF. Components are
// masked, not clamped, so they are expected within 0..1.
uint32_t PackColour(float r, float g, float b, float a) {
  const auto byte = [](float v) { return static_cast<uint32_t>(Real_ToInt32(v * 255.0f)) & 0xFF; };
  return byte(a) << 24 | byte(b) << 16 | byte(g) << 8 | byte(r);
}

// Source and destination factors of a slot's blend mode.
void BlendFactors(skel::BlendMode mode, bool premultiplied, uint32_t* source, uint32_t* destination) {
  // Only normal and additive depend on the page: a premultiplied page already has alpha in its
  // colour, so the source is not scaled by alpha again.
  switch (mode) {
    case skel::BlendMode::kNormal: *source = premultiplied ? 2 : 5, *destination = 6; break;
    case skel::BlendMode::kAdditive: *source = premultiplied ? 2 : 5, *destination = 2; break;
    case skel::BlendMode::kMultiply: *source = 9, *destination = 6; break;
    case skel::BlendMode::kScreen: *source = 2, *destination = 4; break;
    default: *source = 5, *destination = 6; break;
  }
}

void SetBlend(uint32_t source, uint32_t destination) {
  g_States.SetRenderState(kRS_SrcBlend, source);
  g_States.SetRenderState(kRS_DestBlend, destination);
  g_States.SetRenderState(kRS_SrcBlendAlpha, source);
  g_States.SetRenderState(kRS_DestBlendAlpha, destination);
}

// The result is never null, but its skeleton may be, so callers check GetSkeleton before posing. A
// null animation or skin is passed on as it is.
std::unique_ptr<CSkeletonInstance> Temporary(CSkeletonSprite* skeleton, const char* animation, const char* skin) {
  auto temp = std::make_unique<CSkeletonInstance>(skeleton);
  if (temp->GetSkeleton() == nullptr) return temp;
  temp->SetAnimation(animation, true, nullptr);
  temp->SetSkin(skin);
  return temp;
}

}  // namespace

void SkeletonDraw_SetBlendModes(bool on) { g_blendModes = on; }
bool SkeletonDraw_GetBlendModes() { return g_blendModes; }
void SkeletonDraw_SetBlendOverride(bool on) { g_blendOverride = on; }
bool SkeletonDraw_GetBlendOverride() { return g_blendOverride; }

// Expects a skeleton that is already posed. The sprite only supplies the clipper; x, y and angle
// are applied to the finished vertices, not to the bones.
void SkeletonDraw_Skeleton(CSkeletonSprite* sprite, const skel::Skeleton& skeleton, uint32_t colour, float x,
                           float y, float alpha, float angle) {
  // Blend bookkeeping: remember what is in force to put it back afterwards.
  uint32_t saved[4] = {};
  const bool remember = g_blendModes || g_blendOverride;
  bool handling = g_blendModes;
  if (remember) {
    saved[0] = g_States.GetRenderState(kRS_SrcBlend);
    saved[1] = g_States.GetRenderState(kRS_DestBlend);
    saved[2] = g_States.GetRenderState(kRS_SrcBlendAlpha);
    saved[3] = g_States.GetRenderState(kRS_DestBlendAlpha);
    const bool normal = saved[0] == kBlendNormal[0] && saved[1] == kBlendNormal[1] && saved[2] == kBlendNormal[2] &&
                        saved[3] == kBlendNormal[3];
    // With the override alone, a blend state other than normal was chosen by the caller and is
    // left in force.
    handling = handling || (g_blendOverride && normal);
  }
  const Shader* shader = Shader_GetApplied();
  bool forceTint = false;
  // The uniform is looked up only when the shader changes. The values last sent went to another
  // shader, so the next tint must be sent even if it is equal.
  if (shader != g_tintShader) {
    g_tintShader = shader;
    g_tintUniform = shader != nullptr ? Shader_GetUniformIndex(shader, "kw_SpineTintBlackColour") : -1;
    forceTint = true;
  }
  // Negated as y points down: at angle 90 a vertex at (0,10) is drawn at (x + 10, y).
  const float theta = angle * kPi / -180.0f;
  const float c = std::cos(theta), s = std::sin(theta);
  const float argR = static_cast<float>(colour & 0xFF) / 255.0f;
  const float argG = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  const float argB = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  skel::SkeletonClipping* clipper = nullptr;
  // Starts as false to match the normal blending already in force, so a skeleton without
  // premultiplied pages changes no state.
  bool lastPremultiplied = false;
  bool premultipliedInForce = false;
  const float z = GR_Draw_GetDepth();
  // Splits the four region corners into two triangles that share the edge from 0 to 2.
  static const uint16_t kQuad[6] = {0, 1, 2, 2, 3, 0};

  for (int slotIndex : skeleton.drawOrder) {
    const skel::Slot& slot = skeleton.slots[static_cast<size_t>(slotIndex)];
    const skel::Attachment* a = slot.attachment;
    if (a == nullptr) {
      // An empty slot may still be the one where the clip ends, so the clipper has to hear of it.
      if (clipper != nullptr) clipper->ClipEnd(slotIndex);
      continue;
    }
    const bool textured = a->kind == skel::AttachmentKind::kRegion || a->kind == skel::AttachmentKind::kMesh;
    const skel::Color ac = textured ? a->color : skel::Color{};
    const skel::AtlasPage* page = textured && a->region != nullptr ? a->region->page : nullptr;
    const bool premultiplied = page != nullptr && page->premultiplied;
    float r = skeleton.color.r * slot.color.r * ac.r * argR;
    float g = skeleton.color.g * slot.color.g * ac.g * argG;
    float b = skeleton.color.b * slot.color.b * ac.b * argB;
    const float va = skeleton.color.a * slot.color.a * ac.a * alpha;
    if (g_blendModes) {
      uint32_t source = 5, destination = 6;
      BlendFactors(slot.data->blend, premultiplied, &source, &destination);
      SetBlend(source, destination);
      // The texture's colour is already scaled by its alpha, so the vertex colour must be scaled
      // by the fade too: red 1 at alpha 0.5 becomes 0.5.
      if (premultiplied) r *= va, g *= va, b *= va;
    } else if (g_blendOverride && handling) {
      // State is touched only when the kind of page changes, not for every slot.
      if (premultiplied != lastPremultiplied) {
        SetBlend(premultiplied ? 2 : 5, 6);
        lastPremultiplied = premultiplied;
        // Tells the end of the draw whether there is anything to restore: after a switch back, the
        // factors equal the saved normal ones.
        premultipliedInForce = premultiplied;
      }
      if (premultiplied) r *= va, g *= va, b *= va;
    }
    if (g_tintShader != nullptr && g_tintUniform != -1) {
      // A slot without a dark colour tints with black. The last component sent is the alpha of the
      // whole draw, not the slot's.
      const skel::Color dark = slot.hasDark ? slot.dark : skel::Color{0, 0, 0, 1};
      const float tint[4] = {dark.r * argR, dark.g * argG, dark.b * argB, alpha};
      // Equal values are not sent again, which spares a flush per slot.
      if (forceTint || tint[0] != g_tintSent[0] || tint[1] != g_tintSent[1] || tint[2] != g_tintSent[2] ||
          tint[3] != g_tintSent[3]) {
        // Vertices already queued belong to the old tint, so they must go out before the uniform
        // changes.
        Graphics::Flush();
        for (int i = 0; i < 4; ++i) g_tintSent[i] = tint[i];
        Shader_SetUniformF(g_tintUniform, 4, tint);
        forceTint = false;
      }
    }
    // A clipping slot draws nothing itself; it starts a clip for the slots that follow. The
    // clipper is fetched from the sprite at the first such slot.
    if (a->kind == skel::AttachmentKind::kClipping) {
      if (clipper == nullptr) clipper = sprite->Clipper();
      clipper->ClipStart(skeleton, slot, *a);
      continue;
    }
    const float* uvs = nullptr;
    const uint16_t* indices = nullptr;
    // Kinds without triangles, such as bounding boxes, keep a count of 0: they draw nothing but
    // still reach ClipEnd below.
    int indexCount = 0, vertexFloats = 0;
    if (a->kind == skel::AttachmentKind::kMesh) {
      vertexFloats = a->worldVerticesLength;
      // Grown to twice the need, so slightly larger meshes later do not reallocate. A mesh of 40
      // floats makes room for 80.
      if (g_scratch.size() < static_cast<size_t>(vertexFloats)) g_scratch.resize(static_cast<size_t>(vertexFloats) * 2);
      skel::Attachment_ComputeWorldVertices(skeleton, slot, *a, g_scratch.data());
      uvs = a->meshUVs.data();
      indices = a->triangles.data();
      indexCount = static_cast<int>(a->triangles.size());
      if (a->meshUVs.size() < static_cast<size_t>(vertexFloats)) indexCount = 0;  // no region: nothing to show
    } else if (a->kind == skel::AttachmentKind::kRegion) {
      vertexFloats = 8;
      if (g_scratch.size() < 8) g_scratch.resize(8);
      skel::Attachment_ComputeRegionCorners(skeleton.bones[static_cast<size_t>(slot.bone)], *a, g_scratch.data());
      uvs = a->uvs;
      indices = kQuad;
      indexCount = 6;
    }
    // Taken after the resizing above, which may move the buffer.
    const float* vertices = g_scratch.data();
    // The clipped triangles replace the attachment's own and live in the clipper's buffers until
    // it clips again. Their count may differ, so it is read anew, and can be 0.
    if (clipper != nullptr && clipper->IsClipping() && indexCount > 0) {
      clipper->ClipTriangles(vertices, vertexFloats, indices, indexCount, uvs);
      vertices = clipper->clippedVertices.data();
      uvs = clipper->clippedUVs.data();
      indices = clipper->clippedTriangles.data();
      indexCount = static_cast<int>(clipper->clippedTriangles.size());
    }
    // A negative id or a failed lookup leaves the slot undrawn, but the loop still goes on to
    // ClipEnd.
    const int32_t textureId = SkeletonPage_Texture(page);
    TexturePage* texture = textureId >= 0 ? GR_Texture_Get(textureId, false, false, false, true) : nullptr;
    if (texture != nullptr && indexCount > 0) {
      // There is no index buffer: each index becomes a vertex of its own, so a region with 4
      // corners takes 6.
      auto* v = static_cast<VertexTCP*>(
          Graphics::AllocVerts(kPrimTriangleList, texture->texture, kLayoutTextureColourPosition, indexCount));
      if (v != nullptr) {
        const uint32_t packed = PackColour(r, g, b, va);
        for (int i = 0; i < indexCount; ++i) {
          const size_t k = indices[i];
          const float vx = vertices[k * 2], vy = vertices[k * 2 + 1];
          v[i] = VertexTCP{uvs[k * 2], uvs[k * 2 + 1], packed, c * vx - s * vy + x, s * vx + c * vy + y, z};
        }
      }
    }
    // Comes after drawing, because the slot that ends a clip is still clipped by it.
    if (clipper != nullptr) clipper->ClipEnd(slotIndex);
  }
  // The clipper outlives this draw, so a clip whose end slot did not come up must not carry over
  // to the next one.
  if (clipper != nullptr) clipper->ClipEnd();
  // Slot blend modes may leave any factors behind, so they are always put back; the override needs
  // it only if its last switch was to premultiplied.
  if (remember && (g_blendModes || (g_blendOverride && premultipliedInForce))) {
    g_States.SetRenderState(kRS_SrcBlend, saved[0]);
    g_States.SetRenderState(kRS_DestBlend, saved[1]);
    g_States.SetRenderState(kRS_SrcBlendAlpha, saved[2]);
    g_States.SetRenderState(kRS_DestBlendAlpha, saved[3]);
  }
}

// Uses the current draw colour, alpha and depth. With a shader applied, the line is left out if
// the blank texture is not available.
void Skeleton_DrawLine(float x1, float y1, float x2, float y2) {
  if (Shader_GetApplied() == nullptr) {
    GR_Draw_Line(x1, y1, x2, y2);
    return;
  }
  // A shader reads texture coordinates: the line goes on the blank texture.
  const TexturePage* blank = GR_Texture_Lookup(GR_D3D_GetWhiteTexture());
  if (blank == nullptr || blank->texture == nullptr) return;
  auto* v = static_cast<VertexTCP*>(
      Graphics::AllocVerts(kPrimLineList, blank->texture, kLayoutTextureColourPosition, 2));
  if (v == nullptr) return;
  const uint32_t colour = Colour_WithAlpha(GR_Draw_GetColour(), GR_Draw_GetAlphaByte());
  const float z = GR_Draw_GetDepth();
  v[0] = VertexTCP{0, 0, colour, x1, y1, z};
  v[1] = VertexTCP{0, 0, colour, x2, y2, z};
}

// The four sides of the box first, then each polygon. The bounds are relative to the instance
// position, hence the added x and y.
void Skeleton_DrawBounds(const skel::SkeletonBounds& bounds, float x, float y) {
  Skeleton_DrawLine(bounds.minX + x, bounds.minY + y, bounds.maxX + x, bounds.minY + y);
  Skeleton_DrawLine(bounds.maxX + x, bounds.minY + y, bounds.maxX + x, bounds.maxY + y);
  Skeleton_DrawLine(bounds.maxX + x, bounds.maxY + y, bounds.minX + x, bounds.maxY + y);
  Skeleton_DrawLine(bounds.minX + x, bounds.maxY + y, bounds.minX + x, bounds.minY + y);
  for (const skel::BoundsPolygon& p : bounds.polygons) {
    const size_t n = p.vertices.size() / 2;
    for (size_t i = 0; i < n; ++i) {
      const size_t k = (i + 1) % n;
      Skeleton_DrawLine(p.vertices[i * 2] + x, p.vertices[i * 2 + 1] + y, p.vertices[k * 2] + x,
                        p.vertices[k * 2 + 1] + y);
    }
  }
}

// Uses the owner's skeleton if it has one, so its current animation and skin show; otherwise a
// temporary one is built for this call alone, with no animation or skin named. Only the owner's
// can show its collision outline.
void SkeletonDraw_Frame(CSkeletonSprite* skeleton, CInstance* owner, CSkeletonInstance* ownerSkeleton, uint32_t colour,
                        const CSprite* sprite, float frame, float x, float y, float xscale, float yscale, float angle,
                        float alpha) {
  skel::Kit_SetYDown(true);
  if (ownerSkeleton != nullptr && ownerSkeleton->GetSkeleton() != nullptr) {
    ownerSkeleton->Update(owner, sprite, frame, xscale, yscale, angle);
    SkeletonDraw_Skeleton(skeleton, *ownerSkeleton->GetSkeleton(), colour, x, y, alpha, angle);
    if (ownerSkeleton->drawCollision) Skeleton_DrawBounds(ownerSkeleton->RotatedBounds(), x, y);
    return;
  }
  auto temp = Temporary(skeleton, nullptr, nullptr);
  if (temp->GetSkeleton() == nullptr) return;
  temp->Update(nullptr, sprite, frame, xscale, yscale, angle);
  SkeletonDraw_Skeleton(skeleton, *temp->GetSkeleton(), colour, x, y, alpha, angle);
}

// An instance passed in is changed in place and keeps the animation and skin after the draw;
// without one, a temporary serves.
void SkeletonDraw_Animation(CSkeletonSprite* skeleton, const char* animation, const char* skin, uint32_t colour,
                            CSkeletonInstance* instanceSkeleton, const CSprite* sprite, float frame, float x, float y,
                            float xscale, float yscale, float angle, float alpha) {
  skel::Kit_SetYDown(true);
  std::unique_ptr<CSkeletonInstance> temp;
  CSkeletonInstance* target = instanceSkeleton;
  if (target == nullptr) {
    temp = std::make_unique<CSkeletonInstance>(skeleton);
    target = temp.get();
  }
  if (target->GetSkeleton() == nullptr) return;
  // A copy of the name, as it is compared again after SetAnimation may have replaced it.
  const std::string current = target->GetAnimationName(0);
  // Null is tested first, as a string cannot be compared with a null pointer. An animation already
  // on track 0 is not set again.
  if (animation == nullptr || current != animation) {
    target->SetAnimation(animation, true, nullptr);
    // Marked dirty only if the name really changed, not merely because a change was asked for.
    if (target->GetAnimationName(0) != current) target->SetDirty();
  }
  if (skin == nullptr || target->GetSkinName() != skin) target->SetSkin(skin);
  target->Update(nullptr, sprite, frame, xscale, yscale, angle);
  SkeletonDraw_Skeleton(skeleton, *target->GetSkeleton(), colour, x, y, alpha, angle);
}

// Poses by time in seconds instead of by frame, on a temporary that is dropped after drawing.
void SkeletonDraw_AnimationTime(CSkeletonSprite* skeleton, const char* animation, const char* skin, uint32_t colour,
                                float seconds, float x, float y, float xscale, float yscale, float angle, float alpha) {
  skel::Kit_SetYDown(true);
  auto temp = Temporary(skeleton, animation, skin);
  if (temp->GetSkeleton() == nullptr) return;
  temp->UpdateToTime(seconds, xscale, yscale, angle);
  SkeletonDraw_Skeleton(skeleton, *temp->GetSkeleton(), colour, x, y, alpha, angle);
}

// Works on a copy, so the source keeps its own animation, skin and pose.
void SkeletonDraw_Instance(CSkeletonSprite* skeleton, const CSkeletonInstance& source, const char* animation,
                           const char* skin, uint32_t colour, float frame, float x, float y, float xscale,
                           float yscale, float angle, float alpha) {
  skel::Kit_SetYDown(true);
  CSkeletonInstance copy(nullptr);
  copy.CopyFrom(source);
  if (copy.GetSkeleton() == nullptr) return;
  copy.SetAnimation(animation, true, nullptr);
  copy.SetSkin(skin);
  copy.Update(nullptr, nullptr, frame, xscale, yscale, angle);
  // The source's slots again, by name among the custom attachments only: a
  // slot the source shows empty is emptied.
  skel::Skeleton* target = copy.GetSkeleton();
  const skel::Skeleton* from = source.GetSkeleton();
  // Done after Update, so these attachments are the ones drawn, whatever the new animation put in
  // the slots. Both sizes bound the loop.
  for (size_t i = 0; i < target->slots.size() && i < from->slots.size(); ++i) {
    const skel::Attachment* shown = from->slots[i].attachment;
    copy.SetAttachment(from->slots[i].data->name.c_str(), shown != nullptr ? shown->name.c_str() : nullptr, true);
  }
  SkeletonDraw_Skeleton(skeleton, *target, colour, x, y, alpha, angle);
}

// Draws the outlines only, not the skeleton; the pose comes from a temporary with no skin named.
void SkeletonDraw_Collision(CSkeletonSprite* skeleton, const char* animation, const CSprite* sprite, float frame,
                            float x, float y, float xscale, float yscale, float angle) {
  skel::Kit_SetYDown(true);
  auto temp = Temporary(skeleton, animation, nullptr);
  if (temp->GetSkeleton() == nullptr) return;
  temp->Update(nullptr, sprite, frame, xscale, yscale, angle);
  Skeleton_DrawBounds(temp->RotatedBounds(), x, y);
}
