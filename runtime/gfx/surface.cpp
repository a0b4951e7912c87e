/*
 * Keeps surfaces, each a colour render target with an optional depth one, as records in a hash
 * table keyed by id, and switches drawing between them and the window. Setting a stage 0 target
 * saves the viewport, the camera or device matrices and the current targets on a stack, then binds
 * the surface; resetting pops that entry and puts back what differs. Stages 1 to 3 only attach
 * extra colour targets and push nothing. Freeing, releasing and resizing share the same target
 * state, so a surface is taken off the targets before its textures go. The draw and read calls at
 * the end look the id up and hand its textures on.
 */
#include "runtime/gfx/surface.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "runtime/gfx/camera.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/view_camera.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"
#include "runtime/script/code_error.h"

int32_t g_ApplicationSurface = kNoApplicationSurface;
// CreateWith sets this to one past the last new id, so it is not how many surfaces exist. With ids
// 0, 1 and 2 made and 1 freed, this stays 3 while the live count is 2.
int32_t g_SurfaceCount = 0;
int32_t g_SurfaceLiveCount = 0;
// Called when a reset pops the last stack entry. Returning true ends the reset there, so the saved
// viewport and camera are not applied.
bool (*g_SurfaceStackEmptiedHook)() = nullptr;

namespace {
// Must stay a power of two, since Bucket masks the id with kBuckets - 1 instead of dividing.
constexpr int32_t kBuckets = 128;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// A link in one bucket's list. It owns its record, and a null prev marks the head of the bucket.
struct Node {
  Node* prev;
  Node* next;
  int32_t id;
  Surface* record;
};
Node* s_buckets[kBuckets] = {};
int32_t s_nextId = 0;
// Read when textures are created, so a change reaches existing surfaces only once they are resized
// or created again under their id.
bool s_depthBuffers = true;
// The application surface's size, kept apart from its record so that size queries need no lookup.
// It falls back to 1 by 1 when the textures are released or cannot be made.
int32_t s_appWidth = 1, s_appHeight = 1;
// Surface ids by stage, where -1 means no surface: at stage 0 the window is then the target.
// s_depthTarget below is also a surface id, that of the surface lending its depth texture, and not
// a texture id.
int32_t s_targets[4] = {-1, -1, -1, -1};
int32_t s_depthTarget = -1;
// Each entry holds the state from before its push, so the top one describes what the next reset
// goes back to.
SurfaceStackEntry s_stack[kSurfaceStackSize];
int32_t s_stackLength = 0;

// Returns the slot itself, so callers can replace the list head through it. The unsigned cast
// keeps negative ids in range: 130 goes to bucket 2 and -1 to bucket 127, where the search simply
// finds nothing.
Node*& Bucket(int32_t id) { return s_buckets[uint32_t(id) & (kBuckets - 1)]; }

Node* FindNode(int32_t id) {
  for (Node* n = Bucket(id); n != nullptr; n = n->next) {
    if (n->id == id) return n;
  }
  return nullptr;
}

// Every node holds a record from its creation to its deletion here.
void DeleteNode(Node* n) {
  delete n->record;
  delete n;
  --g_SurfaceLiveCount;
}

// The neighbours, or the bucket head when there is no prev, are joined before the node is deleted,
// because its links and id are read to do so.
void Unlink(Node* n) {
  if (n->prev != nullptr) n->prev->next = n->next; else Bucket(n->id) = n->next;
  if (n->next != nullptr) n->next->prev = n->prev;
  DeleteNode(n);
}

bool IsCurrentTarget(int32_t id) {
  for (int32_t t : s_targets) {
    if (t == id) return true;
  }
  return id >= 0 && s_depthTarget == id;
}

// A surface going away stops being a target: the stack is popped once, or, when
// it is empty, the surface is a stage 1 to 3 target set while the window was the
// target, with no entry to pop, and comes off its stage.
void LeaveTargets(int32_t id) {
  if (!IsCurrentTarget(id)) return;
  if (s_stackLength > 0) {
    GR_Surface_ResetTarget();
    return;
  }
  for (int32_t stage = 1; stage < 4; ++stage) {
    if (s_targets[stage] != id) continue;
    s_targets[stage] = -1;
    if (GR_D3D_Running()) Graphics::DetachStageColour(stage);
  }
  if (s_depthTarget == id) s_depthTarget = -1;
}

// Setting the ids to -1 lets the record outlive its textures, as GR_Surface_ReleaseTextures needs.
void FreeTextures(Surface* s) {
  GR_Texture_Free(s->colourTexture);
  GR_Texture_Free(s->depthTexture);
  s->colourTexture = -1;
  s->depthTexture = -1;
}

void SetLineFactorForTarget() { GR_Draw_SetLineFactor(Graphics::IsBackBufferTarget() ? -1.0f : 0.0f); }

// Makes a surface, or with reuseId >= 0 gives new textures to an existing record. That path
// overwrites the texture ids without freeing them, so old textures must be released first, as
// GR_Surface_Resize does. Returns the id, or -1 on failure.
int32_t CreateWith(int32_t width, int32_t height, int32_t reuseId, int32_t format, int32_t video) {
  Node* node;
  if (reuseId >= 0) {
    node = FindNode(reuseId);
    if (node == nullptr || node->record == nullptr) return -1;
  } else {
    int32_t id = s_nextId;
    // Steps over ids still in the table. The search starts at s_nextId, not at 0, so an id freed
    // earlier is not handed out again while the counter climbs.
    for (Node* n = FindNode(id); n != nullptr && n->record != nullptr; n = FindNode(id)) ++id;
    // The node takes the old head as its next before the head is replaced; the old head then gets
    // its prev, which Unlink relies on.
    node = new Node{nullptr, Bucket(id), id, new Surface()};
    if (Bucket(id) != nullptr) Bucket(id)->prev = node;
    Bucket(id) = node;
    s_nextId = id + 1;
    g_SurfaceCount = s_nextId;
    ++g_SurfaceLiveCount;
  }
  const int32_t id = node->id;
  Surface* s = node->record;
  s->id = id;
  const int32_t colour = GR_Texture_CreateRenderTarget(width, height, true, video, format);
  int32_t depth = -1;
  if (colour >= 0 && s_depthBuffers) depth = GR_Texture_CreateRenderTarget(width, height, false, video, 8);
  // Either texture failing undoes the whole surface. A reused record is deleted too, so after a
  // failed resize the id no longer exists; a new id that fails is skipped, as s_nextId has already
  // moved on.
  if (colour < 0 || (s_depthBuffers && depth < 0)) {
    GR_Texture_Free(colour);
    if (id == g_ApplicationSurface) s_appWidth = s_appHeight = 1;
    Unlink(node);
    return -1;
  }
  s->colourTexture = colour;
  s->depthTexture = depth;
  s->width = width;
  s->height = height;
  if (id == g_ApplicationSurface) {
    s_appWidth = width;
    s_appHeight = height;
  }
  return id;
}

// Gives null for an unknown page and also for one marked borrowed, so callers must handle null
// even when the surface has a texture id.
Texture* DeviceOf(int32_t textureId) {
  const TexturePage* p = GR_Texture_Lookup(textureId);
  return p != nullptr && !p->borrowed ? p->texture : nullptr;
}

// Clears the target now bound, so the two textures must already be bound when this is called. Only
// parts still flagged uncleared are in the mask: a new colour texture with a used depth gives 1
// and keeps the depth contents, both new give 1 | 6 = 7.
void ClearNew(Texture* colour, Texture* depth) {
  const bool c = colour != nullptr && colour->uncleared;
  const bool d = depth != nullptr && depth->uncleared;
  if (!c && !d) return;
  Graphics::Clear(0, 0, (c ? 1u : 0u) | (d ? 6u : 0u), 1.0f);
  if (c) colour->uncleared = false;
  if (d) depth->uncleared = false;
}
}  // namespace

// Caches the size at once, as the size getters answer for this id without looking at the record.
// An id with no surface gives 1 by 1.
void GR_Surface_SetApplicationSurface(int32_t id) {
  g_ApplicationSurface = id;
  const Surface* s = GR_Surface_Get(id);
  s_appWidth = s != nullptr ? s->width : 1;
  s_appHeight = s != nullptr ? s->height : 1;
}

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t reuseId, int32_t format) {
  return CreateWith(width, height, reuseId, format, 0);
}

// Plane kind 1 gives a one-channel surface and 2 a two-channel one; other kinds pass format 0.
int32_t GR_Surface_CreateForVideo(int32_t width, int32_t height, int32_t reuseId, int32_t planeKind) {
  const int32_t format = planeKind == 1 ? kSurfaceR8 : planeKind == 2 ? kSurfaceRG8 : 0;
  return CreateWith(width, height, reuseId, format, 1);
}

Surface* GR_Surface_Get(int32_t id) {
  Node* n = FindNode(id);
  return n != nullptr ? n->record : nullptr;
}

bool GR_Surface_Exists(int32_t id) { return GR_Surface_Get(id) != nullptr; }

// The accepted values are the ones GR_Surface_FormatName has a name for, so a new format must be
// added to both.
bool GR_Surface_IsValidFormat(int32_t f) { return f == 6 || (f >= 9 && f <= 15); }

const char* GR_Surface_FormatName(int32_t f) {
  switch (f) {
    case 6: return "surface_rgba8unorm";
    case 9: return "surface_r16float";
    case 10: return "surface_r32float";
    case 11: return "surface_rgba4unorm";
    case 12: return "surface_r8unorm";
    case 13: return "surface_rg8unorm";
    case 14: return "surface_rgba16float";
    case 15: return "surface_rgba32float";
    default: return "surface_unknown";
  }
}

// The application surface answers from the cached size, which is 1 rather than 0 after its
// textures are released. For other ids a missing surface gives -1.
int32_t GR_Surface_GetWidth(int32_t id) {
  if (id == g_ApplicationSurface) return s_appWidth;
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr ? s->width : -1;
}

int32_t GR_Surface_GetHeight(int32_t id) {
  if (id == g_ApplicationSurface) return s_appHeight;
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr ? s->height : -1;
}

int32_t GR_Surface_GetTexture(int32_t id) {
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr ? s->colourTexture : -1;
}

int32_t GR_Surface_GetDepthTexture(int32_t id) {
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr ? s->depthTexture : -1;
}

Texture* GR_Surface_GetDeviceTexture(int32_t id) {
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr ? DeviceOf(s->colourTexture) : nullptr;
}

bool GR_Surface_HasDepth(int32_t id) {
  const Surface* s = GR_Surface_Get(id);
  return s != nullptr && s->depthTexture >= 0;
}

// The format is read from the device texture, not the record, so it is 0 once the textures are
// released.
int32_t GR_Surface_GetFormat(int32_t id) {
  const Texture* t = GR_Surface_GetDeviceTexture(id);
  return t != nullptr ? t->format : 0;
}

// Looks through the saved entries as well as the current targets: a surface covered by a later
// push will be bound again when that push is popped, so it still counts as used.
bool GR_Surface_IsInUse(int32_t id) {
  if (IsCurrentTarget(id)) return true;
  for (int32_t i = 0; i < s_stackLength; ++i) {
    for (int32_t t : s_stack[i].colourTargets) {
      if (t == id) return true;
    }
    if (s_stack[i].depthTarget == id) return true;
  }
  return false;
}

// Leaves the application surface alone unless forced. Queued drawing is flushed first and the
// surface leaves the targets next, so that nothing still draws with or into the textures when they
// are freed.
void GR_Surface_Free(int32_t id, bool force) {
  if (id == g_ApplicationSurface && !force) return;
  Graphics::Flush();
  Node* n = FindNode(id);
  if (n == nullptr || n->record == nullptr) return;
  LeaveTargets(id);
  FreeTextures(n->record);
  Unlink(n);
}

// Keeps the record and its id, so the surface still exists afterwards with size 0 and texture ids
// of -1, ready for CreateWith to fill again.
bool GR_Surface_ReleaseTextures(int32_t id) {
  Graphics::Flush();
  Surface* s = GR_Surface_Get(id);
  if (s == nullptr) return false;
  LeaveTargets(id);
  FreeTextures(s);
  s->width = s->height = 0;
  if (id == g_ApplicationSurface) s_appWidth = s_appHeight = 1;
  return true;
}

bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height) {
  if (GR_Surface_IsInUse(id)) {
    Code_Error(
        "Surface in use via surface_set_target(). It can not be resized until it has been removed from the surface "
        "stack.");
    return false;
  }
  // Has to be read before the release, which frees the texture the format comes from. The new
  // textures are made under the same id and the old contents are not carried over.
  const int32_t format = GR_Surface_GetFormat(id);
  if (!GR_Surface_ReleaseTextures(id)) return false;
  return GR_Surface_Create(width, height, id, format) >= 0;
}

// A stage 1 to 3 target bound with no stack entry of its own has nothing to pop:
// it is let go (LeaveTargets), so that freeing every surface (the game's end, a
// device reset) raises nothing.
void GR_Surface_FreeAll() {
  for (Node*& head : s_buckets) {
    while (head != nullptr) {
      Node* n = head;
      if (n->record != nullptr) {
        LeaveTargets(n->id);
        FreeTextures(n->record);
      }
      // The next node's prev is left unrepaired, unlike in Unlink: that node is deleted in turn,
      // and lookups follow next only. s_nextId is not reset, so later surfaces go on with higher
      // ids.
      head = n->next;
      DeleteNode(n);
    }
  }
}

void GR_Surface_ForgetCamera(int32_t cameraId) {
  for (int32_t i = 0; i < s_stackLength; ++i) {
    // -2 is kept distinct from -1. -1 says no camera was active at the push and the entry holds
    // device matrices; -2 says there was one but it is gone, so a reset gives its view and
    // matrices to the active camera.
    if (s_stack[i].cameraId == cameraId) s_stack[i].cameraId = -2;
  }
}

void GR_Surface_SetDepthBuffers(bool on) { s_depthBuffers = on; }
bool GR_Surface_GetDepthBuffers() { return s_depthBuffers; }

// Binds a surface at a stage. Stage 0 pushes a stack entry that one reset must pop, while stages 1
// to 3 change the attachment alone and are undone by the reset of the entry below them.
bool GR_Surface_SetTarget(int32_t stage, int32_t id, int32_t depthId) {
  if (stage > 3 || stage < 0) {
    g_Console->Output("surface_set_target failing as stage not valid %d %d\n", stage, s_stackLength);
    return false;
  }
  // At stage 0 a depthId of -1 means the surface's own depth, so (0, 5, -1) uses surface 5 for
  // both. For the other stages a given depth surface must exist, but it is not bound.
  const int32_t wantedDepth = stage == 0 && depthId == -1 ? id : depthId;
  const bool changes = id != s_targets[stage] || (stage == 0 && wantedDepth != s_depthTarget);
  if (changes) {
    if (!GR_D3D_Running()) {
      g_Console->Output("surface_set_target failing as graphics are not valid %d\n", s_stackLength);
      return false;
    }
    // What was queued so far belongs to the old target, so it is flushed before anything is
    // switched.
    Graphics::Flush();
  }
  Surface* s = GR_Surface_Get(id);
  if (s == nullptr) {
    Code_Error("Trying to set a surface target that does not exist.");
    return false;
  }
  Texture* depth = nullptr;
  if (wantedDepth != -1) {
    const Surface* d = GR_Surface_Get(wantedDepth);
    if (d == nullptr) {
      Code_Error("Trying to use a depth buffer of a surface target that does not exist.");
      return false;
    }
    depth = DeviceOf(d->depthTexture);
  }
  Texture* colour = DeviceOf(s->colourTexture);
  if (colour == nullptr) {
    g_Console->Output("surface_set_target failing as texture is NULL\n");
    return false;
  }
  if (s_stackLength >= kSurfaceStackSize) {
    Code_Error("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return false;
  }
  if (stage > 0) {
    if (!changes) return true;
    s_targets[stage] = id;
    const bool ok = SetRenderTarget(stage, colour, nullptr);
    // Only this stage's attachment: the other draw buffers hold what was drawn.
    if (colour->uncleared && Graphics::ClearStageColour(stage)) colour->uncleared = false;
    return ok;
  }
  // Filled before any target changes, since the reset compares this copy with the targets then
  // current to decide what to undo.
  SurfaceStackEntry& e = s_stack[s_stackLength];
  GR_D3D_GetViewport(&e.viewport[0], &e.viewport[1], &e.viewport[2], &e.viewport[3]);
  if (CCamera* camera = g_CameraManager->GetActiveCamera()) {
    e.view[0] = camera->GetViewX();
    e.view[1] = camera->GetViewY();
    e.view[2] = camera->GetViewWidth();
    e.view[3] = camera->GetViewHeight();
    e.view[4] = camera->GetViewAngle();
    camera->GetViewMat(e.viewMatrix);
    camera->GetProjMat(e.projectionMatrix);
    e.cameraId = camera->GetID();
  } else {
    GR_D3D_GetView(&e.view[0], &e.view[1], &e.view[2], &e.view[3], &e.view[4]);
    // Without a camera the device's own matrices are what drawing used.
    GR_GetMatrix(kMatrixView, e.viewMatrix);
    GR_GetMatrix(kMatrixProjection, e.projectionMatrix);
    e.cameraId = -1;
  }
  e.spriteCulling = GR_SpriteCulling() ? 1 : 0;
  std::memcpy(e.colourTargets, s_targets, sizeof s_targets);
  e.depthTarget = s_depthTarget;
  ++s_stackLength;
  // Setting the same target again still leaves its entry on the stack, so set and reset calls stay
  // paired. The device is not pushed; the matching reset finds equal targets and pops nothing
  // there.
  if (!changes) return true;
  if (Graphics::PushTarget() == nullptr) {
    Code_Error("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    return false;
  }
  if (!SetRenderTarget(0, colour, depth)) {
    g_Console->Output("surface_set_target failing as SetRenderTarget failed %d\n", s_stackLength);
    return false;
  }
  GR_D3D_SetViewport(0, 0, s->width, s->height);
  Camera_SetupForTarget(0, 0, float(s->width), float(s->height), 0);
  SetLineFactorForTarget();
  // Waits until SetRenderTarget has bound both textures, because the clear acts on the bound
  // target.
  ClearNew(colour, depth);
  s_targets[0] = id;
  s_depthTarget = wantedDepth;
  return true;
}

// Pops one entry. The failures above the pop leave the entry in place and return false; after it
// the function always returns true.
bool GR_Surface_ResetTarget() {
  if (s_stackLength == 0) {
    Code_Error("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
    return false;
  }
  const SurfaceStackEntry& e = s_stack[s_stackLength - 1];
  // Decided before the saved targets are copied back, as afterwards the two sides would be equal.
  bool changed = std::memcmp(e.colourTargets, s_targets, sizeof s_targets) != 0 || e.depthTarget != s_depthTarget;
  if (changed) {
    if (!GR_D3D_Running()) {
      g_Console->Output("surface_reset_target failing as graphics not valid %d\n", s_stackLength);
      return false;
    }
    Graphics::Flush();
    // Stage 1 to 3 targets pushed nothing on the device; only a stage-0 change pops.
    if (e.colourTargets[0] != s_targets[0] || e.depthTarget != s_depthTarget) {
      if (!RestoreRenderTarget()) {
        g_Console->Output("surface_reset_target failing as RestoreRenderTarget fails %d\n", s_stackLength);
        return false;
      }
    } else {
      // The same framebuffer stays: the stage targets set since the entry come
      // off it and the entry's own go back, or drawing would still reach them.
      for (int32_t stage = 1; stage < 4; ++stage) {
        // With {5, -1, -1, -1} saved and {5, 7, -1, -1} current, stage 1 differs and its saved id
        // finds no surface, so it is detached. A saved surface that has since been freed ends the
        // same way.
        if (e.colourTargets[stage] == s_targets[stage]) continue;
        const Surface* was = GR_Surface_Get(e.colourTargets[stage]);
        Texture* colour = was != nullptr ? DeviceOf(was->colourTexture) : nullptr;
        if (colour == nullptr || !SetRenderTarget(stage, colour, nullptr)) Graphics::DetachStageColour(stage);
      }
    }
    SetLineFactorForTarget();
  }
  // e still refers to the popped slot, whose contents stay until the next push writes there. The
  // length and targets are updated before the hook runs, so it sees the state after the pop.
  --s_stackLength;
  std::memcpy(s_targets, e.colourTargets, sizeof s_targets);
  s_depthTarget = e.depthTarget;
  GR_SetSpriteCulling(e.spriteCulling != 0);
  if (s_stackLength == 0 && g_SurfaceStackEmptiedHook != nullptr && g_SurfaceStackEmptiedHook()) return true;
  if (!changed) return true;
  GR_D3D_SetViewport(e.viewport[0], e.viewport[1], e.viewport[2], e.viewport[3]);
  // The camera active at the push becomes active again with its saved matrices. A camera other
  // than the default is finished here; the default one, or an entry whose camera is gone, goes on
  // to have the saved view set up on the active camera.
  if (e.cameraId >= 0) {
    if (CCamera* camera = g_CameraManager->GetCamera(e.cameraId)) {
      g_CameraManager->SetActiveCamera(e.cameraId);
      camera->SetViewMat(e.viewMatrix);
      camera->SetProjMat(e.projectionMatrix);
      camera->Apply();
      if (camera != Camera_GetDefault()) return true;
    }
  }
  CCamera* active = g_CameraManager->GetActiveCamera();
  if (active != nullptr) {
    active->SetupView(e.view[0], e.view[1], e.view[2], e.view[3], e.view[4]);
    // The entry holds camera matrices unless no camera drew before the push.
    if (e.cameraId != -1) {
      active->SetViewMat(e.viewMatrix);
      active->SetProjMat(e.projectionMatrix);
      active->Apply();
    }
  } else if (e.cameraId == -1) {
    // No camera drew before the push: the device's matrices come back as they were.
    GR_D3D_SetView(e.view[0], e.view[1], e.view[2], e.view[3], e.view[4]);
    GR_SetMatrix(kMatrixView, e.viewMatrix);
    GR_SetMatrix(kMatrixProjection, e.projectionMatrix);
  }
  return true;
}

int32_t GR_Surface_GetTarget() { return s_targets[0]; }
// A stage outside 0 to 3 gives the same -1 as a stage with no surface.
int32_t GR_Surface_GetTargetExt(int32_t stage) { return stage >= 0 && stage < 4 ? s_targets[stage] : -1; }
int32_t GR_Surface_GetTargetDepth() { return s_depthTarget; }
int32_t GR_Surface_StackDepth() { return s_stackLength; }

void GR_Surface_Draw_Simple(int32_t id, float x, float y) {
  if (const Surface* s = GR_Surface_Get(id)) GR_Texture_Draw_Simple(s->colourTexture, x, y);
}

void GR_Surface_Draw_Ext(int32_t id, uint32_t colour, float x, float y, float xs, float ys, float rotation,
                         float alpha) {
  if (const Surface* s = GR_Surface_Get(id)) {
    // Callers give degrees and the texture call takes radians: 90 becomes about 1.571.
    GR_Texture_Draw(s->colourTexture, colour, 0, 0, x, y, xs, ys, rotation * kDegToRad, alpha);
  }
}

void GR_Surface_Draw_Stretched(int32_t id, uint32_t colour, float x, float y, float w, float h, float alpha) {
  const Surface* s = GR_Surface_Get(id);
  if (s == nullptr) return;
  const int32_t sw = GR_Surface_GetWidth(id);
  const int32_t sh = GR_Surface_GetHeight(id);
  // Refuses sizes that would divide by zero below, such as a surface of width 0 after its textures
  // were released. Drawing a 64 wide surface at w = 320 gives a scale of 5.
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  GR_Texture_Draw(s->colourTexture, colour, 0, 0, x, y, w / float(sw), h / float(sh), 0, alpha);
}

void GR_Surface_Draw_Part(int32_t id, uint32_t colour, float left, float top, float w, float h, float x, float y,
                          float xs, float ys, float alpha) {
  const Surface* s = GR_Surface_Get(id);
  if (s == nullptr) {
    // A missing surface raises a script error here, whereas the other draw calls skip it silently.
    Code_Error("Trying to use non-existing surface.");
    return;
  }
  GR_Texture_Draw_Part(s->colourTexture, colour, left, top, w, h, x, y, xs, ys, alpha);
}

void GR_Surface_Draw_General(int32_t id, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float left, float top,
                             float w, float h, float x, float y, float xs, float ys, float rotation, float alpha) {
  if (const Surface* s = GR_Surface_Get(id)) {
    GR_Texture_Draw_General(s->colourTexture, c1, c2, c3, c4, left, top, w, h, x, y, xs, ys, rotation * kDegToRad,
                            alpha);
  }
}

void GR_Surface_Draw_Tiled(int32_t id, bool horizontal, bool vertical, uint32_t colour, float xo, float yo, float x,
                           float y, float xs, float ys, float rl, float rt, float rw, float rh, float alpha) {
  if (const Surface* s = GR_Surface_Get(id)) {
    GR_Texture_Draw_Tiled(s->colourTexture, horizontal, vertical, colour, xo, yo, x, y, xs, ys, rl, rt, rw, rh, alpha);
  }
}

// Copies the surface to the window without drawing a quad. False means nothing was copied, because
// the texture, the GL version or the current state does not allow it.
bool GR_Surface_CopyToBackBuffer(int32_t id, int32_t x, int32_t y) {
  Graphics::Flush();
  const Texture* t = GR_Surface_GetDeviceTexture(id);
  if (t == nullptr || !t->HasFramebuffer() || !GLApi_Loaded() || g_GLCaps.major < 3) return false;
  // A framebuffer blit does not obey the colour write mask, so it is used only when all four
  // channels are writable.
  if (!Graphics::IsBackBufferTarget() || (g_States.GetRenderState(kRS_ColourWriteEnable) & 0xF) != 0xF) return false;
  // Surface rows are stored top down and the back buffer's bottom up, so the copy
  // turns the rows over. The scissor applies to a copy as to a draw.
  // The texture can be larger than the surface; the surface is its top-left part.
  const int32_t w = GR_Surface_GetWidth(id), h = GR_Surface_GetHeight(id);
  const int64_t windowHeight = Window_GetHeight();
  // In 64 bits: a script may copy to any point.
  const auto at = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, t->framebuffer);
  g_GL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The destination's first row is above its second, which makes the blit flip. With a window 720
  // high, y = 50 and h = 200, surface row 0 lands at GL row 670 and the last edge at 470.
  g_GL.BlitFramebuffer(0, 0, w, h, x, at(windowHeight - y), at(int64_t(x) + w), at(windowHeight - y - h),
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Puts both the read and the draw binding back to the window, which the check above required as
  // the current target.
  g_GL.BindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

// Returns w * h pixels of four bytes, or null on failure; formats other than RGBA8 are refused. A
// rectangle partly or wholly outside is logged but still answered, through GR_Surface_ReadRect.
uint8_t* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
  Graphics::Flush();
  if (!GR_D3D_Running() || w <= 0 || h <= 0) return nullptr;
  Texture* t = GR_Surface_GetDeviceTexture(id);
  if (t == nullptr) return nullptr;
  if (t->format != kSurfaceRGBA8) {
    g_Console->Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                      GR_Surface_FormatName(t->format), "surface_rgba8unorm");
    return nullptr;
  }
  // The sums are made in 64 bits so that a large x or y cannot wrap round and pass as inside. The
  // limits are the texture's size, not the surface's.
  const bool outside = x < 0 || y < 0 || int64_t(x) + w > t->width || int64_t(y) + h > t->height;
  if (!outside) return Graphics::ReadSurfacePixels(t, x, y, w, h);
  g_Console->Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y, w, h);
  return GR_Surface_ReadRect(t, x, y, w, h);
}

// Reads a rectangle that may hang over the texture's edges. The result is w by h pixels whatever
// part overlaps, and it belongs to the caller.
uint8_t* GR_Surface_ReadRect(Texture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (t == nullptr || w <= 0 || h <= 0) return nullptr;
  const bool outside = x < 0 || y < 0 || int64_t(x) + w > t->width || int64_t(y) + h > t->height;
  if (!outside) return Graphics::ReadSurfacePixels(t, x, y, w, h);
  auto* out = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * size_t(h) * 4, __FILE__, __LINE__, true));
  if (out == nullptr) return nullptr;
  // Clips the rectangle to the texture. For a 100 by 100 texture with x = -10, y = -5, w = 50 and
  // h = 20 this gives columns 0 to 40 and rows 0 to 15, ends excluded.
  const int32_t x0 = x > 0 ? x : 0;
  const int32_t y0 = y > 0 ? y : 0;
  const int32_t x1 = int64_t(x) + w < t->width ? x + w : t->width;
  const int32_t y1 = int64_t(y) + h < t->height ? y + h : t->height;
  // Without any overlap, as with x = 120 on a texture 100 wide, nothing is read and the buffer is
  // returned as allocated.
  if (x1 > x0 && y1 > y0) {
    uint8_t* part = Graphics::ReadSurfacePixels(t, x0, y0, x1 - x0, y1 - y0);
    if (part == nullptr) {
      MemoryManager::Free(out);
      return nullptr;
    }
    const size_t row = size_t(x1 - x0) * 4;
    for (int32_t r = 0; r < y1 - y0; ++r) {
      // Moves each clipped row to its place in the full rectangle. In the example above the first
      // row goes to output row 5, column 10, which is byte (5 * 50 + 10) * 4 = 1040.
      std::memcpy(out + (size_t(y0 - y + r) * size_t(w) + size_t(x0 - x)) * 4, part + size_t(r) * row, row);
    }
    MemoryManager::Free(part);
  }
  return out;
}
