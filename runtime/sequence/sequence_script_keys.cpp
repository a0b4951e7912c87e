// The members of key objects, one class per kind of key: what a keyframe's
// channel shows (sprite, object, sound, text, value, colour, curve, nested
// sequence, message texts). Writes stamp the key so the samples built from it
// are made again.
#include <climits>
#include <cmath>
#include <string>
#include <type_traits>

#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/sequence/sequence_script_access.h"
#include "runtime/sequence/sequence_script_members.h"
#include "runtime/sequence/track_keys.h"
#include "runtime/value/string_helpers.h"

namespace {

constexpr const char* kOverwriteOnly =
    "Array index %d passed to events property is invalid\n"
    "You can only overwrite an existing entry or add a new one just following the existing entries";

using seqscript::Reading;
using seqscript::RefusesIndex;
using seqscript::Self;
using seqscript::Writing;

// Integer and flag fields.
template <typename T, auto Field>
void GetField(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  // Reading raises for an index; it gives null then, or when the struct has lost its object, and
  // the result is left untouched.
  T* k = Reading<T>(self, args);
  if (k == nullptr) return;
  // k->*Field is an lvalue, so decltype gives a reference type; without remove_reference_t the
  // test for bool would never match and flags would take the number path.
  if constexpr (std::is_same_v<std::remove_reference_t<decltype(k->*Field)>, bool>)
    Result_SetReal(*result, k->*Field ? 1 : 0);
  else
    Result_SetReal(*result, double(k->*Field));
}
template <typename T, auto Field>
void SetField(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  // A setter gets the new value in args[0] and the index in args[1], while a getter gets the index
  // in args[0]; hence Writing here and Reading above.
  T* k = Writing<T>(self, args);
  if (k == nullptr) return;
  if constexpr (std::is_same_v<std::remove_reference_t<decltype(k->*Field)>, bool>)
    k->*Field = RValue_ToBool(args[0]);
  else
    k->*Field = RValue_ToInt32(args[0]);
  k->SetDirty();
}
template <typename T, auto Field>
void GetText(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (T* k = Reading<T>(self, args)) RValue_SetString(result, (k->*Field).c_str());
}
template <typename T, auto Field>
void SetText(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  T* k = Writing<T>(self, args);
  if (k == nullptr) return;
  k->*Field = QkGetString(args[0], 0);
  k->SetDirty();
}

void SetInt32Result(RValue* result, int32_t v) {
  result->i32 = v;
  result->flags = 0;
  result->kind = VALUE_INT32;
}
void GetAlignH(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  // alignment packs two values: horizontal in the low byte, vertical from bit 8 up. With 0x0201
  // this gives 1 and GetAlignV gives 2.
  if (auto* k = Reading<CTextTrackKey>(self, args)) SetInt32Result(result, k->alignment & 0xFF);
}
void GetAlignV(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (auto* k = Reading<CTextTrackKey>(self, args)) SetInt32Result(result, k->alignment >> 8);
}
void SetAlignH(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  auto* k = Writing<CTextTrackKey>(self, args);
  if (k == nullptr) return;
  // Only the low byte is replaced, so the vertical part survives: writing 0 over 0x0201 leaves
  // 0x0200. Masking the new value keeps a large or negative number out of the vertical bits.
  k->alignment = (k->alignment & ~0xFF) | (RValue_ToInt32(args[0]) & 0xFF);
  k->SetDirty();
}
void SetAlignV(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  auto* k = Writing<CTextTrackKey>(self, args);
  if (k == nullptr) return;
  // The low byte is kept and the rest rebuilt, so GetAlignV then reads 0 to 255. Writing 1 over
  // 0x0002 gives 0x0102; writing 300 keeps its low eight bits, 44.
  k->alignment = ((RValue_ToInt32(args[0]) & 0xFF) << 8) | (k->alignment & 0xFF);
  k->SetDirty();
}

// ---- Sequence keys -----------------------------------------------------------

void GetKeySequence(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  auto* k = Reading<CSequenceTrackKey>(self, args);
  if (k == nullptr) return;
  // The key stores an index, not a pointer, and looks it up on each read, so an index that no
  // longer finds a sequence reads as -1.
  if (CSequence* s = SequenceManager::GetSequence(k->sequence))
    SequenceScript_SetValue(result, s);
  else
    Result_SetReal(*result, -1);
}
void SetKeySequence(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  auto* k = Writing<CSequenceTrackKey>(self, args);
  if (k == nullptr) return;
  // A struct holding a sequence gives its index; anything else (another
  // struct too) is a number, with the conversion's own error.
  const auto* s = static_cast<const CSequence*>(SequenceScript_Native(args[0], kSeqKindSequence));
  const int32_t index = s != nullptr ? s->index : RValue_ToInt32(args[0]);
  // Checked before the key is touched: a refused index leaves the former sequence in place and the
  // key unstamped.
  if (!SequenceManager::Exists(index)) {
    Code_Error("Invalid sequence passed to sequence property of keyframe channel");
    return;
  }
  k->sequence = index;
  k->SetDirty();
}

// ---- Curve keys (real, audio effect, colour) ---------------------------------

void GetCurve(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  auto* k = Reading<CCurveKey>(self, args);
  if (k == nullptr) return;
  if (CAnimCurve* c = k->Curve())
    SequenceScript_SetValue(result, c);
  else
    Result_SetReal(*result, -1);
}
void SetCurve(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  auto* k = Writing<CCurveKey>(self, args);
  if (k == nullptr) return;
  // A curve of the table is named by its id; any other becomes the key's own.
  // A value that holds no curve (another struct too) is a curve id, with the
  // conversion's own error.
  CAnimCurve* c = static_cast<CAnimCurve*>(SequenceScript_Native(args[0], kSeqKindCurve));
  // A curve struct whose curve has gone also gives null above, so it too ends up in the number
  // conversion.
  if (c == nullptr) c = AnimCurveManager::GetCurve(RValue_ToInt32(args[0]));
  if (c == nullptr) {
    Code_Error("Invalid curve passed to curve property of keyframe channel");
    return;
  }
  // The pointers are compared because the id alone does not show that the curve is in the table:
  // the lookup could find nothing, or another curve.
  if (AnimCurveManager::GetCurve(c->id) == c) {
    k->SetOwnCurve(nullptr);
    k->curveIndex = c->id;
  } else {
    k->SetOwnCurve(c);
  }
  k->SetDirty();
}
// A plain value removes the curve.
void DropCurve(CCurveKey* k) {
  // Both ways of naming a curve have to go, the key's own one and the table index, where -1 means
  // none. The caller stamps the key afterwards.
  k->SetOwnCurve(nullptr);
  k->curveIndex = -1;
}
template <typename T>
void GetValue(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (T* k = Reading<T>(self, args)) Result_SetReal(*result, k->value);
}
template <typename T>
void SetValue(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  T* k = Writing<T>(self, args);
  if (k == nullptr) return;
  // Narrowed to float, so a script can read back a slightly different number: 0.1 returns as about
  // 0.100000001.
  k->value = float(RValue_ToReal(args[0]));
  DropCurve(k);
  k->SetDirty();
}

// Colour bytes by script position: 0 alpha, 1 red, 2 green, 3 blue (packed 0xAABBGGRR).
int Shift(int position) { return position == 0 ? 24 : (position - 1) * 8; }

void GetColour(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  auto* k = Self<CColorTrackKey>(self);
  if (k == nullptr) return;
  const int64_t i = ClassProperty_Index(args[0]);
  // INT_MIN stands for no index, so it is told apart before the range check, which would refuse it
  // as negative.
  if (i != INT_MIN) {
    if (i < 0 || i > 3) {
      Code_Error("trying to access index %d from an array with 4 elements", int32_t(i));
      return;
    }
    // Bytes become fractions of 255. For 0xFF8040C0, index 0 shifts by 24 and gives 1.0; index 1
    // shifts by 0 and gives 192 / 255, about 0.753.
    Result_SetReal(*result, double((k->colour >> Shift(int(i))) & 0xFF) / 255.0);
    return;
  }
  ArrayRef* array = Array_NewValue(result, 4);
  if (array == nullptr) return;
  for (int p = 0; p < 4; ++p) {
    RValue v;
    RValue_SetReal(&v, double((k->colour >> Shift(p)) & 0xFF) / 255.0);
    ArrayRef_StoreCopy(array, p, &v);
  }
}
uint32_t Byte(const RValue* v) {
  // A real counts as a fraction, any other kind as a byte value already: real 1.0 gives 255,
  // integer 1 gives 1.
  if (RValue_Kind(v) == VALUE_REAL) {
    const double scaled = v->real * 255.0;
    // The size is tested before the cast because converting a double that does not fit int32_t is
    // undefined. The cast cuts towards zero: 0.5 becomes 127.5, then 127.
    return std::isfinite(scaled) && std::fabs(scaled) < 2e9 ? uint32_t(int32_t(scaled)) : 255u;
  }
  return uint32_t(RValue_ToInt32(v));
}
void SetColour(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  auto* k = Self<CColorTrackKey>(self);
  if (k == nullptr) return;
  const int64_t i = ClassProperty_Index(args[1]);
  if (i != INT_MIN) {
    if (i < 0 || i > 3) {
      Code_Error("Specified array index %d out of range trying to set colour track key value", int32_t(i));
      return;
    }
    uint32_t b = Byte(args[0]);
    // A real 2.0 arrives as 510 and is cut to 255; without the limit its upper bits could run into
    // a neighbouring component.
    if (b > 255) b = 255;
    const int shift = Shift(int(i));
    // The old byte is cleared first, or its bits would mix with the new ones. Writing real 0.5 at
    // index 1 of 0xFF000000 gives 0xFF00007F. A curve on the key stays, unlike after a whole
    // write.
    k->colour = (k->colour & ~(0xFFu << shift)) | (b << shift);
    k->SetDirty();
    return;
  }
  if (RValue_Kind(args[0]) == VALUE_ARRAY) {
    const ArrayRef* a = args[0]->arr;
    if (a == nullptr || a->length != 4 || a->items == nullptr) {
      Code_Error("Invalid array passed to color property");
      return;
    }
    // Collected aside, so the key's colour changes in one step. The array [1, 0.5, 0, 1] gives
    // alpha 0xFF, red 0x7F, green 0 and blue 0xFF, packed as 0xFFFF007F.
    uint32_t packed = 0;
    for (int p = 0; p < 4; ++p) {
      const double scaled = RValue_ToReal(&a->items[p]) * 255.0;
      const uint32_t b = std::isfinite(scaled) && std::fabs(scaled) < 2e9 ? uint32_t(int32_t(scaled)) & 0xFF : 0;
      packed |= b << Shift(p);
    }
    k->colour = packed;
  } else {
    // A single number is the packed colour itself and is not scaled.
    k->colour = uint32_t(RValue_ToInt32(args[0]));
  }
  DropCurve(k);
  k->SetDirty();
}

// ---- Message keys ----------------------------------------------------------------

bool IsText(const RValue* v) { return RValue_Kind(v) == VALUE_STRING && v->str != nullptr && v->str->text != nullptr; }

void GetEvents(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  auto* k = Self<CMessageEventKey>(self);
  if (k == nullptr) return;
  const int64_t i = ClassProperty_Index(args[0]);
  const int32_t count = int32_t(k->events.size());
  if (i != INT_MIN) {
    if (i < 0 || i >= count) {
      Code_Error("Trying to access entry %d in an array with %d elements", int32_t(i), count);
      return;
    }
    RValue_SetString(result, k->events[size_t(i)].c_str());
    return;
  }
  ArrayRef* array = Array_NewValue(result, count);
  if (array == nullptr) return;
  for (int32_t e = 0; e < count; ++e) {
    RValue v;
    RValue_SetString(&v, k->events[size_t(e)].c_str());
    ArrayRef_StoreCopy(array, e, &v);
    RValue_Free(&v);
  }
}
void SetEvents(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  auto* k = Self<CMessageEventKey>(self);
  if (k == nullptr) return;
  const int64_t i = ClassProperty_Index(args[1]);
  if (i != INT_MIN) {
    if (!IsText(args[0])) {
      Code_Error("Parameter passed to events property is not a string");
      return;
    }
    // The position just behind the last entry passes as an append: with two entries, 2 adds a
    // third and 3 is refused.
    if (i < 0 || i > int64_t(k->events.size())) {
      Code_Error(kOverwriteOnly, int32_t(i));
      return;
    }
    if (size_t(i) == k->events.size()) {
      k->events.emplace_back(args[0]->str->text);
      k->present.push_back(true);
    } else {
      k->events[size_t(i)] = args[0]->str->text;
      // present runs beside events, one flag per text, but may be shorter here; without the resize
      // the write below could land outside it.
      k->present.resize(k->events.size(), true);
      k->present[size_t(i)] = true;
    }
    k->SetDirty();
    return;
  }
  if (RValue_Kind(args[0]) != VALUE_ARRAY || args[0]->arr == nullptr) return;
  const ArrayRef* a = args[0]->arr;
  if (a->length > 0 && a->items == nullptr) {
    Code_Error("Invalid array passed to events property");
    return;
  }
  // All entries are checked before the list is cleared, so one bad entry leaves the key as it was
  // and the copy loop below needs no tests.
  for (int32_t e = 0; e < a->length; ++e) {
    if (!IsText(&a->items[e])) {
      Code_Error("Entry %d in array passed to events property is not a string", e);
      return;
    }
  }
  k->events.clear();
  for (int32_t e = 0; e < a->length; ++e) k->events.emplace_back(a->items[e].str->text);
  // The former flags are dropped as well: after a whole write each text counts as present, and an
  // empty array leaves both vectors empty.
  k->present.assign(k->events.size(), true);
  k->SetDirty();
}

using D = CTrackKeyBase;
// Written against the base class, so one getter and setter pair serves each table below.
#define CHANNEL {"channel", GetField<D, &D::channel>, SetField<D, &D::channel>}

using G = CGraphicTrackKey;
// Self casts to the class named in a row without checking the key's type, so a row belongs only in
// the table of that class or of one derived from it.
const ClassPropertyRow kGraphic[] = {CHANNEL, {"spriteIndex", GetField<G, &G::spriteIndex>, SetField<G, &G::spriteIndex>}};
using In = CInstanceTrackKey;
const ClassPropertyRow kInstance[] = {CHANNEL, {"objectIndex", GetField<In, &In::objectIndex>, SetField<In, &In::objectIndex>}};
using Pa = CParticleTrackKey;
const ClassPropertyRow kParticle[] = {
    CHANNEL, {"particleSystemIndex", GetField<Pa, &Pa::particleSystemIndex>, SetField<Pa, &Pa::particleSystemIndex>}};
const ClassPropertyRow kSequence[] = {CHANNEL, {"sequence", GetKeySequence, SetKeySequence}};
using Au = CAudioTrackKey;
const ClassPropertyRow kAudio[] = {
    CHANNEL,
    {"soundIndex", GetField<Au, &Au::soundIndex>, SetField<Au, &Au::soundIndex>},
    {"emitterIndex", GetField<Au, &Au::emitterIndex>, SetField<Au, &Au::emitterIndex>},
    {"playbackMode", GetField<Au, &Au::playbackMode>, SetField<Au, &Au::playbackMode>},
};
using Tx = CTextTrackKey;
// The two alignment rows share one packed field, so they have accessors of their own in place of
// GetField and SetField.
const ClassPropertyRow kText[] = {
    CHANNEL,
    {"text", GetText<Tx, &Tx::text>, SetText<Tx, &Tx::text>},
    {"wrap", GetField<Tx, &Tx::wrap>, SetField<Tx, &Tx::wrap>},
    {"wrapMode", GetField<Tx, &Tx::wrapMode>, SetField<Tx, &Tx::wrapMode>},
    {"alignmentV", GetAlignV, SetAlignV},
    {"alignmentH", GetAlignH, SetAlignH},
    {"origin", GetField<Tx, &Tx::origin>, SetField<Tx, &Tx::origin>},
    {"fontIndex", GetField<Tx, &Tx::fontIndex>, SetField<Tx, &Tx::fontIndex>},
};
using Sf = CSpriteFramesTrackKey;
const ClassPropertyRow kSpriteFrames[] = {CHANNEL, {"imageIndex", GetField<Sf, &Sf::imageIndex>, SetField<Sf, &Sf::imageIndex>}};
using Bo = CBoolTrackKey;
const ClassPropertyRow kBool[] = {CHANNEL, {"value", GetField<Bo, &Bo::value>, SetField<Bo, &Bo::value>}};
using St = CStringTrackKey;
const ClassPropertyRow kString[] = {CHANNEL, {"value", GetText<St, &St::value>, SetText<St, &St::value>}};
const ClassPropertyRow kColour[] = {
    CHANNEL, {"color", GetColour, SetColour}, {"colour", GetColour, SetColour}, {"curve", GetCurve, SetCurve}};
const ClassPropertyRow kReal[] = {
    CHANNEL, {"value", GetValue<CRealTrackKey>, SetValue<CRealTrackKey>}, {"curve", GetCurve, SetCurve}};
const ClassPropertyRow kAudioEffect[] = {
    CHANNEL, {"value", GetValue<CAudioEffectTrackKey>, SetValue<CAudioEffectTrackKey>}, {"curve", GetCurve, SetCurve}};
const ClassPropertyRow kMessage[] = {CHANNEL, {"events", GetEvents, SetEvents}};
#undef CHANNEL

// `name` must be a string literal, as it is joined with "Prototype", and `table` a real array, as
// sizeof counts its rows; a pointer would give a wrong count.
#define CLASS(id, name, table) \
  { id, name, name "Prototype", table, int(sizeof table / sizeof table[0]) }
// SequenceScript_KeyClass hands out pointers into this table, which lasts as long as the program.
// Entries are found by id, so their order is free.
const SequenceScriptClass kKeyClasses[] = {
    CLASS(kSeqClassGraphicKey, "SequenceGraphicKeyframeData", kGraphic),
    CLASS(kSeqClassInstanceKey, "SequenceInstanceKeyframeData", kInstance),
    CLASS(kSeqClassParticleKey, "SequenceParticleKeyframeData", kParticle),
    CLASS(kSeqClassSequenceKey, "SequenceSequenceKeyframeData", kSequence),
    CLASS(kSeqClassAudioKey, "SequenceAudioKeyframeData", kAudio),
    CLASS(kSeqClassTextKey, "SequenceTextKeyframeData", kText),
    CLASS(kSeqClassSpriteFramesKey, "SequenceSpriteFramesKeyframeData", kSpriteFrames),
    CLASS(kSeqClassBoolKey, "SequenceBoolKeyframeData", kBool),
    CLASS(kSeqClassStringKey, "SequenceStringKeyframeData", kString),
    CLASS(kSeqClassColourKey, "SequenceColourKeyframeData", kColour),
    CLASS(kSeqClassRealKey, "SequenceRealKeyframeData", kReal),
    CLASS(kSeqClassAudioEffectKey, "SequenceAudioEffectKeyframeData", kAudioEffect),
    CLASS(kSeqClassMessageKey, "SequenceMessageEventKeyframeData", kMessage),
};
#undef CLASS

}  // namespace

// Goes from key type to class id, then from id to table entry. A type without a case, such as
// kKeyMoment, gives null, which the caller has to expect.
const SequenceScriptClass* SequenceScript_KeyClass(int32_t keyType) {
  SequenceScriptClassId id;
  switch (keyType) {
    case kKeyGraphic: id = kSeqClassGraphicKey; break;
    case kKeyInstance: id = kSeqClassInstanceKey; break;
    case kKeyParticle: id = kSeqClassParticleKey; break;
    case kKeySequence: id = kSeqClassSequenceKey; break;
    case kKeyAudio: id = kSeqClassAudioKey; break;
    case kKeyText: id = kSeqClassTextKey; break;
    case kKeySpriteFrames: id = kSeqClassSpriteFramesKey; break;
    case kKeyBool: id = kSeqClassBoolKey; break;
    case kKeyString: id = kSeqClassStringKey; break;
    case kKeyColour: id = kSeqClassColourKey; break;
    case kKeyReal: id = kSeqClassRealKey; break;
    case kKeyAudioEffect: id = kSeqClassAudioEffectKey; break;
    case kKeyMessage: id = kSeqClassMessageKey; break;
    default: return nullptr;
  }
  for (const SequenceScriptClass& c : kKeyClasses)
    if (c.id == id) return &c;
  return nullptr;
}
