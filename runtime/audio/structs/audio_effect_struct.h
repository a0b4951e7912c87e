// Effect structs: what scripts see of an audio effect. A struct keeps the last
// value of each parameter and owns one library effect per bus slot it sits in;
// a member write is clamped, stored and sent to every one of them. Members are
// native properties of the class prototype (made once per class).
//
// Main thread only. The library effects go when the placement is undone or when
// the struct dies (at the collector's sweep, which runs on the main thread).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/audio/structs/audio_script_struct.h"

// Object kinds of the audio structs.
constexpr int32_t kObjectKindAudioBus = 26;
constexpr int32_t kObjectKindAudioEffect = 27;

// One parameter of an effect or a bus: index 0 is always bypass.
struct EffectParameterDescriptor {
  const char* name;
  double minimum;
  double maximum;
  double defaultValue;
  bool integer;
};

// Effect kinds scripts can make (the library's numbering).
constexpr uint32_t kAudioEffectKindCount = 12;

class AudioEffectStruct : public AudioScriptStruct {
 public:
  ~AudioEffectStruct() override;

  // A new library effect for one bus placement; its handle, or -1.
  virtual int32_t CreateLibraryEffect();
  // Clamps (rounds down integer parameters), stores and forwards to every
  // library effect. Frequencies of the filter kinds are limited by the output
  // rate instead.
  virtual void SetParameter(int32_t index, double value);

  // Destroys one of this struct's library effects; another handle does nothing.
  void DestroyLibraryEffect(int32_t handle);
  // Sends a value to every library effect without storing it.
  void ForwardParameter(int32_t index, double value);

  uint32_t GetKind() const { return m_kind; }
  double GetParameter(int32_t index) const;
  const std::vector<double>& GetParameterValues() const { return m_values; }
  const std::vector<int32_t>& GetLibraryHandles() const { return m_handles; }
  // The class's descriptors (count in *count).
  const EffectParameterDescriptor* GetParameterTable(int32_t* count) const;

 protected:
  explicit AudioEffectStruct(uint32_t kind);
  friend AudioEffectStruct* AudioEffectStruct_Create(uint32_t kind, QkObjectBase* parameters);

  // Every library effect the struct still owns.
  void ReleaseLibraryObjects() override;

  uint32_t m_kind;
  std::vector<double> m_values;
  std::vector<int32_t> m_handles;
};

// The multi-band EQ: bypass of its own plus eight band structs that it places
// under its library effect, one set per placement.
class EQEffectStruct final : public AudioEffectStruct {
 public:
  static constexpr int kBands = 8;
  bool Mark(uint32_t* markBits, int32_t bitCount) override;
  int32_t CreateLibraryEffect() override;
  AudioEffectStruct* GetBand(int i) const { return i >= 0 && i < kBands ? m_bands[i] : nullptr; }

 private:
  EQEffectStruct();
  friend AudioEffectStruct* AudioEffectStruct_Create(uint32_t kind, QkObjectBase* parameters);
  AudioEffectStruct* m_bands[kBands] = {};
};

// A new effect struct of the kind, its members read from the parameter struct
// (or null: the defaults); null for a kind outside 0..11.
AudioEffectStruct* AudioEffectStruct_Create(uint32_t kind, QkObjectBase* parameters);
// The front end's road to it: nothing while the library cannot be called.
AudioEffectStruct* Audio_EffectStructCreate(uint32_t kind, QkObjectBase* parameters);

// The class prototypes are made again with the next struct: the collector frees
// the old ones with its roots when the game ends (the structs still alive keep
// theirs).
void AudioEffectStruct_ForgetClasses();

// Whether the object is an effect struct.
inline bool AudioEffectStruct_Is(const QkObjectBase* object) {
  return object != nullptr && object->m_objectKind == kObjectKindAudioEffect;
}

// Reads the whole-or-element index a property accessor receives (the marker
// INT_MIN for a whole-property access).
int64_t AudioProperty_Index(const RValue* index);
