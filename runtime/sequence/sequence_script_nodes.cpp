// The members of evaluation nodes ("SequenceEvalNode"). A script write to a
// value marks its parameter in the node's set mask, as a parameter sub-track
// would; text members belong to text-track nodes only (others read the default
// and ignore writes). Colours read as [alpha, red, green, blue], each 0..1.
#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>

#include "runtime/script/arguments.h"
#include "runtime/value/arguments.h"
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

// The mask is 64 bits wide and the one is widened before the shift, because parameter ids go past
// 31: shadowColor marks 33, which a 32-bit shift could not reach. The parameter must stay within 0
// to 63.
void Mark(N* n, int32_t parameter) { n->setMask |= uint64_t(1) << parameter; }

// The track pointer is tested first, since a node can be without a track; such a node counts as
// not text, so its text members read their fallbacks and ignore writes.
bool IsText(const N* n) { return n->track != nullptr && n->track->trackType == kTrackText; }

// Field is a pointer to member fixed at compile time, so each table row gets its own plain
// function with the signature the table needs. When Reading yields no node, the result is left as
// it was.
template <auto Field>
void GetValue(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (N* n = Reading<N>(self, args)) Result_SetReal(*result, double(n->*Field));
}
// Stores the number as float, then records the write twice: the parameter's bit in setMask, and
// Flag in scriptSetFlags. Flag tells apart members that share a parameter, as xorigin (0x1) and
// yorigin (0x2) do, and it defaults to 0, which adds nothing.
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
  // SetValue reports nothing back, so the node is fetched again here. The matrix is rebuilt even
  // if SetValue wrote nothing, which then just repeats the stored values.
  if (N* n = Self<N>(self)) {
    // Starting from identity keeps anything of the previous matrix out of the new one. Elements a
    // script wrote straight into the matrix are therefore lost as soon as one transform value is
    // written.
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
  // The text test comes before the value is converted or marked, so a write to another kind of
  // node leaves both its fields and its set mask untouched.
  N* n = Writing<N>(self, args);
  if (n == nullptr || !IsText(n)) return;
  n->*Field = float(RValue_ToReal(args[0]));
  Mark(n, Parameter);
}
// Index 0 is the width member frameSizeX and 1 is frameSizeY; both live in one two-part field.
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
  // Both halves share one parameter bit, so writing only frameSizeX marks the whole frame size,
  // with frameSizeY keeping whatever value it held.
  Mark(n, kParamFrameSize);
}
// One reader serves numbers and switches alike: a bool field converts to 1.0 or 0.0, so a switch
// that is off and a node that is not text both read 0.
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
  // decltype of a member access gives a reference type, so the reference is stripped before the
  // comparison with bool. The choice is made at compile time, which is why the switch rows can
  // pass 0 as their parameter: that branch never uses it.
  if constexpr (std::is_same_v<F, bool>) {
    n->textEffects.*Field = RValue_ToBool(args[0]);
  } else {
    n->textEffects.*Field = F(RValue_ToReal(args[0]));
    Mark(n, Parameter);
  }
}

// ---- Array members: the whole array, or one element by index -------------------

// Reads `count` values (4 or 16) into `result` (or the one at `index`).
void ReadFloats(RValue* result, const RValue* index, const float* values, int32_t count) {
  const int64_t i = ClassProperty_Index(index);
  if (i != INT_MIN) {
    if (i < 0 || i >= count) {
      if (count == 16)
        Code_Error("trying to access index %d from an array with 16 elements", int32_t(i));
      else
        Code_Error("trying to access index %d from an array with 4 elements", int32_t(i));
      // Needed after the error call so that, should it return, values is not read out of bounds;
      // the result is then left unset.
      return;
    }
    Result_SetReal(*result, values[i]);
    return;
  }
  // The script gets a fresh array filled with copies. Changing an element of that array later does
  // not reach the node; only a write through the member does.
  ArrayRef* array = Array_NewValue(result, count);
  if (array == nullptr) return;
  for (int32_t k = 0; k < count; ++k) {
    RValue v;
    RValue_SetReal(&v, values[k]);
    ArrayRef_StoreCopy(array, k, &v);
  }
}

// Checks kind, then pointer, then length, in that order, because arr means something only for an
// array value. Callers may index items from 0 to count - 1 once this returns true.
bool IsArrayOf(const RValue* value, int32_t count) {
  return RValue_Kind(value) == uint32_t(VALUE_ARRAY) && value->arr != nullptr && value->arr->length == count;
}

// The element an indexed write names (of 4 or 16); -1 (after the error) outside the array.
int32_t WriteIndex(int64_t i, int32_t count) {
  if (i >= 0 && i < count) return int32_t(i);
  if (count == 16)
    Code_Error("Trying to access index %d from an array with 16 elements", int32_t(i));
  else
    Code_Error("Trying to access index %d from an array with 4 elements", int32_t(i));
  return -1;
}

// A colour written as a number: 0xAARRGGBB, whatever its kind.
uint32_t ColourWord(const RValue* value) { return uint32_t(uint64_t(RValue_ToInt64(value))); }

// value x 255 as the byte a colour integer keeps (truncated; out of range wraps).
uint32_t ByteOf(double v) {
  const double scaled = v * 255.0;
  // The range test comes first because converting a double that does not fit an int32_t is
  // undefined; NaN fails it too and gives 0. Examples: 1.0 gives 255, 0.5 gives 127 (from 127.5),
  // 2.0 gives 510 and wraps to 254, and -0.5 gives -127 and wraps to 129.
  return scaled > -2147483648.0 && scaled < 2147483648.0 ? uint32_t(int32_t(scaled)) & 0xFFu : 0u;
}

// A reader gets the optional index in args[0]. A writer gets the value there and the index in
// args[1], so the two must not be mixed up when a member is added.
void GetMatrix(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (const N* n = Self<N>(self)) ReadFloats(result, args[0], n->matrix, 16);
}
// A whole matrix stands for rotation, position and scale at once.
void SetMatrix(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  N* n = Self<N>(self);
  if (n == nullptr) return;
  const int64_t i = ClassProperty_Index(args[1]);
  if (i != INT_MIN) {
    const int32_t at = WriteIndex(i, 16);
    // An indexed write changes this one element and leaves setMask alone, unlike the whole-array
    // form below.
    if (at >= 0) n->matrix[at] = float(RValue_ToReal(args[0]));
    return;
  }
  // The length is checked before the first element is copied, so an array of another size leaves
  // the matrix as it was.
  if (!IsArrayOf(args[0], 16)) {
    Code_Error("Invalid array passed to matrix property");
    return;
  }
  for (int32_t k = 0; k < 16; ++k) n->matrix[k] = float(RValue_ToReal(&args[0]->arr->items[k]));
  // The separate fields such as posx and rotation are not updated from the matrix. They keep their
  // old values, and a later write to one of them rebuilds the matrix from those fields, replacing
  // what was set here.
  Mark(n, kParamRotation);
  Mark(n, kParamPosition);
  Mark(n, kParamScale);
}

// Colour factors are kept red, green, blue, alpha; scripts see alpha first.
template <float (N::*Field)[4]>
void GetFactors(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  const N* n = Self<N>(self);
  if (n == nullptr) return;
  const float* c = n->*Field;
  // Reordered into a local array so that an index works on the script's order: index 0 reads c[3],
  // the alpha, and index 1 reads c[0], the red.
  const float argb[4] = {c[3], c[0], c[1], c[2]};
  ReadFloats(result, args[0], argb, 4);
}
// [alpha, red, green, blue] as they are, or a colour number 0xAARRGGBB (each
// byte / 255); both mark the parameter. One element by index marks nothing.
template <float (N::*Field)[4], int32_t Parameter>
void SetFactors(CInstance* self, CInstance*, RValue*, int, RValue** args, const char* invalidArray) {
  N* n = Self<N>(self);
  if (n == nullptr) return;
  float* c = n->*Field;
  const int64_t i = ClassProperty_Index(args[1]);
  if (i != INT_MIN) {
    // Maps the script's index to the stored slot: 0 (alpha) goes to 3, and 1, 2, 3 (red, green,
    // blue) go to 0, 1, 2. It must stay the inverse of the reordering in GetFactors.
    static const int kSlot[4] = {3, 0, 1, 2};
    const int32_t at = WriteIndex(i, 4);
    if (at >= 0) c[kSlot[at]] = float(RValue_ToReal(args[0]));
    return;
  }
  // Every value that is not an array takes the number branch. An array of the wrong length stops
  // with an error before any factor is changed.
  if (RValue_Kind(args[0]) == uint32_t(VALUE_ARRAY)) {
    if (!IsArrayOf(args[0], 4)) {
      Code_Error("%s", invalidArray);
      return;
    }
    const RValue* items = args[0]->arr->items;
    c[3] = float(RValue_ToReal(&items[0]));
    for (int k = 0; k < 3; ++k) c[k] = float(RValue_ToReal(&items[k + 1]));
  } else {
    // For example 0x80FF0000 gives alpha 128 / 255, about 0.502, red 1, and green and blue 0.
    const uint32_t word = ColourWord(args[0]);
    c[3] = float(double((word >> 24) & 0xFFu) / 255.0);
    c[0] = float(double((word >> 16) & 0xFFu) / 255.0);
    c[1] = float(double((word >> 8) & 0xFFu) / 255.0);
    c[2] = float(double(word & 0xFFu) / 255.0);
  }
  Mark(n, Parameter);
}
void SetMultiply(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  SetFactors<&N::colormultiply, kParamBlendMultiply>(self, other, result, argc, args,
                                                     "Invalid array passed to colorMultiply property");
}
void SetAdd(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  SetFactors<&N::coloradd, kParamBlendAdd>(self, other, result, argc, args, "Invalid array passed to colorAdd property");
}

// An effect colour: its colour word (red in the low byte) and its alpha; reads
// [alpha, red, green, blue], other nodes four zeros.
template <uint32_t E::*Colour, float E::*Alpha>
void GetEffectColour(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  const N* n = Self<N>(self);
  if (n == nullptr) return;
  float argb[4] = {0, 0, 0, 0};
  if (IsText(n)) {
    const uint32_t c = n->textEffects.*Colour;
    argb[0] = n->textEffects.*Alpha;
    // Byte k of the word is red, green, blue for k = 0, 1, 2. A word of 0x0000FFFF therefore reads
    // red 1, green 1, blue 0; the top byte is ignored because alpha is a field of its own.
    for (int k = 0; k < 3; ++k) argb[k + 1] = float((c >> (8 * k)) & 0xFFu) / 255.0f;
  }
  ReadFloats(result, args[0], argb, 4);
}
// [alpha, red, green, blue]: the alpha as it is, the colour bytes value x 255;
// a colour number 0xAARRGGBB: its alpha / 255 and its colour with red moved to
// the low byte. One element by index: 0 the alpha, 1 to 3 a colour byte. Every
// form marks the parameter; an array of another length changes nothing.
template <uint32_t E::*Colour, float E::*Alpha, int32_t Parameter>
void SetEffectColour(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  N* n = Self<N>(self);
  if (n == nullptr || !IsText(n)) return;
  // References into the node, so each branch below writes the stored colour and alpha directly,
  // and the single Mark at the end covers all of them.
  uint32_t& c = n->textEffects.*Colour;
  float& alpha = n->textEffects.*Alpha;
  const int64_t i = ClassProperty_Index(args[1]);
  if (i != INT_MIN) {
    const int32_t at = WriteIndex(i, 4);
    // A bad index leaves before the mark, so a failed write does not make the parameter count as
    // set.
    if (at < 0) return;
    if (at == 0) {
      alpha = float(RValue_ToReal(args[0]));
    } else {
      const int shift = 8 * (at - 1);
      // Clears just the chosen byte before setting it, so the other two colours survive. Index 2,
      // green, shifts by 8: writing 1.0 to 0x332211 gives 0x33FF11.
      c = (c & ~(0xFFu << shift)) | (ByteOf(RValue_ToReal(args[0])) << shift);
    }
  } else if (RValue_Kind(args[0]) == uint32_t(VALUE_ARRAY)) {
    if (!IsArrayOf(args[0], 4)) return;
    const RValue* items = args[0]->arr->items;
    alpha = float(RValue_ToReal(&items[0]));
    // Packs red lowest: [1, 1, 0.5, 0] gives 255 | 127 << 8, that is 0x00007FFF, with alpha 1 kept
    // apart.
    c = ByteOf(RValue_ToReal(&items[1])) | ByteOf(RValue_ToReal(&items[2])) << 8 | ByteOf(RValue_ToReal(&items[3])) << 16;
  } else {
    const uint32_t word = ColourWord(args[0]);
    alpha = float(double(word >> 24) / 255.0);
    // Red and blue trade places while green stays: 0xFF112233 becomes 0x332211, and its alpha byte
    // has already gone to the alpha field as 1.
    c = ((word >> 16) & 0xFFu) | (word & 0xFF00u) | ((word & 0xFFu) << 16);
  }
  Mark(n, Parameter);
}

// ---- What the track's kind picked, and links ---------------------------------------

// A node keeps its slot when the track tree changes: a value its track's kind
// did not pick reads as none.
bool IsKind(const N* n, int32_t kind) { return n->track != nullptr && n->track->trackType == kind; }

template <auto Field, int32_t Kind>
void GetResult(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (N* n = Reading<N>(self, args)) Result_SetReal(*result, IsKind(n, Kind) ? double(n->*Field) : -1.0);
}
// An instance reference (-4, noone, off instance tracks).
void GetInstanceId(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  // The result is a typed instance reference in both cases, so -4 also arrives as a reference and
  // not as a plain number.
  if (N* n = Reading<N>(self, args)) RValue_SetRef(result, kRefTagInstance, IsKind(n, kTrackInstance) ? n->instanceID : -4);
}

// Gives the track object itself, or the number -1 when the node has none; GetParent and
// GetSequence follow the same pattern.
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
  // The pointer alone is not enough: it counts only while the node's track is a sequence track,
  // matching what sequenceID reports.
  if (n->sequence != nullptr && IsKind(n, kTrackSequence))
    SequenceScript_SetValue(result, n->sequence);
  else
    Result_SetReal(*result, -1);
}
void GetChildren(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (const N* n = Self<N>(self)) seqscript::ReadList(result, args[0], n->children);
}

// Each row holds a name, a reader and a writer; nullptr as the writer means the row supplies no
// write function. Both spellings of colour share the same functions. The effect numbers 24 to 33
// must agree with the ids in kParameterNames in sequence_track.cpp, and the flags 0x4 and 0x8 with
// the tests in SequenceEval_GraphicSpriteEvents. The three falloff members share one parameter, as
// do the two shadow offsets.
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
    {"colormultiply", GetFactors<&N::colormultiply>, SetMultiply},
    {"colourmultiply", GetFactors<&N::colormultiply>, SetMultiply},
    {"coloradd", GetFactors<&N::coloradd>, SetAdd},
    {"colouradd", GetFactors<&N::coloradd>, SetAdd},
    {"spriteIndex", GetResult<&N::spriteIndex, kTrackGraphic>, nullptr},
    {"emitterIndex", GetResult<&N::emitterIndex, kTrackAudio>, nullptr},
    {"soundIndex", GetResult<&N::soundIndex, kTrackAudio>, nullptr},
    {"instanceID", GetInstanceId, nullptr},
    {"particleSystemID", GetResult<&N::particleSystemID, kTrackParticle>, nullptr},
    {"sequenceID", GetResult<&N::sequenceID, kTrackSequence>, nullptr},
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

// The count comes from the table's size, so a new row is picked up without a second edit. The
// object is static, so the reference handed out by SequenceScript_NodeClass stays valid while the
// program runs.
const SequenceScriptClass kNodeClass = {kSeqClassEvalNode, "SequenceEvalNode", "SequenceEvalNodePrototype", kMembers,
                                        int(sizeof kMembers / sizeof kMembers[0])};

}  // namespace

const SequenceScriptClass& SequenceScript_NodeClass() { return kNodeClass; }
