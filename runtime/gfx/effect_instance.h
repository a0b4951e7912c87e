// Script-visible effects: the description table (an effect's name and its
// declared parameters with their defaults) and EffectInstance, the collected
// object a script or a layer holds. An instance keeps its parameter values as
// members of a host object, one per declared parameter, plus the single-layer
// switch "kwAffectsSingleLayerOnly".
//
// The host is a FilterHost (filter_host.h) or the struct an effect's
// constructor script makes (effect_script.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/value/qk_object.h"

constexpr int32_t kObjectKindEffectInstance = 22;
constexpr const char* kEffectSingleLayerMember = "kwAffectsSingleLayerOnly";

// Parameter types as descriptions and the room data give them; 0 is a type
// the engine does not know (it sets and sends nothing).
enum EffectParamType : int32_t {
  EFFECT_PARAM_UNKNOWN = 0,
  EFFECT_PARAM_FLOAT = 1,
  EFFECT_PARAM_INT = 2,
  EFFECT_PARAM_BOOL = 3,
  EFFECT_PARAM_SAMPLER = 4,
};

// The values of one parameter, zero-filled to its count: numbers for float,
// int and bool parameters (ints as whole numbers, bools as 0 or 1), sprite
// names for samplers ("" names none). Values past the end read as 0 or "".
struct EffectValueBlock {
  std::vector<double> numbers;
  std::vector<std::string> sprites;
  static EffectValueBlock One(double number) { return {{number}, {}}; }
  double Number(size_t i) const { return i < numbers.size() ? numbers[i] : 0.0; }
  const char* Sprite(size_t i) const { return i < sprites.size() ? sprites[i].c_str() : ""; }
};

struct EffectParamDesc {
  std::string name, displayName;
  // Filters send a float as a sawtooth of time when this is above 0.
  float timeModulation = 0;
  int32_t type = EFFECT_PARAM_UNKNOWN;
  int32_t elements = 0;   // components per value
  int32_t arraySize = 0;  // entries of an array; 0: a single value
  // Defaults, and limits kept for tools and scripts (the engine applies none).
  bool hasDefaults = false, hasMin = false, hasMax = false;
  EffectValueBlock defaults, min, max;
  // Sampler options: repeat (else clamp) and linear filtering (else point).
  bool repeat = false, filter = false;
  // The number of values: elements x arraySize (an arraySize of 0 counts as 1).
  int32_t Count() const;
};

// What an effect's host is: a filter drawn with the script shader named
// shaderName, or the struct a constructor script makes (effect_script.h); an
// unknown kind makes no effect.
enum EffectKind : int32_t { EFFECT_KIND_UNKNOWN = 0, EFFECT_KIND_FILTER = 1, EFFECT_KIND_EFFECT = 2 };

struct EffectDescription {
  std::string name, displayName;
  std::vector<EffectParamDesc> params;
  int32_t kind = EFFECT_KIND_UNKNOWN;
  std::string shaderName;
  std::string scriptName;
};

// Stores a description under a name (which may differ from its own "name"),
// replacing the one stored under that name for effects made later (instances
// made before keep theirs until EffectDescription_Clear).
void EffectDescription_Register(const char* key, const EffectDescription& description);
// The description stored under the exact name; null when there is none.
const EffectDescription* EffectDescription_Find(const char* name);
// Forgets every description (game end: no instance may be left).
void EffectDescription_Clear();

class EffectInstance : public QkObjectBase {
 public:
  // Registered with the collector; the host gets the description's defaults
  // (a parameter without defaults gets no member) and the single-layer switch off.
  EffectInstance(const EffectDescription* description, QkObjectBase* host);
  ~EffectInstance() override;
  bool Mark(uint32_t* markBits, int32_t bitCount) override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;
  void ClearWeakRefs() override;

  const EffectDescription* Description() const { return m_description; }
  // The effect frame of its last step (-1 before): an effect on several layers steps once.
  int32_t LastStepFrame() const { return m_lastStepFrame; }
  void SetLastStepFrame(int32_t frame) { m_lastStepFrame = frame; }
  QkObjectBase* Host() const { return m_host; }

  // result becomes an array of the parameter names; unchanged when the effect
  // has no host or no parameters.
  void GetParameterNames(RValue& result) const;
  // The host's slot of a declared parameter (exact name), or null.
  RValue* GetParameter(const char* name) const;
  // A new "EffectParameterObject" struct holding copies of the values, or null
  // when the effect has no host or no parameters.
  QkObjectBase* GetParameterStruct() const;
  // Stores the value unconverted; false for an undeclared name.
  bool SetParameter(const char* name, const RValue* value);
  // Copies each declared parameter the struct has as its own member; false
  // when there is nothing to copy into.
  bool SetParameters(QkObjectBase* values);
  // Stores `count` values of a type on the host member `name` (declared or
  // not): one value as it is, several as an array. Floats become reals, ints
  // and bools int32s, samplers the int32 index of the named sprite (-1 for
  // none); a value of an unknown type stays undefined (in an array: real 0).
  void SetParameterValues(const char* name, int32_t type, int32_t count, const EffectValueBlock& values);
  // The host's member of that name, or null.
  RValue* GetHostMember(const char* name) const;

 private:
  void StoreDefaults();

  QkObjectBase* m_host = nullptr;
  const EffectDescription* m_description = nullptr;
  int32_t m_serial = 0;
  int32_t m_lastStepFrame = -1;
};

// A new instance of the named effect, or null when its filter's shader or its
// effect's script does not exist or its description is of unknown kind. A name
// without a description is described by the game's global "<name>_info" text,
// else by the name alone: an effect built by the script of that name when it
// begins with "effect_" or "_effect_", else a filter drawn with "<name>_shader".
EffectInstance* EffectsManager_CreateEffect(const char* name);
// True when the value is a struct value holding an EffectInstance.
bool EffectInstance_IsInstance(const RValue* value);
// The instance the value holds, or null.
EffectInstance* EffectInstance_From(const RValue* value);
