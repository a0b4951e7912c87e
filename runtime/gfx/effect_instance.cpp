/*
 * Keeps the description table and builds effect instances from it. EffectsManager_CreateEffect
 * obtains a description, makes the host its kind calls for and joins the two in an EffectInstance,
 * whose constructor writes the defaults to the host. Parameter values live on the host alone; the
 * instance's methods use the description to decide which names are declared. The instance holds
 * plain pointers to both: Mark keeps the host alive for the collector, while the description stays
 * valid only until EffectDescription_Clear.
 */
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
#include "runtime/platform/real_to_int.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

namespace {

// The description sits behind a unique_ptr so that its address stays the same when the vector
// grows; instances hold that address. Storing it by value would leave them dangling after a later
// registration.
struct StoredDescription {
  std::string key;
  std::unique_ptr<EffectDescription> description;
};
// Replaced descriptions stay until the table is cleared: instances point at them.
std::vector<StoredDescription> g_descriptions;
int32_t g_lastSerial = 0;

// One value of a block as the host stores it; `ok` is false for a type the
// engine does not know.
RValue StoredValue(int32_t type, const EffectValueBlock& values, size_t i, bool* ok) {
  RValue v;
  v.flags = 0;
  *ok = true;
  switch (type) {
    case EFFECT_PARAM_FLOAT:
      v.kind = VALUE_REAL;
      // Rounded to float first, so a default of 0.1 is stored as about 0.10000000149, the value a
      // float holds.
      v.real = double(float(values.Number(i)));
      return v;
    case EFFECT_PARAM_INT:
    case EFFECT_PARAM_BOOL:
    case EFFECT_PARAM_SAMPLER:
      v.i64 = 0;
      v.kind = VALUE_INT32;
      if (type == EFFECT_PARAM_SAMPLER) {
        v.i32 = Sprite_Find(values.Sprite(i));
      } else if (type == EFFECT_PARAM_BOOL) {
        v.i32 = values.Number(i) != 0 ? 1 : 0;
      } else {
        v.i32 = Real_ToInt32(values.Number(i));
      }
      return v;
    default:
      *ok = false;
      RValue_SetReal(&v, 0);
      return v;
  }
}

// The text of the global variable "<name>_info", or null.
const char* InfoText(const char* name) {
  const int32_t id = Variable_FindCodeId((std::string(name) + "_info").c_str());
  const RValue* slot = id >= 0 && g_GlobalObject != nullptr ? g_GlobalObject->FindSlot(id) : nullptr;
  if (slot == nullptr || RValue_IsUnset(slot)) return nullptr;
  return QkGetString(slot, 0);
}

// The description of a name: the one stored, else the game's "<name>_info"
// text, else the name alone; a made one is stored under the name. Null only
// when the info text does not parse (the error is raised).
const EffectDescription* GetDescription(const char* name) {
  // The table is asked first, so once a name has a description, later changes to its "_info"
  // global have no effect until the table is cleared.
  if (const EffectDescription* found = EffectDescription_Find(name)) return found;
  EffectDescription made;
  if (const char* info = InfoText(name)) {
    g_Console->Output("Info string found for filter/effect \"%s\":\n%s\n", name, info);
    // Returns before anything is registered, so the next request for this name reads the text
    // again.
    if (!EffectDescription_Parse(&made, info)) return nullptr;
  } else {
    made.name = made.displayName = name;
    // 7 and 8 are the lengths of the two prefixes. "effect_rain" becomes a script effect run by
    // that script, while "rain" becomes a filter using "rain_shader".
    if (std::strncmp(name, "effect_", 7) == 0 || std::strncmp(name, "_effect_", 8) == 0) {
      made.kind = EFFECT_KIND_EFFECT;
      made.scriptName = name;
    } else {
      made.kind = EFFECT_KIND_FILTER;
      made.shaderName = std::string(name) + "_shader";
    }
  }
  // Registering copies the local description, so the lookup afterwards is needed to return the
  // stored one, which outlives this call.
  EffectDescription_Register(name, made);
  return EffectDescription_Find(name);
}

}  // namespace

// Appends even when the key is already present; the search from the back makes the newer entry
// win. A null key is stored as "".
void EffectDescription_Register(const char* key, const EffectDescription& description) {
  g_descriptions.push_back({key != nullptr ? key : "", std::make_unique<EffectDescription>(description)});
}

const EffectDescription* EffectDescription_Find(const char* name) {
  if (name == nullptr) return nullptr;
  // The latest registration of a name wins.
  for (auto it = g_descriptions.rbegin(); it != g_descriptions.rend(); ++it) {
    if (it->key == name) return it->description.get();
  }
  return nullptr;
}

void EffectDescription_Clear() { g_descriptions.clear(); }

EffectInstance::EffectInstance(const EffectDescription* description, QkObjectBase* host)
    : QkObjectBase(0, VALUE_UNSET), m_description(description) {
  // EffectInstance_From trusts this tag for its downcast, so no other class may use the same kind.
  m_objectKind = kObjectKindEffectInstance;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  m_creationEpoch = g_GCEpoch;
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  // The first instance gets 1. After INT32_MAX the count goes on from 0, since adding 1 would
  // overflow a signed integer.
  m_serial = g_lastSerial == INT32_MAX ? 0 : g_lastSerial + 1;
  g_lastSerial = m_serial;
  // Held by nobody yet: the host is made and filled under this owner.
  GCOwnerScope owner(this);
  m_host = host;
  // An instance without a host is still a complete, registered object; its parameter methods then
  // return null or false or do nothing.
  if (m_host == nullptr) return;
  GC_WriteBarrier(this, m_host);
  StoreDefaults();
  m_host->AddIntMember(kEffectSingleLayerMember, 0, 0);
}

EffectInstance::~EffectInstance() {
  if (m_tableSlot >= 0) GCObjectTable_Remove(this);
}

// A false result from the base ends the marking here, and the host is not queued. The description
// is not a collected object and needs no mark.
bool EffectInstance::Mark(uint32_t* markBits, int32_t bitCount) {
  if (!QkObjectBase::Mark(markBits, bitCount)) return false;
  if (m_host != nullptr) GC_QueueMark(m_host, false);
  return true;
}

// The object deletes itself, here and in FreeDeferred, so callers must not touch it afterwards.
// FreeDeferred differs in passing its list on to FreeVariables and in leaving the weak references
// alone.
void EffectInstance::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void EffectInstance::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

// Only forgets the host, which is a collected object in its own right and is not freed from here.
void EffectInstance::ClearWeakRefs() {
  m_host = nullptr;
  QkObjectBase::ClearWeakRefs();
}

void EffectInstance::StoreDefaults() {
  if (m_description == nullptr) return;
  for (const EffectParamDesc& param : m_description->params) {
    if (param.hasDefaults) SetParameterValues(param.name.c_str(), param.type, param.Count(), param.defaults);
  }
}

void EffectInstance::SetParameterValues(const char* name, int32_t type, int32_t count, const EffectValueBlock& values) {
  if (m_host == nullptr || name == nullptr) return;
  GCOwnerScope owner(m_host);
  RValue value;
  RValue_SetUndefined(&value);
  bool ok = true;
  // A count of 0 lands here as well: reading past the block's end gives 0, so a float parameter of
  // count 0 becomes a single real 0. A type that is not known leaves the value undefined, since ok
  // is then false.
  if (count < 2) {
    const RValue one = StoredValue(type, values, 0, &ok);
    if (ok) value = one;
  } else if (ArrayRef* array = Array_NewValue(&value, count)) {
    for (int32_t i = 0; i < count; ++i) {
      // ok is not consulted for array items, so an item of an unknown type goes in as the real 0
      // that StoredValue returns.
      const RValue item = StoredValue(type, values, size_t(i), &ok);
      ArrayRef_StoreCopy(array, i, &item);
    }
  }
  m_host->AddValueMember(name, &value, 0);
  RValue_Free(&value);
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
    // A declared parameter without defaults has no member yet, so the slot is added on first
    // request. Checking the description first keeps undeclared names from adding members to the
    // host.
    if (param.name == name) return m_host->GetOrAddMember(name);
  }
  return nullptr;
}

QkObjectBase* EffectInstance::GetParameterStruct() const {
  if (m_host == nullptr || m_description == nullptr || m_description->params.empty()) return nullptr;
  QkObjectBase* out = Struct_New();
  GCOwnerScope owner(out);
  // A class of its own per struct, turned into text as any struct is.
  out->m_prototype = Struct_NewTextPrototype("[[EffectParameterObject]]");
  GC_WriteBarrier(out, out->m_prototype);
  out->m_className = "EffectParameterObject";
  for (const EffectParamDesc& param : m_description->params) {
    // Reading has a side effect: a declared parameter the host lacks is added to the host as well
    // as to the new struct.
    out->AddValueMember(param.name.c_str(), m_host->GetOrAddMember(param.name.c_str()), 0);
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
    // Missing or unset members leave the host's present value alone, so a struct with one field
    // changes one parameter. The result is true even when no field matched.
    if (member != nullptr && !RValue_IsUnset(member)) m_host->AddValueMember(param.name.c_str(), member, 0);
  }
  return true;
}

// Unlike GetParameter, this ignores the description and adds nothing, so it also reaches
// undeclared members such as the single-layer switch.
RValue* EffectInstance::GetHostMember(const char* name) const {
  return m_host != nullptr && name != nullptr ? m_host->FindMember(name) : nullptr;
}

EffectInstance* EffectsManager_CreateEffect(const char* name) {
  if (name == nullptr) return nullptr;
  const EffectDescription* description = GetDescription(name);
  if (description == nullptr) return nullptr;
  QkObjectBase* host = nullptr;
  if (description->kind == EFFECT_KIND_FILTER) {
    Shader* shader = Shader_Get(Shader_Find(description->shaderName.c_str()));
    // The description stays in the table even though no effect is made, so a later call with the
    // same name reuses it and looks for the shader again.
    if (shader == nullptr) return nullptr;
    host = new FilterHost(shader, description);
  } else if (description->kind == EFFECT_KIND_EFFECT) {
    host = EffectScript_Construct(*description);
  }
  // Reached with null when the kind is unknown or the constructor script yields no struct.
  if (host == nullptr) return nullptr;
  // Nothing refers to the new host until the instance stores it, so it is held as owner while the
  // instance is allocated.
  GCOwnerScope owner(host);
  return new EffectInstance(description, host);
}

bool EffectInstance_IsInstance(const RValue* value) { return EffectInstance_From(value) != nullptr; }

EffectInstance* EffectInstance_From(const RValue* value) {
  if (value == nullptr || RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return nullptr;
  // Any other struct is an object value too, so the kind must be compared before the cast.
  if (value->obj->m_objectKind != kObjectKindEffectInstance) return nullptr;
  return static_cast<EffectInstance*>(value->obj);
}
