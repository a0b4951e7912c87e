// The members of evaluation nodes ("SequenceEvalNode"). A script write to a
// value marks its parameter in the node's set mask, as a parameter sub-track
// would; text members belong to text-track nodes only (others read the default
// and ignore writes). Colours read as [alpha, red, green, blue], each 0..1.
#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>

#include "runtime/script/arguments.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_script_access.h"
#include "runtime/sequence/sequence_script_members.h"
#include "runtime/sequence/sequence_track.h"
#include "runtime/value/rvalue.h"

using seqscript::Reading;
using seqscript::Self;
using seqscript::Writing;

namespace {

using N = TrackEvalNode;
using E = TrackEvalTextEffects;

void Mark(N* n, int32_t parameter) { n->setMask |= uint64_t(1) << parameter; }

bool IsText(const N* n) { return n->track != nullptr && n->track->trackType == kTrackText; }

template <auto Field>
void GetValue(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (N* n = Reading<N>(self, args)) Result_SetReal(*result, double(n->*Field));
}
template <auto Field, int32_t Parameter, uint8_t Flag = 0>
void SetValue(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  N* n = Writing<N>(self, args);
  if (n == nullptr) return;
  n->*Field = float(RValue_ToReal(args[0]));
  Mark(n, Parameter);
  n->scriptSetFlags |= Flag;
}
// A transform value: the node's matrix is made again from its values.
template <auto Field, int32_t Parameter, uint8_t Flag = 0>
void SetTransform(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  SetValue<Field, Parameter, Flag>(self, other, result, argc, args);
  if (N* n = Self<N>(self)) {
    SeqMatrix_Identity(n->matrix);
    SeqMatrix_BuildTransform2D(n->matrix, n->posx, n->posy, n->scalex, n->scaley, n->rotation, n->xorigin,
                               n->yorigin);
  }
}

// Text members: `Fallback` for other nodes.
template <auto Field, int Fallback>
void GetText(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  N* n = Reading<N>(self, args);
  if (n != nullptr) Result_SetReal(*result, IsText(n) ? double(n->*Field) : double(Fallback));
}
template <auto Field, int32_t Parameter>
void SetText(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  N* n = Writing<N>(self, args);
  if (n == nullptr || !IsText(n)) return;
  n->*Field = float(RValue_ToReal(args[0]));
  Mark(n, Parameter);
}
template <int Index>
void GetFrameSize(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  N* n = Reading<N>(self, args);
  if (n != nullptr) Result_SetReal(*result, IsText(n) ? n->frameSize[Index] : -1.0);
}
template <int Index>
void SetFrameSize(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  N* n = Writing<N>(self, args);
  if (n == nullptr || !IsText(n)) return;
  n->frameSize[Index] = float(RValue_ToReal(args[0]));
  Mark(n, kParamFrameSize);
}
template <auto Field>
void GetEffect(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  N* n = Reading<N>(self, args);
  if (n != nullptr) Result_SetReal(*result, IsText(n) ? double(n->textEffects.*Field) : 0.0);
}
// The effect switches take a bool and mark nothing.
template <auto Field, int32_t Parameter>
void SetEffect(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  N* n = Writing<N>(self, args);
  if (n == nullptr || !IsText(n)) return;
  using F = std::remove_reference_t<decltype(n->textEffects.*Field)>;
  if constexpr (std::is_same_v<F, bool>) {
    n->textEffects.*Field = RValue_ToBool(args[0]);
  } else {
    n->textEffects.*Field = F(RValue_ToReal(args[0]));
    Mark(n, Parameter);
  }
}

// ---- Array members: the whole array, or one element by index -------------------

// Reads `count` values into `result` (or the one at `index`).
void ReadFloats(RValue* result, const RValue* index, const float* values, int32_t count) {
  const int64_t i = ClassProperty_Index(index);
  if (i != INT_MIN) {
    if (i < 0 || i >= count) {
      Code_Error("trying to access index %d from an array with %d elements", int32_t(i), count);
      return;
    }
    Result_SetReal(*result, values[i]);
    return;
  }
  ArrayRef* array = Array_NewValue(result, count);
  if (array == nullptr) return;
  for (int32_t k = 0; k < count; ++k) {
    RValue v;
    RValue_SetReal(&v, values[k]);
    ArrayRef_StoreCopy(array, k, &v);
  }
}

// Writes the one value at `index`, or a whole array of exactly `count` numbers;
// false (after an error) for anything else, leaving `values` as they were.
bool WriteFloats(const RValue* value, const RValue* index, float* values, int32_t count) {
  const int64_t i = ClassProperty_Index(index);
  if (i != INT_MIN) {
    if (i < 0 || i >= count) {
      Code_Error("trying to access index %d from an array with %d elements", int32_t(i), count);
      return false;
    }
    values[i] = float(RValue_ToReal(value));
    return true;
  }
  if (RValue_Kind(value) != uint32_t(VALUE_ARRAY) || value->arr == nullptr || value->arr->length != count) {
    Code_Error("an array of %d numbers was expected", count);
    return false;
  }
  for (int32_t k = 0; k < count; ++k) values[k] = float(RValue_ToReal(&value->arr->items[k]));
  return true;
}

void GetMatrix(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (const N* n = Self<N>(self)) ReadFloats(result, args[0], n->matrix, 16);
}
void SetMatrix(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (N* n = Self<N>(self)) WriteFloats(args[0], args[1], n->matrix, 16);
}

// Colour factors are kept red, green, blue, alpha; scripts see alpha first.
template <float (N::*Field)[4]>
void GetFactors(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  const N* n = Self<N>(self);
  if (n == nullptr) return;
  const float* c = n->*Field;
  const float argb[4] = {c[3], c[0], c[1], c[2]};
  ReadFloats(result, args[0], argb, 4);
}
template <float (N::*Field)[4]>
void SetFactors(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  N* n = Self<N>(self);
  if (n == nullptr) return;
  float* c = n->*Field;
  float argb[4] = {c[3], c[0], c[1], c[2]};
  if (!WriteFloats(args[0], args[1], argb, 4)) return;
  c[0] = argb[1];
  c[1] = argb[2];
  c[2] = argb[3];
  c[3] = argb[0];
}

// An effect colour: its colour word (red in the low byte) and its alpha.
template <uint32_t E::*Colour, float E::*Alpha>
void GetEffectColour(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  const N* n = Self<N>(self);
  if (n == nullptr) return;
  float argb[4] = {0, 0, 0, 0};
  if (IsText(n)) {
    const uint32_t c = n->textEffects.*Colour;
    argb[0] = n->textEffects.*Alpha;
    for (int k = 0; k < 3; ++k) argb[k + 1] = float((c >> (8 * k)) & 0xFFu) / 255.0f;
  }
  ReadFloats(result, args[0], argb, 4);
}
template <uint32_t E::*Colour, float E::*Alpha, int32_t Parameter>
void SetEffectColour(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  N* n = Self<N>(self);
  if (n == nullptr || !IsText(n)) return;
  uint32_t& c = n->textEffects.*Colour;
  float argb[4] = {n->textEffects.*Alpha, 0, 0, 0};
  for (int k = 0; k < 3; ++k) argb[k + 1] = float((c >> (8 * k)) & 0xFFu) / 255.0f;
  if (!WriteFloats(args[0], args[1], argb, 4)) return;
  auto byte = [](float v) { return uint32_t(std::lround(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * 255.0f)); };
  n->textEffects.*Alpha = byte(argb[0]) / 255.0f;
  c = byte(argb[1]) | (byte(argb[2]) << 8) | (byte(argb[3]) << 16) | (byte(argb[0]) << 24);
  Mark(n, Parameter);
}

// ---- Links ------------------------------------------------------------------------

void GetTrack(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  N* n = Reading<N>(self, args);
  if (n == nullptr) return;
  if (n->track != nullptr)
    SequenceScript_SetValue(result, n->track);
  else
    Result_SetReal(*result, -1);
}
void GetParent(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  N* n = Reading<N>(self, args);
  if (n == nullptr) return;
  if (n->parent != nullptr)
    SequenceScript_SetValue(result, n->parent);
  else
    Result_SetReal(*result, -1);
}
void GetSequence(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  N* n = Reading<N>(self, args);
  if (n == nullptr) return;
  if (n->sequence != nullptr)
    SequenceScript_SetValue(result, n->sequence);
  else
    Result_SetReal(*result, -1);
}
void GetChildren(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (const N* n = Self<N>(self)) seqscript::ReadList(result, args[0], n->children);
}

const ClassPropertyRow kMembers[] = {
    {"posx", GetValue<&N::posx>, SetTransform<&N::posx, kParamPosition>},
    {"posy", GetValue<&N::posy>, SetTransform<&N::posy, kParamPosition>},
    {"rotation", GetValue<&N::rotation>, SetTransform<&N::rotation, kParamRotation>},
    {"scalex", GetValue<&N::scalex>, SetTransform<&N::scalex, kParamScale>},
    {"scaley", GetValue<&N::scaley>, SetTransform<&N::scaley, kParamScale>},
    {"xorigin", GetValue<&N::xorigin>, SetTransform<&N::xorigin, kParamOrigin, 0x1>},
    {"yorigin", GetValue<&N::yorigin>, SetTransform<&N::yorigin, kParamOrigin, 0x2>},
    {"gain", GetValue<&N::gain>, SetValue<&N::gain, kParamGain>},
    {"pitch", GetValue<&N::pitch>, SetValue<&N::pitch, kParamPitch>},
    {"falloffRef", GetValue<&N::falloffRef>, SetValue<&N::falloffRef, kParamFalloff>},
    {"falloffMax", GetValue<&N::falloffMax>, SetValue<&N::falloffMax, kParamFalloff>},
    {"falloffFactor", GetValue<&N::falloffFactor>, SetValue<&N::falloffFactor, kParamFalloff>},
    {"imageindex", GetValue<&N::imageindex>, SetValue<&N::imageindex, kParamImageIndex, 0x8>},
    {"imagespeed", GetValue<&N::imagespeed>, SetValue<&N::imagespeed, kParamImageSpeed, 0x4>},
    {"matrix", GetMatrix, SetMatrix},
    {"colormultiply", GetFactors<&N::colormultiply>, SetFactors<&N::colormultiply>},
    {"colourmultiply", GetFactors<&N::colormultiply>, SetFactors<&N::colormultiply>},
    {"coloradd", GetFactors<&N::coloradd>, SetFactors<&N::coloradd>},
    {"colouradd", GetFactors<&N::coloradd>, SetFactors<&N::coloradd>},
    {"spriteIndex", GetValue<&N::spriteIndex>, nullptr},
    {"emitterIndex", GetValue<&N::emitterIndex>, nullptr},
    {"soundIndex", GetValue<&N::soundIndex>, nullptr},
    {"instanceID", GetValue<&N::instanceID>, nullptr},
    {"particleSystemID", GetValue<&N::particleSystemID>, nullptr},
    {"sequenceID", GetValue<&N::sequenceID>, nullptr},
    {"sequence", GetSequence, nullptr},
    {"frameSizeX", GetFrameSize<0>, SetFrameSize<0>},
    {"frameSizeY", GetFrameSize<1>, SetFrameSize<1>},
    {"characterSpacing", GetText<&N::characterSpacing, -1>, SetText<&N::characterSpacing, kParamCharacterSpacing>},
    {"lineSpacing", GetText<&N::lineSpacing, -1>, SetText<&N::lineSpacing, kParamLineSpacing>},
    {"paragraphSpacing", GetText<&N::paragraphSpacing, -1>, SetText<&N::paragraphSpacing, kParamParagraphSpacing>},
    {"thickness", GetEffect<&E::thickness>, SetEffect<&E::thickness, 24>},
    {"coreColor", GetEffectColour<&E::coreColour, &E::coreAlpha>, SetEffectColour<&E::coreColour, &E::coreAlpha, 25>},
    {"coreColour", GetEffectColour<&E::coreColour, &E::coreAlpha>, SetEffectColour<&E::coreColour, &E::coreAlpha, 25>},
    {"glowStart", GetEffect<&E::glowStart>, SetEffect<&E::glowStart, 26>},
    {"glowEnd", GetEffect<&E::glowEnd>, SetEffect<&E::glowEnd, 27>},
    {"glowColor", GetEffectColour<&E::glowColour, &E::glowAlpha>, SetEffectColour<&E::glowColour, &E::glowAlpha, 28>},
    {"glowColour", GetEffectColour<&E::glowColour, &E::glowAlpha>, SetEffectColour<&E::glowColour, &E::glowAlpha, 28>},
    {"outlineDist", GetEffect<&E::outlineDist>, SetEffect<&E::outlineDist, 29>},
    {"outlineColor", GetEffectColour<&E::outlineColour, &E::outlineAlpha>,
     SetEffectColour<&E::outlineColour, &E::outlineAlpha, 30>},
    {"outlineColour", GetEffectColour<&E::outlineColour, &E::outlineAlpha>,
     SetEffectColour<&E::outlineColour, &E::outlineAlpha, 30>},
    {"shadowSoftness", GetEffect<&E::shadowSoftness>, SetEffect<&E::shadowSoftness, 31>},
    {"shadowOffsetX", GetEffect<&E::shadowOffsetX>, SetEffect<&E::shadowOffsetX, 32>},
    {"shadowOffsetY", GetEffect<&E::shadowOffsetY>, SetEffect<&E::shadowOffsetY, 32>},
    {"shadowColor", GetEffectColour<&E::shadowColour, &E::shadowAlpha>,
     SetEffectColour<&E::shadowColour, &E::shadowAlpha, 33>},
    {"shadowColour", GetEffectColour<&E::shadowColour, &E::shadowAlpha>,
     SetEffectColour<&E::shadowColour, &E::shadowAlpha, 33>},
    {"effectsEnabled", GetEffect<&E::effectsEnabled>, SetEffect<&E::effectsEnabled, 0>},
    {"glowEnabled", GetEffect<&E::glowEnabled>, SetEffect<&E::glowEnabled, 0>},
    {"outlineEnabled", GetEffect<&E::outlineEnabled>, SetEffect<&E::outlineEnabled, 0>},
    {"dropShadowEnabled", GetEffect<&E::dropShadowEnabled>, SetEffect<&E::dropShadowEnabled, 0>},
    {"track", GetTrack, nullptr},
    {"parent", GetParent, nullptr},
    {"activeTracks", GetChildren, nullptr},
};

const SequenceScriptClass kNodeClass = {kSeqClassEvalNode, "SequenceEvalNode", "SequenceEvalNodePrototype", kMembers,
                                        int(sizeof kMembers / sizeof kMembers[0])};

}  // namespace

const SequenceScriptClass& SequenceScript_NodeClass() { return kNodeClass; }
