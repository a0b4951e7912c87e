// UI-layer elements at run time: creating their objects on a room layer, sizing
// them for the layout, placing them in their box, and removing them again.
#include <cmath>
#include <cstring>

#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/event.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/error_context.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/text_lines.h"
#include "runtime/ui/layer/uilayer_element.h"
#include "runtime/value/instance.h"
#include "runtime/script/code_execute.h"
#include "runtime/value/instance_lists.h"
#include "runtime/value/object_def.h"
#include "runtime/value/object_event.h"
#include "runtime/value/string_helpers.h"
#include "runtime/value/value_operators.h"

namespace kw::uilayer {

namespace {

// Makes the room objects behind UI elements and fits them to the layout. create_element builds the
// object and keeps its id in elementId; a later call can only move it to another layer. The layout
// then asks measure for a natural size and gives position the resulting box. Instances and text
// measure as zero until they have been created, so creation has to come first. Places are worked
// out from data plus the box on every pass, not from the last result, so repeated passes do not
// add up. Box edges are inclusive: a box from 10 to 109 is 100 wide.
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Size of the rectangle (0, 0)-(w, h) rotated by -angle about (ox, oy), plus one.
flex::Size RotatedSize(float w, float h, float ox, float oy, float angle) {
  // Callers pass sizes less one, the distance between the outermost pixels, and the plus one turns
  // it back: w = 63 gives 64. Near angle 0 the corners would give this same result, so the
  // trigonometry is skipped.
  if (std::fabs(angle) <= float(g_MathEpsilon)) return {w + 1, h + 1};
  const float c = std::cos(-angle * kDegToRad), s = std::sin(-angle * kDegToRad);
  const float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
  float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    const float dx = xs[i] - ox, dy = ys[i] - oy;
    // A 63 by 31 rectangle at 90 degrees about (0, 0) spans 0 to 31 in x and -63 to 0 in y, so the
    // size is 32 by 64. Another pivot shifts all four corners alike and leaves the size as it is.
    const float rx = ox + dx * c - dy * s, ry = oy + dx * s + dy * c;
    minX = std::fmin(minX, rx);
    maxX = std::fmax(maxX, rx);
    minY = std::fmin(minY, ry);
    maxY = std::fmax(maxY, ry);
  }
  return {maxX - minX + 1, maxY - minY + 1};
}

flex::Size SpriteNaturalSize(int32_t sprite, float scaleX, float scaleY, float angle) {
  const CSprite* spr = Sprite_Get(sprite);
  if (!spr) return {0, 0};
  const float sx = std::fabs(scaleX), sy = std::fabs(scaleY);
  return RotatedSize(float(spr->width) * sx - 1, float(spr->height) * sy - 1, float(spr->originX) * sx,
                     float(spr->originY) * sy, angle);
}

bool StyleAuto(const flex::Value& v) { return v.unit == flex::Unit::Auto; }

flex::Size KeepAspect(const ElementFlexProperties& f, flex::Size natural, const flex::Node* node, float aw, float ah) {
  if (!f.keepAspect || !(f.stretchWidth || f.stretchHeight)) return natural;
  const flex::Style& s = node->GetStyle();
  return KeepAspectSize(natural.width, natural.height, aw, ah, StyleAuto(s.dimension[0]), StyleAuto(s.dimension[1]));
}

// Create-or-move: true when the element already has (or had) a runtime object.
bool MoveExisting(int32_t elementId, CLayer* layer) {
  // An id of -1 means that no room object was registered. With any other id the answer is true
  // even if the room or the object is gone, so the caller does not make a second one.
  if (elementId == -1) return false;
  CLayer* current = nullptr;
  if (g_RunRoom) {
    if (CLayerElementBase* e = g_RunRoom->GetElementFromID(elementId, &current); e && current != layer)
      g_RunRoom->MoveElementToLayer(e, layer);
  }
  return true;
}

void SetClip(CLayerElementBase* e, const Rect& clip) {
  // The four floats are allocated on the first clip and reused on later passes; if the allocation
  // fails, the element stays without a clip.
  if (!e->clipRect) e->clipRect = static_cast<float*>(MemoryManager::Alloc(4 * sizeof(float), __FILE__, __LINE__, false));
  if (!e->clipRect) return;
  e->clipRect[0] = clip.left;
  e->clipRect[1] = clip.top;
  e->clipRect[2] = clip.right;
  e->clipRect[3] = clip.bottom;
}

template <typename T>
T* FindElement(int32_t id, int32_t kind) {
  if (!g_RunRoom || id == -1) return nullptr;
  CLayerElementBase* e = g_RunRoom->GetElementFromID(id);
  return e && LayerElement_Kind(e->kind) == kind ? static_cast<T*>(e) : nullptr;
}

char* CopyName(const std::string& name, bool named) { return named ? Memory_StrDup(name.c_str()) : nullptr; }

// What a sprite or sequence graphic gives its room element alike: scale,
// colour, angle (none while stretched), offset, name, order and owner.
template <typename Element>
void FillGraphicElement(Element* e, const GraphicElementData& data, int32_t order, UILayerElement* owner) {
  e->xscale = data.scaleX;
  e->yscale = data.scaleY;
  // The low 24 bits are the blend colour and the top byte is the alpha: 0x80FFFFFF gives white at
  // 128 / 255, about 0.5.
  e->blend = data.colour & 0xFFFFFF;
  e->alpha = float(data.colour >> 24) / 255.0f;
  e->angle = data.flex.stretchWidth || data.flex.stretchHeight ? 0.0f : data.angle;
  e->x = data.offsetX;
  e->y = data.offsetY;
  e->name = CopyName(data.name, data.named);
  e->orderKey = order;
  e->owner = owner;
}

// Text, font and spacing come from the room element, but scale and wrapping from the settings:
// position overwrites the room element's scale, and measuring with that would feed one pass into
// the next.
void MeasureText(const CLayerTextElement* t, const TextElementData& d, float availableWidth, float* w, float* h) {
  const char* text = t->text ? t->text : "";
  if (d.wrap) {
    // Wrapping happens in unscaled text units, so the available width is divided by the scale: 300
    // at scaleX 2 wraps at 150, and the result is scaled up again at the end. A scale of 0 cannot
    // divide, so the width is then used as it is.
    float width = d.flex.stretchWidth ? (d.scaleX != 0 ? availableWidth / d.scaleX : availableWidth) : d.frameWidth;
    // A width beyond the integers (an unbounded pass) wraps nowhere.
    const float wrapWidth = std::isfinite(width) && std::fabs(width) < 2.0e9f ? std::trunc(width) : 2.0e9f;
    GR_Text_MeasureExt(text, t->font, wrapWidth, true, t->wrapMode, w, t->charSpacing, t->lineSpacing,
                       t->paragraphSpacing, h);
  } else {
    GR_Text_Measure(text, t->font, w, h, t->charSpacing, t->lineSpacing, t->paragraphSpacing);
  }
  *w *= d.scaleX;
  *h *= d.scaleY;
}

}  // namespace

// The flag is cleared first because create_element may be further up the call stack, inside an
// event that caused this deletion; its own copy of the shared pointer outlives the element and
// tells it to stop.
UILayerElement::~UILayerElement() {
  *m_alive = false;
  if (elementId != -1 && g_RunRoom) g_RunRoom->RemoveElementById(elementId, false, true, true);
}

// ---- instance ----

void UILayerInstance::create_element(CLayer* layer, bool runEvents) {
  if (MoveExisting(elementId, layer) || !layer || !g_RunRoom || !Object_Exists(data.objectIndex)) return;
  const int32_t id = data.instanceId >= 0 ? data.instanceId : Instance_NextId();
  auto* inst = new CInstance(data.offsetX, data.offsetY, id, data.objectIndex, true);
  inst->i_createcode = Code_Get(data.creationCode);
  inst->i_precreatecode = Code_Get(data.preCreateCode);
  inst->SetImageXScale(data.scaleX);
  inst->SetImageYScale(data.scaleY);
  inst->i_imagespeed = data.imageSpeed;
  inst->SetImageIndexRaw(data.imageIndex);
  inst->i_imageblend = data.colour & 0xFFFFFF;
  inst->i_imagealpha = float(data.colour >> 24) / 255.0f;
  inst->SetImageAngle(data.angle);
  inst->UpdateSimpleDraw();
  g_CurrentObjectIndex = data.objectIndex;
  // The body is built with the angle from the settings, so this call stays between SetImageAngle
  // above and the reset to 0 below.
  inst->BuildPhysicsFixture(g_RunRoom);
  // A stretched instance is never rotated (its body keeps the angle it was made with).
  if (data.flex.stretchWidth || data.flex.stretchHeight) inst->SetImageAngle(0);
  g_RunRoom->AddInstanceToLayer(layer, inst, order);
  runtimeInstanceId = inst->i_id;
  // Both links, elementId and owner, are set before any event runs, so a move or scale made from
  // the create event can already find this UI element.
  if (auto* e = static_cast<CLayerInstanceElement*>(g_RunRoom->instanceElementMap.Find(inst->i_id))) {
    elementId = e->id;
    e->owner = this;
  }
  g_RunRoom->AddInstance(inst);
  // The id is read while the pointer is still good; after the events the layer is looked up by it
  // and compared with the pointer before anything is read from the layer.
  const int32_t layerId = layer->id;
  if (runEvents) {
    // Either event may delete this element's panel, and the element with it
    // (its instance is destroyed then): nothing of it is read afterwards.
    const std::shared_ptr<bool> alive = m_alive;
    const int32_t object = data.objectIndex;
    Instance_PerformEventObject(inst, inst, object, EVENT_PRECREATE, 0, true);
    if (!*alive) return;
    // Applied between the two events: the variables override what pre-create set, and the create
    // event already sees them.
    if (data.variables) Instance_ApplyStructVariables(inst, data.variables);
    inst->i_flags |= INSTANCE_FLAG_CREATED;
    Instance_PerformEventObject(inst, inst, object, EVENT_CREATE, 0, true);
    if (!*alive) return;
  } else if (data.variables) {
    Instance_ApplyStructVariables(inst, data.variables);
  }
  // The events may have deleted the room layer too.
  if (g_RunRoom && g_RunRoom->GetLayerFromID(layerId) == layer && !layer->visible) inst->Deactivate();
}

flex::Size UILayerInstance::measure(const flex::Node* node, float aw, float ah) {
  CInstance* inst = runtimeInstanceId >= 0 ? Instance_FindById(runtimeInstanceId) : nullptr;
  if (!inst) return {0, 0};
  // The sprite is the one the instance shows now, while scale and angle come from the settings,
  // because position may have replaced the instance's own scale with a stretched one.
  return KeepAspect(data.flex, SpriteNaturalSize(inst->i_spriteindex, data.scaleX, data.scaleY, data.angle), node, aw, ah);
}

void UILayerInstance::position(const Rect& box, const Rect& clip, bool setClip) {
  if (elementId == -1 || !g_RunRoom) return;
  auto* le = FindElement<CLayerInstanceElement>(elementId, LAYER_ELEMENT_INSTANCE);
  if (!le) {
    // The instance moved to a new layer element: follow it by instance id.
    le = static_cast<CLayerInstanceElement*>(g_RunRoom->instanceElementMap.Find(runtimeInstanceId));
    if (!le) return;
    elementId = le->id;
    le->owner = this;
  }
  CInstance* inst = le->instance;
  if (!inst) return;
  float ax, ay;
  AnchorPoint(box, data.flex.anchor, &ax, &ay);
  const float bw = box.right - box.left + 1, bh = box.bottom - box.top + 1;
  float x = data.offsetX, y = data.offsetY;
  if (const CSprite* spr = Sprite_Get(inst->i_spriteindex)) {
    const flex::Size s = RotatedSize(float(spr->width) - 1, float(spr->height) - 1, float(spr->originX),
                                     float(spr->originY), data.angle);
    const float sw = s.width, sh = s.height;
    const ElementFlexProperties& f = data.flex;
    if (f.stretchWidth && f.stretchHeight) {
      float tw = bw, th = bh;
      if (f.keepAspect) {
        // Finds the largest size of ratio k that fits the box. For 200 by 100 in a box of 300 by
        // 100, k is 2 and 300 exceeds 200, so the width becomes 200 and the height stays 100; the
        // 100 left over moves x by 50 to centre the instance.
        const float k = sw / sh;
        if (bw > k * bh) tw = k * bh; else th = bw / k;
      }
      inst->SetImageXScale(tw / sw);
      inst->SetImageYScale(th / sh);
      if (f.keepAspect) {
        x = data.offsetX - (tw - bw) * 0.5f;
        y = data.offsetY - (th - bh) * 0.5f;
      }
    } else if (f.stretchWidth) {
      inst->SetImageXScale(bw / sw);
      if (f.keepAspect) {
        // Copies the scale just set, so the order matters. For 200 by 100 in a box 300 wide and
        // 100 high, the scale is 1.5 and the height 150, so y moves up by 25 and the excess is
        // shared between top and bottom.
        inst->SetImageYScale(inst->i_imagescalex);
        y = data.offsetY - (sh * inst->i_imagescaley - bh) * 0.5f;
      }
    } else if (f.stretchHeight) {
      inst->SetImageYScale(bh / sh);
      if (f.keepAspect) {
        inst->SetImageXScale(inst->i_imagescaley);
        x = data.offsetX - (sw * inst->i_imagescalex - bw) * 0.5f;
      }
    }
  }
  inst->SetPosition(x + ax, y + ay);
  if (setClip) SetClip(le, clip);
}

// ---- sequence ----

void UILayerSequenceGraphic::create_element(CLayer* layer, bool) {
  if (MoveExisting(elementId, layer) || !layer || !g_RunRoom) return;
  CLayerSequenceElement* e = Layer_NewSequenceElement();
  if (!e) return;
  e->sequenceIndex = data.assetIndex;
  e->headPosition = data.frameValue;
  e->speedType = data.speedType;
  e->speedScale = data.imageSpeed;
  FillGraphicElement(e, data, order, this);
  elementId = g_RunRoom->AddElementToLayer(layer, e, true);
}

flex::Size UILayerSequenceGraphic::measure(const flex::Node*, float, float) {
  // The stored size of the asset, not scaled and not rotated: the two words of
  // the sequence record after its volume.
  const CSequence* seq = SequenceManager::GetSequence(data.assetIndex);
  if (!seq) return {0, 0};
  return {float(int32_t(seq->reserved[0])), float(int32_t(seq->reserved[1]))};
}

void UILayerSequenceGraphic::position(const Rect& box, const Rect& clip, bool setClip) {
  auto* e = FindElement<CLayerSequenceElement>(elementId, LAYER_ELEMENT_SEQUENCE);
  if (!e) return;
  float ax, ay;
  AnchorPoint(box, data.flex.anchor, &ax, &ay);
  e->x = data.offsetX + ax;
  e->y = data.offsetY + ay;
  const ElementFlexProperties& f = data.flex;
  const CSequence* seq = f.stretchWidth || f.stretchHeight ? SequenceManager::GetSequence(data.assetIndex) : nullptr;
  // Stretched: the element's scale is replaced by the box over the asset's stored
  // size (an asset without a size keeps the element's own).
  const float l = seq != nullptr ? float(int32_t(seq->reserved[0])) : 0.0f;
  const float r = seq != nullptr ? float(int32_t(seq->reserved[1])) : 0.0f;
  if (l > 0 && r > 0) {
    const float bw = box.right - box.left + 1, bh = box.bottom - box.top + 1;
    // u is the height and v the width; an axis that is not stretched starts at the asset's own
    // size.
    float u = f.stretchHeight ? bh : r;
    float v = f.stretchWidth ? bw : l;
    if (f.keepAspect) {
      const float k = l / r;
      if (f.stretchWidth && f.stretchHeight) {
        if (v > k * u) v = k * u; else u = v / k;
      } else if (f.stretchWidth) {
        u = v / k;
      } else {
        v = k * u;
      }
    }
    e->xscale = v / l;
    e->yscale = u / r;
  }
  if (setClip) SetClip(e, clip);
}

// ---- sprite ----

void UILayerSpriteGraphic::create_element(CLayer* layer, bool) {
  if (MoveExisting(elementId, layer) || !layer || !g_RunRoom) return;
  CLayerSpriteElement* e = Layer_NewSpriteElement();
  if (!e) return;
  e->spriteIndex = data.assetIndex;
  e->animTime = data.frameValue;
  e->imageIndex = data.frameValue;
  e->imageSpeed = data.imageSpeed;
  e->speedType = data.speedType;
  e->tileHorizontal = data.flex.tileHorizontal ? 1 : 0;
  e->tileVertical = data.flex.tileVertical ? 1 : 0;
  FillGraphicElement(e, data, order, this);
  elementId = g_RunRoom->AddElementToLayer(layer, e, true);
  if (elementId == -1) g_Console->Output("Attempting to add a sprite element with an index of -1\n");
}

flex::Size UILayerSpriteGraphic::measure(const flex::Node* node, float aw, float ah) {
  return KeepAspect(data.flex, SpriteNaturalSize(data.assetIndex, data.scaleX, data.scaleY, data.angle), node, aw, ah);
}

void UILayerSpriteGraphic::position(const Rect& box, const Rect& clip, bool setClip) {
  auto* e = FindElement<CLayerSpriteElement>(elementId, LAYER_ELEMENT_SPRITE);
  if (!e) return;
  float ax, ay;
  AnchorPoint(box, data.flex.anchor, &ax, &ay);
  const float bw = box.right - box.left + 1, bh = box.bottom - box.top + 1;
  e->x = data.offsetX + ax;
  e->y = data.offsetY + ay;
  const ElementFlexProperties& f = data.flex;
  if (f.stretchWidth || f.stretchHeight) {
    if (const CSprite* spr = Sprite_Get(e->spriteIndex)) {
      const float sw = float(spr->width), sh = float(spr->height);
      float a = f.stretchHeight ? bh : data.scaleY * sh;
      float c = f.stretchWidth ? bw : data.scaleX * sw;
      if (f.keepAspect) {
        // The ratio kept is that of the scaled sprite, with c as width and a as height. A 100 by
        // 100 sprite at scales 2 and 1 has k = 2, so a box of 100 by 100 gives it 100 by 50, and
        // the scales become 1 and 0.5.
        const float k = (data.scaleX * sw) / (data.scaleY * sh);
        if (f.stretchWidth && f.stretchHeight) {
          if (c > k * a) c = k * a; else a = c / k;
        } else if (f.stretchWidth) {
          a = c / k;
        } else {
          c = k * a;
        }
      }
      e->xscale = c / sw;
      e->yscale = a / sh;
    }
  }
  e->tileX = box.left;
  e->tileY = box.top;
  e->tileWidth = bw;
  e->tileHeight = bh;
  // The clip follows the tile flags the room element has now.
  const bool tileH = e->tileHorizontal != 0, tileV = e->tileVertical != 0;
  if (setClip) {
    Rect r = clip;
    // A tiled axis is limited to the overlap of box and clip: box 10 to 109 with clip 50 to 200
    // gives 50 to 109. The other axis keeps the clip.
    if (tileH) {
      r.left = std::fmax(box.left, clip.left);
      r.right = std::fmin(box.right, clip.right);
    }
    if (tileV) {
      r.top = std::fmax(box.top, clip.top);
      r.bottom = std::fmin(box.bottom, clip.bottom);
    }
    SetClip(e, r);
  } else if (tileH || tileV) {
    // A tiled sprite is cut at its box even when no clip is asked for. An untiled axis takes its
    // bounds from clip, so clip must hold usable values even with setClip false.
    SetClip(e, {tileH ? box.left : clip.left, tileV ? box.top : clip.top, tileH ? box.right : clip.right,
                tileV ? box.bottom : clip.bottom});
  }
}

// ---- text ----

void UILayerTextItem::create_element(CLayer* layer, bool) {
  if (MoveExisting(elementId, layer) || !layer || !g_RunRoom) return;
  CLayerTextElement* e = Layer_NewTextElement();
  if (!e) return;
  e->x = data.offsetX;
  e->y = data.offsetY;
  e->font = data.fontIndex;
  e->xscale = data.scaleX;
  e->yscale = data.scaleY;
  e->angle = data.angle;
  e->blend = data.colour & 0xFFFFFF;
  e->alpha = float(data.colour >> 24) / 255.0f;
  e->xorigin = data.originX;
  e->yorigin = data.originY;
  e->origin = data.origin;
  e->text = Memory_StrDup(data.text.c_str());
  e->alignment = data.alignment;
  e->charSpacing = data.characterSpacing;
  e->lineSpacing = data.lineSpacing;
  e->paragraphSpacing = data.paragraphSpacing;
  e->frameWidth = data.frameWidth;
  e->frameHeight = data.frameHeight;
  e->wrap = data.wrap ? 1 : 0;
  e->wrapMode = data.wrapMode ? 1 : 0;
  e->name = CopyName(data.name, data.named);
  e->orderKey = order;
  e->owner = this;
  elementId = g_RunRoom->AddElementToLayer(layer, e, true);
}

flex::Size UILayerTextItem::measure(const flex::Node* node, float aw, float ah) {
  auto* e = FindElement<CLayerTextElement>(elementId, LAYER_ELEMENT_TEXT);
  if (!e) return {0, 0};
  float w = 0, h = 0;
  MeasureText(e, data, aw, &w, &h);
  // Wrapped text already has its height from the width it was given, so no aspect fit is applied.
  if (data.wrap) return {w, h};
  return KeepAspect(data.flex, {w, h}, node, aw, ah);
}

void UILayerTextItem::position(const Rect& box, const Rect& clip, bool setClip) {
  auto* e = FindElement<CLayerTextElement>(elementId, LAYER_ELEMENT_TEXT);
  if (!e) return;
  const float bw = box.right - box.left + 1, bh = box.bottom - box.top + 1;
  float tw = 0, th = 0;
  MeasureText(e, data, bw, &tw, &th);
  const ElementFlexProperties& f = data.flex;
  // Wrapped text is never scaled to fit: a stretched width changes where the lines break instead.
  if (data.wrap || !(f.stretchWidth || f.stretchHeight)) {
    e->xscale = data.scaleX;
    e->yscale = data.scaleY;
  } else {
    float o = f.stretchWidth ? bw : tw, m = f.stretchHeight ? bh : th;
    if (f.keepAspect) {
      const float k = tw / th;
      if (f.stretchWidth && f.stretchHeight) {
        if (o > k * m) o = k * m; else m = o / k;
      } else if (f.stretchWidth) {
        m = o / k;
      } else {
        o = k * m;
      }
    }
    // tw already includes scaleX, so multiplying by it gives o over the unscaled width: 40 units
    // at scaleX 2 measure 80, and fitting them to 160 gives 160 * 2 / 80 = 4.
    if (f.stretchWidth || f.keepAspect) e->xscale = o * data.scaleX / tw;
    if (f.stretchHeight || f.keepAspect) e->yscale = m * data.scaleY / th;
  }
  float ax, ay;
  AnchorPoint(box, f.anchor, &ax, &ay);
  e->x = data.offsetX + ax;
  e->y = data.offsetY + ay;
  // The frame is in unscaled units, so this must follow the scales being set above: a box 200 wide
  // at xscale 2 gives a frame of 100.
  e->frameWidth = f.stretchWidth ? bw / e->xscale : data.frameWidth;
  e->frameHeight = f.stretchHeight ? bh / e->yscale : data.frameHeight;
  if (setClip) SetClip(e, clip);
}

}  // namespace kw::uilayer
