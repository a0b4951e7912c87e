#include "runtime/gfx/effect_instance.h"

#include <climits>
#include <cstring>
#include <memory>

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/effect_description.h"
#include "runtime/gfx/effect_script.h"
#include "runtime/gfx/filter_host.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/platform/console.h"
#include "runtime/script/array_access.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

namespace {

// Replaced descriptions stay until the table is cleared: instances point at them.
std::vector<std::unique_ptr<EffectDescription>> g_descriptions;
int32_t g_lastSerial = 0;

RValue TypedValue(int32_t type, double value) {
  RValue v;
  v.flags = 0;
  if (type == EFFECT_PARAM_FLOAT) {
    v.kind = VALUE_REAL;
    v.real = value;
  } else {
    v.i64 = 0;
    v.kind = VALUE_INT32;
    v.i32 = type == EFFECT_PARAM_BOOL ? (value != 0 ? 1 : 0) : static_cast<int32_t>(value);
  }
  return v;
}

RValue DefaultElement(const EffectParamDesc& param, int32_t i) {
  if (param.type == EFFECT_PARAM_SAMPLER) return TypedValue(EFFECT_PARAM_INT, Sprite_Find(param.sampler.c_str()));
  const double value = size_t(i) < param.defaults.size() ? param.defaults[size_t(i)] : 0.0;
  return TypedValue(param.type, value);
}

// The text of the global variable "<name>_info", or null.
const char* InfoText(const char* name) {
  const int32_t id = Variable_FindCodeId((std::string(name) + "_info").c_str());
  const RValue* slot = id >= 0 && g_GlobalObject != nullptr ? g_GlobalObject->FindSlot(id) : nullptr;
  if (slot == nullptr || RValue_Kind(slot) != VALUE_STRING || slot->str == nullptr) return nullptr;
  return slot->str->text;
}

}  // namespace

void EffectDescription_Register(const EffectDescription& description) {
  g_descriptions.push_back(std::make_unique<EffectDescription>(description));
}

const EffectDescription* EffectDescription_Find(const char* name) {
  if (name == nullptr) return nullptr;
  // The latest registration of a name wins.
  for (auto it = g_descriptions.rbegin(); it != g_descriptions.rend(); ++it) {
    if ((*it)->name == name) return it->get();
  }
  return nullptr;
}

void EffectDescription_Clear() { g_descriptions.clear(); }

EffectInstance::EffectInstance(const EffectDescription* description, QkObjectBase* host)
    : QkObjectBase(0, VALUE_UNSET), m_description(description) {
  m_objectKind = kObjectKindEffectInstance;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  m_creationEpoch = g_GCEpoch;
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  m_serial = g_lastSerial == INT32_MAX ? 0 : g_lastSerial + 1;
  g_lastSerial = m_serial;
  // Held by nobody yet: the host is made and filled under this owner.
  GCOwnerScope owner(this);
  m_host = host != nullptr ? host : Struct_New();
  GC_WriteBarrier(this, m_host);
  StoreDefaults();
  m_host->AddIntMember(kEffectSingleLayerMember, 0, 0);
}

EffectInstance::~EffectInstance() {
  if (m_tableSlot >= 0) GCObjectTable_Remove(this);
}

bool EffectInstance::Mark(uint32_t* markBits, int32_t bitCount) {
  if (!QkObjectBase::Mark(markBits, bitCount)) return false;
  if (m_host != nullptr) GC_QueueMark(m_host, false);
  return true;
}

void EffectInstance::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void EffectInstance::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

void EffectInstance::ClearWeakRefs() {
  m_host = nullptr;
  QkObjectBase::ClearWeakRefs();
}

void EffectInstance::StoreDefaults() {
  if (m_description == nullptr) return;
  GCOwnerScope owner(m_host);
  for (const EffectParamDesc& param : m_description->params) {
    const int32_t count = param.elements > 0 ? param.elements : 1;
    RValue value;
    if (count == 1) {
      value = DefaultElement(param, 0);
    } else {
      RValue_SetUndefined(&value);
      ArrayRef* array = Array_NewValue(&value, count);
      for (int32_t i = 0; array != nullptr && i < count; ++i) {
        const RValue element = DefaultElement(param, i);
        ArrayRef_StoreCopy(array, i, &element);
      }
    }
    m_host->AddValueMember(param.name.c_str(), &value, 0);
    RValue_Free(&value);
  }
}

void EffectInstance::GetParameterNames(RValue& result) const {
  if (m_host == nullptr || m_description == nullptr || m_description->params.empty()) return;
  const auto count = static_cast<int32_t>(m_description->params.size());
  ArrayRef* array = Array_NewValue(&result, count);
  for (int32_t i = 0; array != nullptr && i < count; ++i) {
    RValue name;
    RValue_SetUndefined(&name);
    Result_SetText(name, m_description->params[size_t(i)].name.c_str());
    ArrayRef_StoreCopy(array, i, &name);
    RValue_Free(&name);
  }
}

RValue* EffectInstance::GetParameter(const char* name) const {
  if (m_host == nullptr || m_description == nullptr || name == nullptr) return nullptr;
  for (const EffectParamDesc& param : m_description->params) {
    if (param.name == name) return m_host->GetOrAddMember(name);
  }
  return nullptr;
}

QkObjectBase* EffectInstance::GetParameterStruct() const {
  if (m_host == nullptr || m_description == nullptr || m_description->params.empty()) return nullptr;
  QkObjectBase* out = Struct_New();
  GCOwnerScope owner(out);
  out->m_className = "EffectParameterObject";
  for (const EffectParamDesc& param : m_description->params) {
    const RValue* slot = m_host->FindMember(param.name.c_str());
    RValue value;
    RValue_SetUndefined(&value);
    if (slot != nullptr && !RValue_IsUnset(slot)) RValue_CopyNew(&value, slot);
    out->AddValueMember(param.name.c_str(), &value, 0);
    RValue_Free(&value);
  }
  return out;
}

bool EffectInstance::SetParameter(const char* name, const RValue* value) {
  if (m_host == nullptr || value == nullptr || m_description == nullptr || name == nullptr) return false;
  for (const EffectParamDesc& param : m_description->params) {
    if (param.name == name) {
      m_host->AddValueMember(name, value, 0);
      return true;
    }
  }
  return false;
}

bool EffectInstance::SetParameters(QkObjectBase* values) {
  if (m_host == nullptr || m_description == nullptr || values == nullptr || m_description->params.empty()) {
    return false;
  }
  for (const EffectParamDesc& param : m_description->params) {
    const RValue* member = values->FindMember(param.name.c_str());
    if (member != nullptr && !RValue_IsUnset(member)) m_host->AddValueMember(param.name.c_str(), member, 0);
  }
  return true;
}

void EffectInstance::SetRawParameter(const char* name, int32_t type, double value) {
  if (m_host == nullptr || name == nullptr) return;
  const RValue v = TypedValue(type, value);
  m_host->AddValueMember(name, &v, 0);
}

RValue* EffectInstance::GetHostMember(const char* name) const {
  return m_host != nullptr && name != nullptr ? m_host->FindMember(name) : nullptr;
}

EffectInstance* EffectsManager_CreateEffect(const char* name) {
  if (name == nullptr) return nullptr;
  const EffectDescription* description = EffectDescription_Find(name);
  if (description == nullptr) {
    EffectDescription made;
    if (const char* info = InfoText(name)) {
      // The game describes the effect in a global "<name>_info" text.
      g_Console->Output("Info string found for filter/effect \"%s\":\n%s\n", name, info);
      if (!EffectDescription_Parse(&made, info)) return nullptr;
    } else if (std::strncmp(name, "_effect_", 8) == 0 || std::strncmp(name, "effect_", 7) == 0) {
      // A name alone describes an effect built by the script of that name...
      made.kind = EFFECT_KIND_EFFECT;
      made.scriptName = name;
    } else {
      // ...or a filter drawn with "<name>_shader", when there is one.
      made.kind = EFFECT_KIND_FILTER;
      made.shaderName = std::string(name) + "_shader";
      if (Shader_Find(made.shaderName.c_str()) < 0) return nullptr;
    }
    made.name = name;
    EffectDescription_Register(made);
    description = EffectDescription_Find(name);
  }
  if (description->kind == EFFECT_KIND_UNKNOWN) return nullptr;
  if (description->kind == EFFECT_KIND_EFFECT) {
    QkObjectBase* host = EffectScript_Construct(*description);
    if (host == nullptr) return nullptr;
    GCOwnerScope owner(host);
    return new EffectInstance(description, host);
  }
  if (description->kind != EFFECT_KIND_FILTER) return new EffectInstance(description);
  Shader* shader = Shader_Get(Shader_Find(description->shaderName.c_str()));
  if (shader == nullptr) return nullptr;
  return new EffectInstance(description, new FilterHost(shader, description));
}

bool EffectInstance_IsInstance(const RValue* value) { return EffectInstance_From(value) != nullptr; }

EffectInstance* EffectInstance_From(const RValue* value) {
  if (value == nullptr || RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return nullptr;
  if (value->obj->m_objectKind != kObjectKindEffectInstance) return nullptr;
  return static_cast<EffectInstance*>(value->obj);
}
