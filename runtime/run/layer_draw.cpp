/*
 * Walks the current room's layers from the tail of its list, either performing one event on their
 * instances or drawing their visible elements. LayerOpen and LayerFinish bracket each visited
 * layer with its view set-up, effect methods, shader and end script, while a LayerWalk keeps the
 * place, because scripts may destroy or move layers and elements. Numeric layer scripts run on one
 * shared host instance, and once it exists an event pass can no longer be skipped for want of an
 * instance with the event. Clipping uses the device scissor, saved at the start of the draw pass
 * and put back after each layer that changed it.
 */
#include "runtime/run/layer_draw.h"

#include "runtime/gfx/camera.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/effect_script.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/primitives.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/view_camera.h"
#include "runtime/platform/views.h"
#include "runtime/run/element_draw.h"
#include "runtime/run/event.h"
#include "runtime/run/gui_space.h"
#include "runtime/run/layer.h"
#include "runtime/run/layer_cover.h"
#include "runtime/run/layer_text_draw.h"
#include "runtime/run/layer_walk.h"
#include "runtime/run/particle_hooks.h"
#include "runtime/run/room.h"
#include "runtime/run/room_draw.h"
#include "runtime/run/room_sequences.h"
#include "runtime/run/runner_data.h"
#include "runtime/run/tilemap_draw.h"
#include "runtime/script/arguments.h"
#include "runtime/script/script_table.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "runtime/world/object_lists.h"
#include "runtime/platform/real_to_int.h"

namespace {

// Under this mask an instance equals kDrawable only with 0x10 set and 0x1, 0x2 and 0x100000 all
// clear: flags of 0x11 leave 0x11 and fail.
constexpr uint32_t kDrawableMask = 0x100013;
constexpr uint32_t kDrawable = 0x10;
constexpr uint32_t kDestroyedMarks = 0x1 | 0x100000;
constexpr uint32_t kHostRunsScript = 0x400;

// Stands at -1 while no layer script or effect method runs; LayerRunScope is what changes it.
int32_t s_currentLayerId = -1;
// Null until a numeric layer script, or a caller of Layer_EnsureScriptHost, needs it; while held
// here it is also registered as a collector root.
CInstance* s_host = nullptr;

void SetArea(const float area[4]) { GR_D3D_SetViewArea(area[0], area[1], area[2], area[3]); }

bool Performs(const CInstance* inst, int32_t type, int32_t number) {
  return inst != nullptr && (inst->i_flags & kDrawableMask) == kDrawable && inst->i_object != nullptr &&
         inst->i_object->HasEvent(uint32_t(type), number);
}

void ApplyLayerDepth(const CLayer* layer) {
  GR_SetDepth(GR_DepthOverrideOn() ? GR_DepthOverrideValue() : float(layer->depth));
}

// View layers draw in coordinates local to the view being drawn.
void BeginScreenView(CLayer* layer) {
  // What is saved goes into the layer itself, so EndScreenView must be given the same layer.
  if (layer->type != LAYER_TYPE_VIEW) return;
  GR_D3D_GetViewport(&layer->savedViewport[0], &layer->savedViewport[1], &layer->savedViewport[2],
                     &layer->savedViewport[3]);
  CCamera* camera = g_CameraManager->GetActiveCamera();
  if (camera != nullptr) {
    // The begin script runs before the view is read, so a camera it moves or resizes is saved, and
    // later restored, as it left it.
    camera->RunBeginScript();
    camera->Apply();
    layer->savedCameraView[0] = camera->GetViewX();
    layer->savedCameraView[1] = camera->GetViewY();
    layer->savedCameraView[2] = camera->GetViewWidth();
    layer->savedCameraView[3] = camera->GetViewHeight();
  }
  CRoom* room = g_RunRoom;
  // With views off the viewport and the camera's origin stay as they are; EndScreenView makes the
  // same test before it restores the viewport.
  if (room == nullptr || !room->viewsEnabled) return;
  // The mask keeps the index within the eight views: 9 would pick view 1.
  const CView* v = room->views[g_RoomViewCurrent & 7];
  float sx, sy;
  Room_GetViewportScale(&sx, &sy);
  GR_D3D_SetViewport(Real_ToInt32(sx * float(v->xport)), Real_ToInt32(sy * float(v->yport)),
                     Real_ToInt32(sx * float(v->wport)), Real_ToInt32(sy * float(v->hport)));
  if (camera != nullptr) {
    // Same size, origin at zero: with a view at (300, 200), an element at x = 10 now lands 10
    // units from the view's left edge instead of far outside it.
    camera->SetupView(0, 0, layer->savedCameraView[2], layer->savedCameraView[3], 0);
  }
}

void EndScreenView(CLayer* layer) {
  if (layer->type != LAYER_TYPE_VIEW) return;
  CRoom* room = g_RunRoom;
  if (room != nullptr && room->viewsEnabled) {
    GR_D3D_SetViewport(layer->savedViewport[0], layer->savedViewport[1], layer->savedViewport[2],
                       layer->savedViewport[3]);
  }
  if (CCamera* camera = g_CameraManager->GetActiveCamera()) {
    // The end script runs before the saved rectangle is set up again, so that rectangle is what
    // remains afterwards.
    camera->RunEndScript();
    // A script may size the view anything: the whole part saturates.
    camera->SetupView(layer->savedCameraView[0], layer->savedCameraView[1],
                      float(Real_ToInt32(layer->savedCameraView[2])), float(Real_ToInt32(layer->savedCameraView[3])), 0);
  }
}

// The effect a layer carries while its effect is enabled, or null.
const EffectInstance* LayerEffect(const CLayer* layer) {
  return layer->effectEnabled != 0 ? EffectInstance_From(&layer->effect) : nullptr;
}

// The layer id and event scripts see while a layer's effect method or script
// runs, put back on every way out (a script error leaves the pass).
class LayerRunScope {
 public:
  // The initialiser list takes the old values before the body overwrites them. Scopes nest: if a
  // script of layer 5 leads to one of layer 3, the inner end puts back 5 and the outer end puts
  // back -1.
  LayerRunScope(int32_t layerId, int32_t type, int32_t number)
      : m_layer(s_currentLayerId), m_type(g_CurrentEventType), m_number(g_CurrentEventNumber) {
    s_currentLayerId = layerId;
    g_CurrentEventType = type;
    g_CurrentEventNumber = number;
  }
  ~LayerRunScope() {
    s_currentLayerId = m_layer;
    g_CurrentEventType = m_type;
    g_CurrentEventNumber = m_number;
  }
  // A copy would restore the same old values a second time, at its own end, over whatever had been
  // set since.
  LayerRunScope(const LayerRunScope&) = delete;
  LayerRunScope& operator=(const LayerRunScope&) = delete;

 private:
  int32_t m_layer, m_type, m_number;
};

// The effect's "layer_begin" / "layer_end" (a filter's own member or an effect
// struct's method): the layer id as argument, the draw pass being drawn as the
// current event.
void CallEffect(const CLayer* layer, const char* name, int32_t type, int32_t number) {
  const EffectInstance* fx = LayerEffect(layer);
  if (fx == nullptr) return;
  QkObjectBase* host = fx->Host();
  if (host == nullptr) return;
  // Must live until the call returns, since the method reads the layer id and event from the
  // globals it sets.
  const LayerRunScope scope(layer->id, type, number);
  RValue id;
  id.i32 = layer->id;
  id.flags = 0;
  id.kind = VALUE_INT32;
  Effect_CallMethod(host, name, 1, &id);
}

// The view set-up comes first so that "layer_begin" already runs in view-local coordinates; the
// layer's shader is set last, after the effect's method.
void LayerOpen(CLayer* layer, int32_t type, int32_t number, bool viewSetup) {
  if (viewSetup) BeginScreenView(layer);
  CallEffect(layer, "layer_begin", type, number);
  if (layer->shader != -1) Shader_Set(layer->shader);
}

// Undoes LayerOpen in reverse: "layer_end" runs with the layer's shader already reset but the
// view-local coordinates still standing.
void LayerClose(CLayer* layer, int32_t type, int32_t number, bool viewSetup) {
  if (layer->shader != -1) Shader_Reset();
  CallEffect(layer, "layer_end", type, number);
  if (viewSetup) EndScreenView(layer);
}

// The end of a layer's visit: its end script unless a script destroyed the layer
// meanwhile (what the visit opened on it is closed all the same).
void LayerFinish(const LayerWalk& walk, CLayer* layer, int32_t type, int32_t number, bool script, bool viewSetup) {
  // Runs ahead of LayerClose, so the end script still has the layer's shader and coordinates.
  if (script && !walk.CurrentGone()) Layer_RunScript(layer->id, layer->scriptEnd, type, number);
  LayerClose(layer, type, number, viewSetup);
}

// Nothing ends the pass before any layer is opened, Single visits just the layer of the one
// instance, and Full walks the whole list.
enum class PassPlan { Nothing, Full, Single };

// Whether any instance can have the event, without walking the layers.
PassPlan Plan(int32_t type, int32_t number, CInstance** single) {
  // Works from the list of objects that have the event, looking at the head of each one's own
  // instances. `single` is written only when the answer is Single.
  const int32_t c = ObjectLists_Count(type, number);
  const int32_t* items = ObjectLists_Items(type, number);
  if (c <= 0 || items == nullptr) return PassPlan::Nothing;
  if (c == 1) {
    const CObjectDef* object = Object_Get(items[0]);
    if (object == nullptr || object->m_ownInstances.head == nullptr) return PassPlan::Nothing;
    const ObjectInstanceNode* first = object->m_ownInstances.head;
    if (first->instance == nullptr || (first->instance->i_flags & kDestroyedMarks) != 0) return PassPlan::Nothing;
    // A second instance of the object rules out the short way, as the two may stand on different
    // layers.
    if (first->next != nullptr && first->next->instance != nullptr) return PassPlan::Full;
    *single = first->instance;
    return PassPlan::Single;
  }
  // With several objects one live head instance is enough for Full, even if it is the only
  // instance of them all.
  for (int32_t i = 0; i < c; ++i) {
    const CObjectDef* object = Object_Get(items[i]);
    if (object == nullptr || object->m_ownInstances.head == nullptr) continue;
    const CInstance* first = object->m_ownInstances.head->instance;
    if (first != nullptr && (first->i_flags & kDestroyedMarks) == 0) return PassPlan::Full;
  }
  return PassPlan::Nothing;
}

// The shared walk of the event passes. `pre`: the pre-draw variant (every visible
// layer, no view set-up, no depth, scripts always, clearing before the first event).
bool EventPass(const float area[4], int32_t type, int32_t number, int32_t mask, bool pre, bool clear) {
  // Set before the early returns, so the view area is in place even when the pass runs nothing.
  SetArea(area);
  CRoom* room = g_RunRoom;
  if (room == nullptr) return false;
  bool cleared = false;
  // The clear waits for the first event really performed: a pass that finds no performer leaves
  // the back buffer alone and returns false.
  auto perform = [&](CInstance* inst) {
    if (clear && !cleared) {
      // The top byte is forced to full alpha: 0x00123456 clears as 0xFF123456.
      GR_Draw_Clear(Window_GetColour() | 0xFF000000u);
      cleared = true;
    }
    Instance_PerformEvent(inst, inst, type, number);
  };
  const bool scripts = pre || s_host != nullptr;
  CInstance* single = nullptr;
  // Single can only come out while there is no host, and then `scripts` equals `pre`; that is why
  // the branch below tests `pre` alone. With a host each layer has to be visited for its scripts,
  // whether or not an instance has the event.
  const PassPlan plan = s_host != nullptr ? PassPlan::Full : Plan(type, number, &single);
  if (plan == PassPlan::Nothing) return false;
  // Scripts run between the steps may destroy or move any layer or element: the
  // walk keeps its place (and the layer it stands on) through them.
  LayerWalk walk;
  if (plan == PassPlan::Single) {
    CLayer* layer = room->GetLayerFromID(single->i_layerid);
    if (layer == nullptr || !layer->visible || (!pre && (layer->type & mask) == 0)) return false;
    walk.Enter(layer);
    LayerOpen(layer, type, number, !pre);
    if (pre) Layer_RunScript(layer->id, layer->scriptBegin, type, number);
    // Asked only after the layer is opened, because the effect method or begin script may have
    // changed the instance's flags; Plan looked at the destroyed marks alone.
    if (Performs(single, type, number)) {
      if (!pre) ApplyLayerDepth(layer);
      perform(single);
    }
    LayerFinish(walk, layer, type, number, pre, !pre);
    return cleared;
  }
  for (CLayer* layer = room->layerTail; layer != nullptr; layer = walk.NextLayer()) {
    walk.Enter(layer);
    // Skipped before LayerOpen, so there is nothing to close. The pre-draw variant takes any
    // visible layer and ignores the mask.
    if (!layer->visible || (!pre && (layer->type & mask) == 0)) continue;
    LayerOpen(layer, type, number, !pre);
    if (scripts) Layer_RunScript(layer->id, layer->scriptBegin, type, number);
    // Read after the begin script, so a depth that script gives the layer already counts for the
    // events.
    if (!pre) ApplyLayerDepth(layer);
    for (CLayerElementBase* e = walk.NextElement(); e != nullptr; e = walk.NextElement()) {
      // The walk is told of the element before its event runs, since the event may remove it.
      walk.StepFrom(e);
      if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_INSTANCE) {
        CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance;
        if (inst != nullptr) {
          // The first deactivated instance ends a room layer, which relies on deactivated
          // instances standing behind the active ones. Other layer types go on to the next
          // element.
          if ((inst->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0 && layer->type == LAYER_TYPE_ROOM) break;
          if (Performs(inst, type, number)) perform(inst);
        }
      } else if (layer->type == LAYER_TYPE_ROOM) {
        break;  // a room layer keeps its instances ahead of every other element
      }
    }
    LayerFinish(walk, layer, type, number, scripts, !pre);
  }
  return cleared;
}

// The clip in force within one layer. The rectangle is kept in the layer's own units, as the
// element gave it, so that the next element's can be compared with it directly.
struct Clip {
  bool active = false;
  float rect[4] = {0, 0, 0, 0};
};

void ApplyClip(const CLayer* layer, const float* r, Clip& clip, const int32_t saved[4]) {
  if (r == nullptr) {
    if (clip.active) {
      // What is already batched must be drawn under the old scissor before it changes; the same
      // holds for every scissor change here.
      Graphics::Flush();
      Graphics::SetScissor(saved[0], saved[1], saved[2], saved[3]);
      clip.active = false;
    }
    return;
  }
  // Neighbours with an equal clip share the scissor, which saves a flush and keeps them in one
  // batch.
  if (clip.active && clip.rect[0] == r[0] && clip.rect[1] == r[1] && clip.rect[2] == r[2] && clip.rect[3] == r[3]) return;
  float sx = 1, sy = 1;
  if (layer->type == LAYER_TYPE_VIEW) {
    if (const CCamera* camera = g_CameraManager->GetActiveCamera()) {
      int32_t vx, vy, vw, vh;
      GR_D3D_GetViewport(&vx, &vy, &vw, &vh);
      // A view 640 wide in a viewport of 1280 gives a scale of 2; a view of no width falls back to
      // 1 instead of dividing by zero.
      sx = camera->GetViewWidth() != 0 ? float(vw) / camera->GetViewWidth() : 1;
      sy = camera->GetViewHeight() != 0 ? float(vh) / camera->GetViewHeight() : 1;
    }
  }
  float ox = 0, oy = 0;
  if (g_RunRoom != nullptr && g_RunRoom->viewsEnabled) {
    int32_t vx, vy, vw, vh;
    GR_D3D_GetViewport(&vx, &vy, &vw, &vh);
    ox = float(vx);
    oy = float(vy);
  }
  float x = ox + sx * r[0], y = oy + sy * r[1];
  // Right and bottom are inclusive, hence the + 1: with r[0] = 10, r[2] = 19, a scale of 2 and a
  // viewport at 100, x is 120 and w is 20.
  float w = sx * (r[2] - r[0] + 1), h = sy * (r[3] - r[1] + 1);
  if (layer->type == LAYER_TYPE_GUI) {
    // Both corners are mapped and then subtracted, so an offset in the mapping does not leak into
    // the size. The far corner has to be worked out before x and y are overwritten.
    const float x2 = Display_GuiToWindowX(x + w), y2 = Display_GuiToWindowY(y + h);
    x = Display_GuiToWindowX(x);
    y = Display_GuiToWindowY(y);
    w = x2 - x;
    h = y2 - y;
  }
  Graphics::Flush();
  Graphics::SetScissor(Real_ToInt32(x), Real_ToInt32(y), Real_ToInt32(w), Real_ToInt32(h));
  clip.active = true;
  for (int i = 0; i < 4; ++i) clip.rect[i] = r[i];
}

void DrawElement(const float area[4], CLayer* layer, CLayerElementBase* e, bool* stop) {
  switch (LayerElement_Kind(e->kind)) {
    case LAYER_ELEMENT_BACKGROUND:
      Layer_DrawBackground(area, layer, static_cast<CLayerBackgroundElement*>(e));
      break;
    case LAYER_ELEMENT_INSTANCE: {
      auto* ie = static_cast<CLayerInstanceElement*>(e);
      // Ends the layer's drawing under the same condition as in EventPass, through `stop`, since a
      // break here would only leave the switch.
      if (ie->instance != nullptr && (ie->instance->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0 &&
          layer->type == LAYER_TYPE_ROOM) {
        *stop = true;
        return;
      }
      Layer_DrawInstance(ie);
      break;
    }
    case LAYER_ELEMENT_TILE_BATCH:
      Layer_DrawTileBatch(area, layer, static_cast<CLayerTileBatchElement*>(e));
      break;
    case LAYER_ELEMENT_SPRITE: Layer_DrawSprite(layer, static_cast<CLayerSpriteElement*>(e)); break;
    case LAYER_ELEMENT_TILEMAP:
      Tilemap_Draw(area, layer, static_cast<CLayerTilemapElement*>(e), 0, 0, 0);
      break;
    case LAYER_ELEMENT_TILE: Layer_DrawTile(area, layer, static_cast<CLayerTileElement*>(e)); break;
    case LAYER_ELEMENT_TEXT: Layer_DrawText(static_cast<CLayerTextElement*>(e)); break;
    case LAYER_ELEMENT_SEQUENCE: Layer_DrawSequence(layer, static_cast<CLayerSequenceElement*>(e)); break;
    case LAYER_ELEMENT_PARTICLES:
      // The hook may be unset, and particle elements then draw nothing.
      if (g_RunParticleHooks.drawElement != nullptr) {
        g_RunParticleHooks.drawElement(layer, static_cast<CLayerParticleElement*>(e));
      }
      break;
    default:
      break;
  }
}

}  // namespace

// A filter drawn for one of the first eight views is cut to it: the whole of
// the view's surface when it draws into one, else its port in window pixels.
bool Layer_FilterViewScissor(int32_t out[4]) {
  const CRoom* room = g_RunRoom;
  const int32_t v = g_RoomViewCurrent;
  if (room == nullptr || !room->viewsEnabled || v < 0 || v > 7) return false;
  const ViewSlot& slot = g_ViewTable.slots[v];
  // A surface id that no longer names a surface falls through to the port below.
  if (slot.surfaceId != -1 && GR_Surface_Exists(slot.surfaceId)) {
    out[0] = out[1] = 0;
    out[2] = GR_Surface_GetWidth(slot.surfaceId);
    out[3] = GR_Surface_GetHeight(slot.surfaceId);
    return true;
  }
  // Ports in target pixels: the scale room drawing gives the views' viewports.
  const float sx = g_RoomDraw.viewportScaleX, sy = g_RoomDraw.viewportScaleY;
  // A port at 320 under a scale of 1.5 starts at pixel 480.
  out[0] = Real_ToInt32(slot.portX * sx);
  out[1] = Real_ToInt32(slot.portY * sy);
  out[2] = Real_ToInt32(slot.portWidth * sx);
  out[3] = Real_ToInt32(slot.portHeight * sy);
  return true;
}

void Room_LayerEventPass(const float area[4], int32_t type, int32_t number, int32_t mask) {
  EventPass(area, type, number, mask, false, false);
}

bool Room_LayerEventPassRunsNothing(int32_t type, int32_t number) {
  CInstance* single = nullptr;
  // Repeats the tests by which EventPass returns before its walk, so the two must change together.
  // `single` is only there to satisfy Plan.
  return g_RunRoom == nullptr || (s_host == nullptr && Plan(type, number, &single) == PassPlan::Nothing);
}

bool Room_PreDrawPass(const float area[4], int32_t type, int32_t number, bool clear) {
  // The mask of 0 is not read, because EventPass skips that test when `pre` is set.
  return EventPass(area, type, number, 0, true, clear);
}

void Room_DrawLayers(const float area[4], int32_t mask) {
  CRoom* room = g_RunRoom;
  if (room == nullptr) return;
  SetArea(area);
  int32_t saved[4];
  Graphics::GetScissor(&saved[0], &saved[1], &saved[2], &saved[3]);
  LayerWalk walk;
  for (CLayer* layer = room->layerTail; layer != nullptr; layer = walk.NextLayer()) {
    walk.Enter(layer);
    // Layer_PassCovered comes last because it expects a visible layer of the mask and may ask for
    // texture pages. A covered layer is passed over before its depth or anything else is set.
    if (!layer->visible || (layer->type & mask) == 0 || Layer_PassCovered(layer, mask)) continue;
    // Set ahead of LayerOpen, unlike in the event passes, so that what the effect method and begin
    // script draw starts at the layer's depth too.
    ApplyLayerDepth(layer);
    LayerOpen(layer, 8, 0, true);
    Layer_RunScript(layer->id, layer->scriptBegin, 8, 0);
    Clip clip;
    bool stop = false;
    for (CLayerElementBase* e = walk.NextElement(); e != nullptr && !stop; e = walk.NextElement()) {
      // Done for hidden elements as well, or the walk would not get past them.
      walk.StepFrom(e);
      if (e->visible) {
        ApplyClip(layer, e->clipRect, clip, saved);
        DrawElement(area, layer, e, &stop);
      }
    }
    // Put back before the end script, which therefore draws without the last element's clip.
    if (clip.active) {
      Graphics::Flush();
      Graphics::SetScissor(saved[0], saved[1], saved[2], saved[3]);
    }
    LayerFinish(walk, layer, 8, 0, true, true);
  }
  // Draws what the last layers left batched, so that it does not wait for state set after this
  // pass.
  Graphics::Flush();
}

CInstance* Layer_EnsureScriptHost() {
  if (s_host == nullptr) {
    s_host = new CInstance(0, 0, 0, g_ObjectInternalIndex, false);
    // A collected object that only this pointer holds: a root for the rest of the run.
    GCRootContainer_Add(s_host);
  }
  return s_host;
}

// On every way out the locals unwind in reverse: the host's marks go first, then the result is
// freed, then the outer layer id and event return.
void Layer_RunScript(int32_t layerId, const RValue& script, int32_t type, int32_t number) {
  const uint32_t kind = RValue_Kind(&script);
  if (kind == VALUE_UNDEFINED || kind == VALUE_NULL || kind == VALUE_UNSET) return;
  const LayerRunScope scope(layerId, type, number);
  RValue result;
  RValue_SetUndefined(&result);
  struct FreeResult {
    RValue* value;
    ~FreeResult() { RValue_Free(value); }
  } freeResult{&result};
  // Taken before the host is asked for, so running a method does not create one.
  if (kind == VALUE_OBJECT) {
    // Methods run as the camera system's scripts do, on its shared instance.
    Method_CallIfCallable(g_CameraManager->GetScriptInstance(), &result, &script, 0, nullptr);
    return;
  }
  const int32_t index = RValue_ToInt32(&script);
  if (index == -1) return;
  // The first numeric script run makes the host, and from then on event passes visit layers for
  // their scripts too.
  CInstance* host = Layer_EnsureScriptHost();
  // For the length of the call the host counts as standing on the script's layer; the destructor
  // takes it off again even when the script raises an error.
  struct HostCall {
    CInstance* host;
    HostCall(CInstance* h, int32_t layer) : host(h) {
      host->i_flags |= kHostRunsScript;
      host->i_layerid = layer;
    }
    ~HostCall() {
      host->i_flags &= ~kHostRunsScript;
      host->i_layerid = -1;
    }
  } call(host, layerId);
  // Indices below 100000 are moved up by that amount and others pass unchanged, so 12 and 100012
  // run the same script.
  Script_Perform(index < 100000 ? index + 100000 : index, host, host, 0, &result, nullptr);
}

int32_t Layer_GetCurrentLayerId() { return s_currentLayerId; }
CInstance* Layer_GetScriptHost() { return s_host; }
void Layer_ResetScriptHost() {
  // The root has to go before the pointer is dropped, as the pointer is what identifies it.
  if (s_host != nullptr) GCRootContainer_Remove(s_host);
  s_host = nullptr;
}
