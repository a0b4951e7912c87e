/*
 * Defines twelve effect kinds through tables and keeps a struct's stored values in step with its
 * library effects. A kind number picks a row of kClasses, which supplies the value ranges, the
 * script members and the class names. Creation reads the parameter struct member by member into
 * SetParameter, the path a script write also takes, so values are clamped before the library sees
 * them. Placing the struct hands the stored values to a new library effect, whose handle then
 * receives later writes. An EQ does the same for its eight band structs.
 */
#include "runtime/audio/structs/audio_effect_struct.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "runtime/audio/audio.h"
#include "runtime/audio/front/audio_wrappers.h"
#include "runtime/audio/library/qkal.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"

namespace {

// ---- Parameter tables, indexed by the library's parameter numbers ----------

constexpr EffectParameterDescriptor kBypass = {"bypass", 0, 1, 0, true};

// Columns are name, minimum, maximum, default and whole-number flag. A row's position is its index
// in m_values, in the library calls and in the Param<> members below, so reordering a table means
// changing its member rows too.
constexpr EffectParameterDescriptor kBitcrusher[] = {
    kBypass, {"gain", 0, DBL_MAX, 1.0, false}, {"factor", 1, 100, 20, true},
    {"resolution", 2, 16, 8, true}, {"mix", 0, 1, 0.8, false}};
constexpr EffectParameterDescriptor kDelay[] = {
    kBypass, {"time", 0, 5, 0.2, false}, {"feedback", 0, 1, 0.5, false}, {"mix", 0, 1, 0.35, false}};
constexpr EffectParameterDescriptor kGain[] = {kBypass, {"gain", 0, DBL_MAX, 0.5, false}};
constexpr EffectParameterDescriptor kHighPass[] = {
    kBypass, {"cutoff", 10, 21600, 1500, false}, {"q", 1, 100, 1.5, false}};
constexpr EffectParameterDescriptor kLowPass[] = {
    kBypass, {"cutoff", 10, 21600, 500, false}, {"q", 1, 100, 1.5, false}};
constexpr EffectParameterDescriptor kReverb[] = {
    kBypass, {"size", 0, 1, 0.7, false}, {"damp", 0, 1, 0.1, false}, {"mix", 0, 1, 0.35, false}};
constexpr EffectParameterDescriptor kTremolo[] = {kBypass,
                                                  {"rate", 0, 20, 5, false},
                                                  {"intensity", 0, 1, 1, false},
                                                  {"offset", 0, 1, 0, false},
                                                  {"shape", 0, 4, 0, true}};
constexpr EffectParameterDescriptor kPeak[] = {
    kBypass, {"freq", 10, 21600, 1500, false}, {"q", 1, 100, 1, false}, {"gain", 0.000001, DBL_MAX, 0.01, false}};
constexpr EffectParameterDescriptor kHiShelf[] = {
    kBypass, {"freq", 10, 21600, 5000, false}, {"q", 1, 100, 1, false}, {"gain", 0.000001, DBL_MAX, 0.01, false}};
constexpr EffectParameterDescriptor kLoShelf[] = {
    kBypass, {"freq", 10, 21600, 500, false}, {"q", 1, 100, 1, false}, {"gain", 0.000001, DBL_MAX, 0.01, false}};
constexpr EffectParameterDescriptor kEQ[] = {kBypass};
constexpr EffectParameterDescriptor kCompressor[] = {kBypass,
                                                     {"ingain", 0, DBL_MAX, 1, false},
                                                     {"threshold", 0.001, 1, 0.125, false},
                                                     {"ratio", 1, DBL_MAX, 4, false},
                                                     {"attack", 0.001, 0.1, 0.05, false},
                                                     {"release", 0.01, 1, 0.25, false},
                                                     {"outgain", 0, DBL_MAX, 1, false}};

constexpr const char* kBandNames[EQEffectStruct::kBands] = {"locut", "loshelf", "eq1",     "eq2",
                                                            "eq3",   "eq4",     "hishelf", "hicut"};
// These index kClasses: 3 is the high pass behind locut, 9 the low shelf, 7 the peak used by eq1
// to eq4, 8 the high shelf and 4 the low pass behind hicut. None is 10, so creating an EQ's bands
// never nests a second EQ.
constexpr uint32_t kBandKinds[EQEffectStruct::kBands] = {3, 9, 7, 7, 7, 7, 8, 4};

// ---- Members ------------------------------------------------------------------

AudioEffectStruct* Self(CInstance* self) { return reinterpret_cast<AudioEffectStruct*>(self); }

// Effect members are plain values, never arrays.
bool RefuseElement(RValue** args, int position) {
  // A getter receives the index in args[0]; a setter has the written value there and the index in
  // args[1], hence the position argument. On true the caller returns without reading or changing
  // the member.
  if (AudioProperty_Index(args[position]) == INT_MIN) return false;
  Code_Error("trying to index a property which is not an array");
  return true;
}

void GetType(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (RefuseElement(args, 0)) return;
  // The result slot may still hold an older value, so it is released before its fields are
  // overwritten by hand.
  RValue_Free(result);
  result->i32 = int32_t(Self(self)->GetKind());
  result->flags = 0;
  result->kind = VALUE_INT32;
}

void GetBypass(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (RefuseElement(args, 0)) return;
  Result_SetBool(*result, Self(self)->GetParameter(0) != 0);
}

void SetBypass(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (RefuseElement(args, 1)) return;
  // Bypass is stored as exactly 0 or 1, whatever value the script wrote.
  Self(self)->SetParameter(0, RValue_ToBool(args[0]) ? 1.0 : 0.0);
}

// The accessor signature has no room for a parameter number, so the number is a template argument
// and each index gets a function of its own.
template <int Index>
void GetParameterMember(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (RefuseElement(args, 0)) return;
  Result_SetReal(*result, Self(self)->GetParameter(Index));
}

// Written values pass through single precision, as the library's own do.
double MemberValue(const RValue* value) {
  // Rounding to float happens before the clamp: 0.1 written to the compressor's attack becomes
  // about 0.1000000015 and is then cut back to the maximum 0.1.
  const double v = RValue_Kind(value) == VALUE_REAL ? value->real : RValue_ToReal(value);
  return double(float(v));
}

template <int Index>
void SetParameterMember(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (RefuseElement(args, 1)) return;
  Self(self)->SetParameter(Index, MemberValue(args[0]));
}

template <int Band>
void GetBandMember(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (RefuseElement(args, 0)) return;
  // The cast relies on this getter being listed only in kEQRows, whose class is kind 10 and is
  // constructed as an EQEffectStruct.
  AudioEffectStruct* band = static_cast<EQEffectStruct*>(Self(self))->GetBand(Band);
  if (band != nullptr) Result_SetObject(*result, band);
  else RValue_SetUndefined(result);
}

constexpr ClassPropertyRow kTypeRow = {"type", GetType, nullptr};
constexpr ClassPropertyRow kBypassRow = {"bypass", GetBypass, SetBypass};
template <int Index>
constexpr ClassPropertyRow Param(const char* name) {
  return {name, GetParameterMember<Index>, SetParameterMember<Index>};
}

const ClassPropertyRow kBitcrusherRows[] = {kTypeRow,           kBypassRow,       Param<1>("gain"),
                                            Param<2>("factor"), Param<3>("resolution"), Param<4>("mix")};
const ClassPropertyRow kDelayRows[] = {kTypeRow, kBypassRow, Param<1>("time"), Param<2>("feedback"), Param<3>("mix")};
const ClassPropertyRow kGainRows[] = {kTypeRow, kBypassRow, Param<1>("gain")};
// Shared by the high pass and the low pass, which works because both tables keep cutoff at 1 and q
// at 2. kBandRows is shared by the peak and the two shelves in the same way.
const ClassPropertyRow kFilterRows[] = {kTypeRow, kBypassRow, Param<1>("cutoff"), Param<2>("q")};
const ClassPropertyRow kReverbRows[] = {kTypeRow, kBypassRow, Param<1>("size"), Param<2>("damp"), Param<3>("mix")};
const ClassPropertyRow kTremoloRows[] = {kTypeRow,            kBypassRow,         Param<1>("rate"),
                                         Param<2>("intensity"), Param<3>("offset"), Param<4>("shape")};
const ClassPropertyRow kBandRows[] = {kTypeRow, kBypassRow, Param<1>("freq"), Param<2>("q"), Param<3>("gain")};
// The bands have no setter: a script changes a band through the band struct's own members and
// cannot swap in another struct.
const ClassPropertyRow kEQRows[] = {kTypeRow,
                                    kBypassRow,
                                    {"locut", GetBandMember<0>, nullptr},
                                    {"loshelf", GetBandMember<1>, nullptr},
                                    {"eq1", GetBandMember<2>, nullptr},
                                    {"eq2", GetBandMember<3>, nullptr},
                                    {"eq3", GetBandMember<4>, nullptr},
                                    {"eq4", GetBandMember<5>, nullptr},
                                    {"hishelf", GetBandMember<6>, nullptr},
                                    {"hicut", GetBandMember<7>, nullptr}};
const ClassPropertyRow kCompressorRows[] = {kTypeRow,           kBypassRow,          Param<1>("ingain"),
                                            Param<2>("threshold"), Param<3>("ratio"), Param<4>("attack"),
                                            Param<5>("release"), Param<6>("outgain")};

// ---- Classes --------------------------------------------------------------------

struct EffectClass {
  const char* className;
  const char* prototypeName;
  const EffectParameterDescriptor* parameters;
  int32_t parameterCount;
  const ClassPropertyRow* members;
  int32_t memberCount;
  bool filter;  // parameter 1 is a frequency bounded by the output rate
};

// Both counts are deduced from the arrays, so adding a row to a table cannot leave its count
// behind.
template <size_t P, size_t M>
constexpr EffectClass Class(const char* name, const char* prototype, const EffectParameterDescriptor (&p)[P],
                            const ClassPropertyRow (&m)[M], bool filter = false) {
  return {name, prototype, p, int32_t(P), m, int32_t(M), filter};
}

// The position in this array is the kind number that goes to QkAL_EffectCreate and that scripts
// read as "type", so the order must not change.
const EffectClass kClasses[kAudioEffectKindCount] = {
    Class("BitcrusherEffect", "BitcrusherEffectPrototype", kBitcrusher, kBitcrusherRows),
    Class("DelayEffect", "DelayEffectPrototype", kDelay, kDelayRows),
    Class("GainEffect", "GainEffectPrototype", kGain, kGainRows),
    Class("HPF2Effect", "HPF2EffectPrototype", kHighPass, kFilterRows, true),
    Class("LPF2Effect", "LPF2EffectPrototype", kLowPass, kFilterRows, true),
    Class("Reverb1Effect", "Reverb1EffectPrototype", kReverb, kReverbRows),
    Class("TremoloEffect", "TremoloEffectPrototype", kTremolo, kTremoloRows),
    Class("PeakEQEffect", "PeakEQEffectPrototype", kPeak, kBandRows, true),
    Class("HiShelfEffect", "HiShelfEffectPrototype", kHiShelf, kBandRows, true),
    Class("LoShelfEffect", "LoShelfEffectPrototype", kLoShelf, kBandRows, true),
    Class("EQEffect", "EQEffectPrototype", kEQ, kEQRows),
    Class("CompressorEffect", "CompressorEffectPrototype", kCompressor, kCompressorRows),
};

// One prototype per class, made with its first struct and kept by the root container.
QkObjectBase* g_Prototypes[kAudioEffectKindCount] = {};

double OutputSampleRate() {
  int32_t rate = 0;
  // If the rate cannot be read, 48000 stands in, which gives a frequency limit of 0.45 * 48000 =
  // 21600, the same as the maximum in the tables.
  return Audio_ReportResult(QkAL_EngineGetSampleRate(&rate)) == Ok ? double(rate) : 48000.0;
}

// A member of the parameter struct read as compiled code reads it (inherited
// members and native properties included); false when it has none.
class Member {
 public:
  Member(QkObjectBase* parameters, const char* name) {
    // Starting from unset lets Given() tell an absent member from one that was found. A null
    // parameter struct or an unknown name skips the lookup and stays unset.
    RValue_SetUnset(&m_value);
    const int32_t id = parameters != nullptr ? Variable_FindId(name) : -1;
    if (id >= 0) Variable_GetFromObject(parameters, id, INT_MIN, &m_value, false, false);
  }
  ~Member() { RValue_Free(&m_value); }
  // The destructor frees the value, so a copy would free it a second time.
  Member(const Member&) = delete;
  Member& operator=(const Member&) = delete;
  bool Given() const { return !RValue_IsUnset(&m_value); }
  const RValue* operator->() const { return &m_value; }
  const RValue* get() const { return &m_value; }

 private:
  RValue m_value;
};

}  // namespace

int64_t AudioProperty_Index(const RValue* index) { return ClassProperty_Index(index); }

// ---- AudioEffectStruct ------------------------------------------------------------

AudioEffectStruct::AudioEffectStruct(uint32_t kind)
    : AudioScriptStruct(0, kObjectKindAudioEffect, &g_Prototypes[kind], kClasses[kind].className,
                        kClasses[kind].prototypeName, kClasses[kind].members, kClasses[kind].memberCount),
      m_kind(kind),
      m_values(size_t(kClasses[kind].parameterCount), 0.0) {}

AudioEffectStruct::~AudioEffectStruct() { AudioEffectStruct::ReleaseLibraryObjects(); }

// Runs from ClearWeakRefs and again from the destructor. Clearing the list makes the second run do
// nothing, so no handle is destroyed twice.
void AudioEffectStruct::ReleaseLibraryObjects() {
  for (int32_t handle : m_handles) QkAL_EffectDestroy(handle);
  m_handles.clear();
}

const EffectParameterDescriptor* AudioEffectStruct::GetParameterTable(int32_t* count) const {
  *count = kClasses[m_kind].parameterCount;
  return kClasses[m_kind].parameters;
}

double AudioEffectStruct::GetParameter(int32_t index) const {
  // The sign is tested first because a negative index cast to size_t would turn into a huge one.
  // An index out of range reads as 0.
  return index >= 0 && size_t(index) < m_values.size() ? m_values[size_t(index)] : 0.0;
}

void AudioEffectStruct::SetParameter(int32_t index, double value) {
  if (index < 0 || size_t(index) >= m_values.size()) return;
  const EffectClass& c = kClasses[m_kind];
  double v;
  // The limit follows the current output rate: at 44100 Hz it is 19845, so a cutoff of 21600 is
  // stored as 19845. fmin ignores a NaN operand, so NaN ends at the limit here, not at the
  // minimum. The lower bound of 10 is applied last and wins if the two conflict.
  if (c.filter && index == 1) {
    // No filter can sit above the output's Nyquist limit (with a margin).
    v = std::fmin(0.45 * OutputSampleRate(), value);
    v = v > 10.0 ? v : 10.0;
  } else {
    const EffectParameterDescriptor& d = c.parameters[index];
    v = value > d.maximum ? d.maximum : value;
    v = v > d.minimum ? v : d.minimum;  // NaN becomes the minimum
    // Rounding after the clamp cannot leave the range, as the bounds of the whole-number
    // parameters are whole themselves. For the bitcrusher's resolution 7.9 becomes 7 and 20
    // becomes 16.
    if (d.integer) v = std::floor(v);
  }
  // The clamped value is stored even when the struct sits in no slot; a library effect created
  // later starts from it.
  m_values[size_t(index)] = v;
  ForwardParameter(index, v);
}

void AudioEffectStruct::ForwardParameter(int32_t index, double value) {
  for (int32_t handle : m_handles) QkAL_EffectSetParameter(handle, index, value);
}

int32_t AudioEffectStruct::CreateLibraryEffect() {
  int32_t handle = -1;
  // The library effect starts with all stored values at once. On failure no handle is recorded, so
  // later writes and the release have nothing to skip.
  if (Audio_ReportResult(QkAL_EffectCreate(m_kind, m_values.data(), &handle)) != Ok) return -1;
  m_handles.push_back(handle);
  return handle;
}

void AudioEffectStruct::DestroyLibraryEffect(int32_t handle) {
  for (size_t i = 0; i < m_handles.size(); ++i) {
    if (m_handles[i] != handle) continue;
    QkAL_EffectDestroy(handle);
    m_handles.erase(m_handles.begin() + ptrdiff_t(i));
    // Leaving at once matters: the erase has shifted the later handles down, and i no longer
    // matches them.
    return;
  }
}

// ---- EQEffectStruct -----------------------------------------------------------------

EQEffectStruct::EQEffectStruct() : AudioEffectStruct(10) {}

// The bands are held in a plain C++ array, so they are queued for marking here. When the base
// reports false, they are not queued again.
bool EQEffectStruct::Mark(uint32_t* markBits, int32_t bitCount) {
  if (!QkObjectBase::Mark(markBits, bitCount)) return false;
  for (AudioEffectStruct* band : m_bands)
    if (band != nullptr) GC_QueueMark(band, false);
  return true;
}

// Each placement adds one handle to the EQ and one to each band that could be made, so with the EQ
// on two buses a write to a band reaches both. A band that fails is passed on as -1 and the EQ is
// still returned.
int32_t EQEffectStruct::CreateLibraryEffect() {
  const int32_t eq = AudioEffectStruct::CreateLibraryEffect();
  if (eq < 0) return -1;
  for (int i = 0; i < kBands; ++i) {
    const int32_t band = m_bands[i] != nullptr ? m_bands[i]->CreateLibraryEffect() : -1;
    QkAL_EffectSetSubEffect(eq, i, band);
  }
  return eq;
}

// ---- Construction ------------------------------------------------------------------

AudioEffectStruct* AudioEffectStruct_Create(uint32_t kind, QkObjectBase* parameters) {
  // Checked before construction, since the constructor indexes kClasses and g_Prototypes with the
  // kind.
  if (kind >= kAudioEffectKindCount) return nullptr;
  AudioEffectStruct* effect = kind == 10 ? new EQEffectStruct() : new AudioEffectStruct(kind);
  // Reading a parameter may raise: the new effect is then nobody's owner.
  const GCOwnerScope owner(effect);
  const EffectClass& c = kClasses[kind];
  for (int32_t i = 0; i < c.parameterCount; ++i) {
    const EffectParameterDescriptor& d = c.parameters[i];
    double value = d.defaultValue;
    const Member member(parameters, d.name);
    if (member.Given()) value = RValue_Kind(member.get()) == VALUE_REAL ? member->real : RValue_ToReal(member.get());
    // Defaults take the same path as given values, so they are rounded to float and clamped too: a
    // delay mix given as 3 is stored as 1. No library effect exists yet, so nothing is forwarded.
    effect->SetParameter(i, double(float(value)));
  }
  if (kind == 10) {
    auto* eq = static_cast<EQEffectStruct*>(effect);
    // Without any parameter struct the EQ starts as an audible "smile" curve;
    // with one, every band it does not name starts flat.
    const bool shaped = parameters == nullptr;
    for (int i = 0; i < EQEffectStruct::kBands; ++i) {
      const Member given(parameters, kBandNames[i]);
      const bool hasStruct = RValue_Kind(given.get()) == VALUE_OBJECT && given->obj != nullptr;
      AudioEffectStruct* band = AudioEffectStruct_Create(kBandKinds[i], hasStruct ? given->obj : nullptr);
      eq->m_bands[i] = band;
      GC_WriteBarrier(eq, band);
      // A band given as a struct keeps the plain defaults of its kind for whatever it omits. With
      // only q given, loshelf stays at 500 Hz and gain 0.01, not the 200 Hz and 0 dB set below.
      if (hasStruct) continue;
      auto gain = [](double decibels) { return Audio_DbToLin(decibels); };
      switch (i) {
        // For the two cut bands parameter 2 is q; for the others parameter 3 is a linear gain. The
        // gain must be set here because the table default of 0.01 is far from flat, while 0 dB is
        // a factor of 1.
        case 0: band->SetParameter(1, 10); band->SetParameter(2, 1); break;
        case 1: band->SetParameter(1, 200); band->SetParameter(3, gain(shaped ? 12 : 0)); break;
        case 2: band->SetParameter(1, 500); band->SetParameter(3, gain(shaped ? -24 : 0)); break;
        case 3: band->SetParameter(1, 1000); band->SetParameter(3, gain(0)); break;
        case 4: band->SetParameter(1, 2000); band->SetParameter(3, gain(0)); break;
        case 5: band->SetParameter(1, 3000); band->SetParameter(3, gain(0)); break;
        case 6: band->SetParameter(1, 5000); band->SetParameter(3, gain(shaped ? 18 : 0)); break;
        // SetParameter still applies the rate limit, so at 44100 Hz this cutoff lands on 19845.
        case 7: band->SetParameter(1, kLowPass[1].maximum); band->SetParameter(2, 1); break;
      }
    }
  }
  return effect;
}

void AudioEffectStruct_ForgetClasses() {
  for (QkObjectBase*& prototype : g_Prototypes) prototype = nullptr;
}

AudioEffectStruct* Audio_EffectStructCreate(uint32_t kind, QkObjectBase* parameters) {
  if (!Audio_Guard("Audio_EffectStructCreate")) return nullptr;
  return AudioEffectStruct_Create(kind, parameters);
}
