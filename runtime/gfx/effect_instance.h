// Script-visible effects: the description table (an effect's name and its
// declared parameters with their defaults) and EffectInstance, the collected
// object a script or a layer holds. An instance keeps its parameter values as
// members of a host object, one per declared parameter, plus the single-layer
// switch "kwAffectsSingleLayerOnly".
//
// The host here is a plain struct: the filter hosts and effect structs that
// draw (shaders, temporary surfaces, per-step calls) come with the effect
// drawing layer and replace it without changing these operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/value/qk_object.h"

constexpr int32_t kObjectKindEffectInstance = 22;
constexpr const char* kEffectSingleLayerMember = "kwAffectsSingleLayerOnly";

enum EffectParamType : int32_t {
  EFFECT_PARAM_FLOAT = 0,
  EFFECT_PARAM_INT = 1,
  EFFECT_PARAM_BOOL = 2,
  EFFECT_PARAM_SAMPLER = 3,
};

struct EffectParamDesc {
  std::string name;
  int32_t type = EFFECT_PARAM_FLOAT;
  // Number of values; more than one makes the default an array.
  int32_t elements = 1;
  // Numeric defaults (missing ones are 0); a sampler's default is the name of
  // a sprite, stored as its index (-1 when there is no such sprite).
  std::vector<double> defaults;
  std::string sampler;
  // Filters send a float as a sawtooth of time when this is above 0.
  float timeModulation = 0;
  // Sampler options: repeat (else clamp) and linear filtering (else point).
  bool repeat = false, filter = false;
};

// What an effect's host is: a plain struct of its values, or a filter drawn
// with the script shader named shaderName.
// An effect built by a constructor script has the struct the script makes as
// its host (effect_script.h); an unknown kind makes no effect.
enum EffectKind : int32_t { EFFECT_KIND_PLAIN = 0, EFFECT_KIND_FILTER = 1, EFFECT_KIND_EFFECT = 2, EFFECT_KIND_UNKNOWN = 3 };

struct EffectDescription {
  std::string name;
  std::vector<EffectParamDesc> params;
  int32_t kind = EFFECT_KIND_PLAIN;
  std::string shaderName;
  std::string scriptName;
};

// Adds a description, or replaces the one of the same name for effects made
// later (instances made before keep theirs until EffectDescription_Clear).
void EffectDescription_Register(const EffectDescription& description);
// Exact name; null when there is none.
const EffectDescription* EffectDescription_Find(const char* name);
// Forgets every description (game end: no instance may be left).
void EffectDescription_Clear();

class EffectInstance : public QkObjectBase {
 public:
  // Registered with the collector; the host gets the description's defaults
  // and the single-layer switch off.
  // A null host gets a plain struct.
  explicit EffectInstance(const EffectDescription* description, QkObjectBase* host = nullptr);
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
  // Writes a host member as a typed value of one element (int32 for bool and
  // int, real for float), declared or not.
  void SetRawParameter(const char* name, int32_t type, double value);
  // The host's member of that name, or null.
  RValue* GetHostMember(const char* name) const;

 private:
  void StoreDefaults();

  QkObjectBase* m_host = nullptr;
  const EffectDescription* m_description = nullptr;
  int32_t m_serial = 0;
  int32_t m_lastStepFrame = -1;
};

// A new instance of the named effect, or null when no description has the name
// (a name without one is a filter when the shader "<name>_shader" exists) or
// its filter's shader does not exist.
EffectInstance* EffectsManager_CreateEffect(const char* name);
// True when the value is a struct value holding an EffectInstance.
bool EffectInstance_IsInstance(const RValue* value);
// The instance the value holds, or null.
EffectInstance* EffectInstance_From(const RValue* value);
