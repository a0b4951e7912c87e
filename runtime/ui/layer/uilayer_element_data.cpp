// UI-layer elements as script structs: the "layerElements" entries of flexpanel
// data, read into elements (import) and written back out (export).
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font_table.h"
#include "runtime/ui/layer/uilayer_element.h"
#include "runtime/value/arguments.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/object_def.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/struct.h"
#include "runtime/value/variable_ids.h"

namespace kw::uilayer {

namespace {

constexpr int32_t kObjectRef = 0x1000000, kSpriteRef = 0x1000001, kFontRef = 0x1000006, kSequenceRef = 0x1000009,
                  kInstanceRef = 0x4000001;

const char* const kOriginNames[] = {"TopLeft",    "TopCentre",   "TopRight",     "MiddleLeft",  "MiddleCentre",
                                    "MiddleRight", "BottomLeft", "BottomCentre", "BottomRight", "Custom"};

// Reads the keys of one entry and remembers which it used.
class Entry {
 public:
  explicit Entry(QkObjectBase* s) : s_(s) {}

  const RValue* Find(const char* key) {
    const int32_t id = Variable_GetOrAddId(key);
    const RValue* v = s_->FindSlot(id);
    if (!v || RValue_IsUnset(v)) return nullptr;
    used_.insert(id);
    return v;
  }
  void Use(const char* key) { used_.insert(Variable_GetOrAddId(key)); }
  int32_t Int(const char* key, int32_t fallback) {
    const RValue* v = Find(key);
    return v ? QkGetInt32(v, 0) : fallback;
  }
  float Real(const char* key, float fallback) {
    const RValue* v = Find(key);
    return v ? float(QkGetReal(v, 0)) : fallback;
  }
  bool Bool(const char* key, bool fallback) {
    const RValue* v = Find(key);
    return v ? QkGetBool(v, 0) : fallback;
  }
  // Required keys: the error, and false, when missing.
  const RValue* Required(const char* key) {
    const RValue* v = Find(key);
    if (!v) {
      Code_Error("Required key '%s' missing in flexpanel struct", key);
      failed = true;
    }
    return v;
  }
  // The first member no reader used, or null.
  const char* Unknown() const {
    const VariableMap* map = s_->m_variables;
    for (int32_t i = 0; map && i < map->capacity; ++i) {
      const VariableMapEntry& e = map->entries[i];
      if (e.hash == 0 || RValue_IsUnset(e.slot) || used_.count(e.id)) continue;
      return Variable_GetName(e.id);
    }
    return nullptr;
  }

  bool failed = false;

 private:
  QkObjectBase* s_;
  std::unordered_set<int32_t> used_;
};

bool ReadFlex(Entry& e, ElementFlexProperties* f) {
  f->visible = e.Bool("flexVisible", true);
  if (const RValue* a = e.Find("flexAnchor")) {
    const char* text = QkGetString(a, 0);
    int32_t found = -1;
    for (int32_t i = 0; i < 10 && text; ++i)
      if (std::strcmp(text, kOriginNames[i]) == 0) found = i;
    if (found < 0) {
      Code_Error("Invalid enum constant '%s' in flexpanel struct", text ? text : "");
      return false;
    }
    f->anchor = found;
  }
  f->stretchWidth = e.Bool("flexStretchWidth", false);
  f->stretchHeight = e.Bool("flexStretchHeight", false);
  f->tileHorizontal = e.Bool("flexTileHorizontal", false);
  f->tileVertical = e.Bool("flexTileVertical", false);
  f->keepAspect = e.Bool("flexStretchKeepAspect", false);
  return true;
}

// A required reference checked by a validity function (objects, fonts); -1
// with the getter's error when it is bad.
int32_t Asset(Entry& e, const char* key, int32_t tag, bool (*valid)(int32_t)) {
  const RValue* v = e.Required(key);
  if (!v) return -1;
  g_CodeErrorFlag = false;
  const int32_t index = QkGetRefChecked(v, 0, tag, valid, false, false);
  if (g_CodeErrorFlag || !valid(index)) {
    e.failed = true;
    return -1;
  }
  return index;
}

// A required reference into an asset table of `count` slots (sprites,
// sequences): the range getter, whose error names the table's size.
int32_t TableAsset(Entry& e, const char* key, int32_t tag, int32_t count, void* (*slot)(int32_t)) {
  const RValue* v = e.Required(key);
  if (!v) return -1;
  std::vector<void*> table(size_t(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) table[size_t(i)] = slot(i);
  g_CodeErrorFlag = false;
  const int32_t index = QkGetRef(v, 0, tag, count, table.empty() ? nullptr : table.data(), false, false);
  if (g_CodeErrorFlag || index < 0 || index >= count || table[size_t(index)] == nullptr) {
    e.failed = true;
    return -1;
  }
  return index;
}

void* SpriteSlot(int32_t i) { return Sprite_Get(i); }
void* SequenceSlot(int32_t i) { return SequenceManager::GetSequence(i); }

QkObjectBase* CopyStruct(QkObjectBase* from) {
  QkObjectBase* to = Struct_New();
  const VariableMap* map = from->m_variables;
  for (int32_t i = 0; to && map && i < map->capacity; ++i) {
    const VariableMapEntry& e = map->entries[i];
    if (e.hash != 0 && !RValue_IsUnset(e.slot)) to->AddValueMemberById(e.id, e.slot, 0);
  }
  return to;
}

std::unique_ptr<UILayerElement> Instance(Entry& e, ElementFlexProperties flex) {
  InstanceElementData d;
  d.flex = flex;
  d.elementOrder = e.Int("elementOrder", 0);
  d.objectIndex = Asset(e, "instanceObjectIndex", kObjectRef, Object_Exists);
  if (e.failed) return nullptr;
  e.Use("instanceId");
  QkObjectBase* vars = nullptr;
  if (const RValue* v = e.Find("instanceVariables")) {
    if (RValue_Kind(v) != VALUE_OBJECT || !v->obj) {
      Code_Error("'instanceVariables' in flexpanel element data must be a struct");
      return nullptr;
    }
    vars = v->obj;
  }
  d.offsetX = e.Real("instanceOffsetX", 0);
  d.offsetY = e.Real("instanceOffsetY", 0);
  d.scaleX = e.Real("instanceScaleX", 1);
  d.scaleY = e.Real("instanceScaleY", 1);
  d.imageSpeed = e.Real("instanceImageSpeed", 1);
  d.imageIndex = e.Real("instanceImageIndex", 1);
  d.colour = uint32_t(e.Int("instanceColour", 0));
  d.angle = e.Real("instanceAngle", 0);
  if (vars) {
    d.variables = CopyStruct(vars);
    if (d.variables) GCRootContainer_Add(d.variables);
  }
  return std::make_unique<UILayerInstance>(d);
}

std::unique_ptr<UILayerElement> Graphic(Entry& e, ElementFlexProperties flex, bool sequence) {
  GraphicElementData d;
  d.flex = flex;
  d.elementOrder = e.Int("elementOrder", 0);
  const char* p = sequence ? "sequence" : "sprite";
  auto key = [p](const char* suffix) {
    static thread_local std::string k;
    k = std::string(p) + suffix;
    return k.c_str();
  };
  d.assetIndex = sequence ? TableAsset(e, "sequenceIndex", kSequenceRef, SequenceManager::Capacity(), SequenceSlot)
                          : TableAsset(e, "spriteIndex", kSpriteRef, Sprite_Count(), SpriteSlot);
  if (e.failed) return nullptr;
  d.offsetX = e.Real(key("OffsetX"), 0);
  d.offsetY = e.Real(key("OffsetY"), 0);
  d.scaleX = e.Real(key("ScaleX"), 1);
  d.scaleY = e.Real(key("ScaleY"), 1);
  d.colour = uint32_t(e.Int(key("Colour"), sequence ? 0 : -1));
  d.imageSpeed = e.Real(key("ImageSpeed"), 1);
  d.speedType = e.Int(key("SpeedType"), 0);
  d.frameValue = e.Real(sequence ? "sequenceHeadPosition" : "spriteImageIndex", 0);
  d.angle = e.Real(key("Angle"), 0);
  if (sequence) return std::make_unique<UILayerSequenceGraphic>(std::move(d));
  return std::make_unique<UILayerSpriteGraphic>(std::move(d));
}

std::unique_ptr<UILayerElement> Text(Entry& e, ElementFlexProperties flex) {
  TextElementData d;
  d.flex = flex;
  d.elementOrder = e.Int("elementOrder", 0);
  d.fontIndex = Asset(e, "textFontIndex", kFontRef, Font_Exists);
  if (e.failed) return nullptr;
  d.offsetX = e.Real("textOffsetX", 0);
  d.offsetY = e.Real("textOffsetY", 0);
  d.scaleX = e.Real("textScaleX", 1);
  d.scaleY = e.Real("textScaleY", 1);
  d.angle = e.Real("textAngle", 0);
  d.colour = uint32_t(e.Int("textColour", 0));
  d.originX = e.Real("textOriginX", 0);
  d.originY = e.Real("textOriginY", 0);
  d.origin = e.Int("textOrigin", 0);
  const RValue* text = e.Required("textText");
  if (!text) return nullptr;
  const char* t = QkGetString(text, 0);
  d.text = t ? t : "";
  d.alignment = e.Int("textAlignment", 0);
  d.characterSpacing = e.Real("textCharacterSpacing", 0);
  d.lineSpacing = e.Real("textLineSpacing", 0);
  d.paragraphSpacing = e.Real("textParagraphSpacing", 0);
  d.frameWidth = e.Real("textFrameWidth", 0);
  d.frameHeight = e.Real("textFrameHeight", 0);
  d.wrap = e.Bool("textWrap", false);
  d.wrapMode = e.Real("textWrapMode", 0) != 0;
  return std::make_unique<UILayerTextItem>(std::move(d));
}

// ---- export ----

int64_t Ref(int32_t tag, int32_t index) { return int64_t(uint64_t(uint32_t(tag)) << 32 | uint32_t(index)); }

bool WriteFlex(QkObjectBase* s, const ElementFlexProperties& f) {
  s->AddBoolMember("flexVisible", f.visible, 0);
  const char* anchor = Origin_Name(f.anchor);
  if (!anchor) {
    Code_Error("Unrecognised constant value");
    return false;
  }
  s->AddStringMember("flexAnchor", anchor, 0);
  s->AddBoolMember("flexStretchWidth", f.stretchWidth, 0);
  s->AddBoolMember("flexStretchHeight", f.stretchHeight, 0);
  s->AddBoolMember("flexTileHorizontal", f.tileHorizontal, 0);
  s->AddBoolMember("flexTileVertical", f.tileVertical, 0);
  s->AddBoolMember("flexStretchKeepAspect", f.keepAspect, 0);
  return true;
}

}  // namespace

const char* Origin_Name(int32_t anchor) { return anchor >= 0 && anchor < 10 ? kOriginNames[anchor] : nullptr; }

void Element_FromStruct(QkObjectBase* entry, std::unique_ptr<UILayerElement>* element) {
  element->reset();
  if (!entry) {
    Code_Error("Unknown layer element type '%s' in flexpanel element data", "");
    return;
  }
  Entry e(entry);
  const RValue* typeValue = e.Required("type");
  if (!typeValue) return;
  const std::string type = QkGetString(typeValue, 0) ? QkGetString(typeValue, 0) : "";
  const bool known = type == "Instance" || type == "Sequence" || type == "Sprite" || type == "Text";
  if (!known) {
    Code_Error("Unknown layer element type '%s' in flexpanel element data", type.c_str());
    return;
  }
  ElementFlexProperties flex;
  if (!ReadFlex(e, &flex)) return;
  e.Use("elementId");
  if (type == "Instance") *element = Instance(e, flex);
  else if (type == "Sequence") *element = Graphic(e, flex, true);
  else if (type == "Sprite") *element = Graphic(e, flex, false);
  else *element = Text(e, flex);
  if (!*element) return;
  if (const char* unknown = e.Unknown()) Code_Error("Unknown property '%s' in flexpanel element data", unknown);
}

UILayerInstance::~UILayerInstance() {
  if (data.variables) GCRootContainer_Remove(data.variables);
}

namespace {

// What an element's pre-creation code sets, run on a new struct: the struct,
// or what the run left in its result.
QkObjectBase* PreCreateVariables(int32_t preCreateCode) {
  QkObjectBase* vars = Struct_New();
  CCode* code = Code_Get(preCreateCode);
  if (!vars || !code) return vars;
  RValue result;
  result.obj = vars;
  result.flags = 0;
  result.kind = VALUE_OBJECT;
  auto* self = reinterpret_cast<CInstance*>(vars);
  Code_Execute(self, self, code, &result, 1);
  QkObjectBase* out = RValue_Kind(&result) == VALUE_OBJECT && result.obj ? result.obj : vars;
  RValue_Free(&result);
  return out;
}

}  // namespace

QkObjectBase* UILayerInstance::to_struct() const {
  QkObjectBase* s = Struct_New();
  if (!s) return nullptr;
  s->AddStringMember("type", "Instance", 0);
  if (!WriteFlex(s, data.flex)) return nullptr;
  s->AddIntMember("elementOrder", data.elementOrder, 0);
  s->AddRefMember("instanceObjectIndex", Ref(kObjectRef, data.objectIndex), 0);
  s->AddObjectMember("instanceVariables", data.variables ? CopyStruct(data.variables) : PreCreateVariables(data.preCreateCode), 0);
  s->AddRealMember("instanceOffsetX", data.offsetX, 0);
  s->AddRealMember("instanceOffsetY", data.offsetY, 0);
  s->AddRealMember("instanceScaleX", data.scaleX, 0);
  s->AddRealMember("instanceScaleY", data.scaleY, 0);
  s->AddRealMember("instanceImageSpeed", data.imageSpeed, 0);
  s->AddRealMember("instanceImageIndex", data.imageIndex, 0);
  s->AddIntMember("instanceColour", int32_t(data.colour), 0);
  s->AddRealMember("instanceAngle", data.angle, 0);
  s->AddRefMember("instanceId", Ref(kInstanceRef, runtimeInstanceId), 0);
  s->AddIntMember("elementId", elementId, 0);
  return s;
}

QkObjectBase* UILayerSequenceGraphic::to_struct() const {
  QkObjectBase* s = Struct_New();
  if (!s) return nullptr;
  s->AddStringMember("type", "Sequence", 0);
  s->AddIntMember("elementId", elementId, 0);
  if (!WriteFlex(s, data.flex)) return nullptr;
  s->AddIntMember("elementOrder", data.elementOrder, 0);
  s->AddRefMember("sequenceIndex", Ref(kSequenceRef, data.assetIndex), 0);
  s->AddRealMember("sequenceOffsetX", data.offsetX, 0);
  s->AddRealMember("sequenceOffsetY", data.offsetY, 0);
  s->AddRealMember("sequenceScaleX", data.scaleX, 0);
  s->AddRealMember("sequenceScaleY", data.scaleY, 0);
  s->AddIntMember("sequenceColour", int32_t(data.colour), 0);
  s->AddRealMember("sequenceImageSpeed", data.imageSpeed, 0);
  s->AddIntMember("sequenceSpeedType", data.speedType, 0);
  s->AddRealMember("sequenceHeadPosition", data.frameValue, 0);
  s->AddRealMember("sequenceAngle", data.angle, 0);
  return s;
}

QkObjectBase* UILayerSpriteGraphic::to_struct() const {
  QkObjectBase* s = Struct_New();
  if (!s) return nullptr;
  s->AddStringMember("type", "Sprite", 0);
  if (!WriteFlex(s, data.flex)) return nullptr;
  s->AddIntMember("elementOrder", data.elementOrder, 0);
  s->AddRefMember("spriteIndex", Ref(kSpriteRef, data.assetIndex), 0);
  s->AddRealMember("spriteOffsetX", data.offsetX, 0);
  s->AddRealMember("spriteOffsetY", data.offsetY, 0);
  s->AddRealMember("spriteScaleX", data.scaleX, 0);
  s->AddRealMember("spriteScaleY", data.scaleY, 0);
  s->AddIntMember("spriteColour", int32_t(data.colour), 0);
  s->AddRealMember("spriteImageSpeed", data.imageSpeed, 0);
  s->AddIntMember("spriteSpeedType", data.speedType, 0);
  s->AddRealMember("spriteImageIndex", data.frameValue, 0);
  s->AddRealMember("spriteAngle", data.angle, 0);
  s->AddIntMember("elementId", elementId, 0);
  return s;
}

QkObjectBase* UILayerTextItem::to_struct() const {
  QkObjectBase* s = Struct_New();
  if (!s) return nullptr;
  s->AddStringMember("type", "Text", 0);
  s->AddIntMember("elementId", elementId, 0);
  s->AddIntMember("elementOrder", data.elementOrder, 0);
  if (!WriteFlex(s, data.flex)) return nullptr;
  s->AddRefMember("textFontIndex", Ref(kFontRef, data.fontIndex), 0);
  s->AddRealMember("textOffsetX", data.offsetX, 0);
  s->AddRealMember("textOffsetY", data.offsetY, 0);
  s->AddRealMember("textScaleX", data.scaleX, 0);
  s->AddRealMember("textScaleY", data.scaleY, 0);
  s->AddRealMember("textAngle", data.angle, 0);
  s->AddIntMember("textColour", int32_t(data.colour), 0);
  s->AddRealMember("textOriginX", data.originX, 0);
  s->AddRealMember("textOriginY", data.originY, 0);
  s->AddIntMember("textOrigin", data.origin, 0);
  s->AddStringMember("textText", data.text.c_str(), 0);
  s->AddIntMember("textAlignment", data.alignment, 0);
  s->AddRealMember("textCharacterSpacing", data.characterSpacing, 0);
  s->AddRealMember("textLineSpacing", data.lineSpacing, 0);
  s->AddRealMember("textParagraphSpacing", data.paragraphSpacing, 0);
  s->AddRealMember("textFrameWidth", data.frameWidth, 0);
  s->AddRealMember("textFrameHeight", data.frameHeight, 0);
  s->AddBoolMember("textWrap", data.wrap, 0);
  s->AddBoolMember("textWrapMode", data.wrapMode, 0);
  return s;
}

}  // namespace kw::uilayer
