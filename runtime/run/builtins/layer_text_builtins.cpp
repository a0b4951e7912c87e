// Text layer elements: a string in a font on a layer with its own transform,
// colour, origin, alignment, spacing, frame and wrapping. Position and scale live
// with the place builtins (UI-layer elements are moved through their layout).
#include <type_traits>

#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/run/builtins/layer_builtins.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/script_table.h"
#include "runtime/text/font_table.h"

namespace {

// The same tag is used to read a font argument and to build the result of layer_text_get_font, so
// the two must agree for a font read from one element to be usable when setting another.
constexpr int32_t kFontTag = 0x01000006;

// Looks up the id in args[0] in the target room, asking only for text elements. The static_cast
// does no check of its own and relies on that kind argument. Callers must test for null.
CLayerTextElement* Element(const RValue* args) {
  return static_cast<CLayerTextElement*>(
      LayerBuiltin_Element(Layer_GetTargetRoom(), QkGetInt32(args, 0), LAYER_ELEMENT_TEXT));
}

// Turns Builtin_WrongCount round so that true means carry on. The name in the error comes from
// g_CurrentBuiltin because one template instance body serves many script names.
bool Count(int argc, int expected) { return !Builtin_WrongCount(argc, expected, Function_GetName(g_CurrentBuiltin)); }

// Has the same (args, index) shape as the QkGet readers, which lets it serve as the Read parameter
// of F_Set.
int32_t ReadFont(const RValue* args, int index) { return QkGetRef(args, index, kFontTag, Font_Count(), nullptr, false, false); }

// Gives the element a string of its own, with null turned into an empty one. The element owns the
// copy, and F_Text releases it with MemoryManager::Free.
char* CopyText(const char* text) { return EngineString_Dup(text != nullptr ? text : "", __FILE__, __LINE__); }

void F_GetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // Stored before the count check, so a refused call still has a defined result.
  RValue_SetReal(&result, -1);
  if (Count(argc, 2)) LayerBuiltin_IdOfNamed(result, args, LAYER_ELEMENT_TEXT);
}

void F_Exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (Count(argc, 2)) RValue_SetReal(&result, LayerBuiltin_Holds(args, LAYER_ELEMENT_TEXT) ? 1 : 0);
}

// Works in the order layer, arguments, allocation, link. A missing layer ends the call with -1
// before anything has been allocated.
void F_Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 5, "layer_textitem_create() - wrong number of arguments")) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    Code_Error("layer_textitem_create() - could not find specified layer in current room\n");
    return;
  }
  // Every argument is read before the text is copied and the element taken, so one that raises
  // leaves neither behind.
  const int32_t font = ReadFont(args, 3);
  const float x = QkGetFloat(args, 1), y = QkGetFloat(args, 2);
  char* text = CopyText(QkGetString(args, 4));
  CLayerTextElement* element = Layer_NewTextElement();
  element->font = font;
  element->x = x;
  element->y = y;
  element->text = text;
  // The id is set before linking, so the room receives an element that already carries its final
  // id.
  element->id = Layer_NextElementId();
  room->LinkElementToLayer(layer, element, false);
  // The target room may differ from the running one. The element is started here only when they
  // are the same room.
  if (room == g_RunRoom) room->StartElement(layer, element);
  RValue_SetReal(&result, element->id);
}

void F_Destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // The result stays -1 even when the element is destroyed, so a script can't tell success from
  // failure by it.
  RValue_SetReal(&result, -1);
  if (!Count(argc, 1)) return;
  LayerBuiltin_DestroyElement(Layer_GetTargetRoom(), QkGetInt32(args, 0));
}

// One body for the plain field setters: Field is the member to write, Read converts the argument,
// and Result is what the script gets back whether or not an element was found. The rows use 0 for
// the font and -1 for the others.
template <auto Field, auto Read, int Result>
void F_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, Result);
  if (!Count(argc, 2)) return;
  CLayerTextElement* e = Element(args);
  // Read before the null test, so the argument is converted even when the id matches no text
  // element.
  const auto value = Read(args, 1);
  // The cast takes its type from the member itself, so a change of a field's type in
  // CLayerTextElement carries through without touching the table.
  if (e != nullptr) e->*Field = static_cast<std::remove_reference_t<decltype(e->*Field)>>(value);
}

// Kept apart from F_Set because the field is an owned string: the old one has to be freed when the
// new one takes its place.
void F_Text(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (!Count(argc, 2)) return;
  CLayerTextElement* e = Element(args);
  if (e == nullptr) return;
  char* text = CopyText(QkGetString(args, 1));  // before the old one goes: it may be the argument
  MemoryManager::Free(e->text);
  e->text = text;
}

// The two alignments share one word: horizontal in the low byte, vertical in the
// next; setting the vertical one clears the bytes above it.
void F_HAlign(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (!Count(argc, 2)) return;
  CLayerTextElement* e = Element(args);
  const int32_t value = QkGetInt32(args, 1);
  // Only the low byte changes. Setting 1 on 0x0200 gives 0x0201, and a value above 255 is cut to
  // its low byte, so 258 is stored as 2.
  if (e != nullptr) e->alignment = int32_t((uint32_t(e->alignment) & ~0xFFu) | (uint32_t(value) & 0xFFu));
}

void F_VAlign(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (!Count(argc, 2)) return;
  CLayerTextElement* e = Element(args);
  const int32_t value = QkGetInt32(args, 1);
  // Setting 2 on 0x0001 gives 0x0001 | 0x0200, which is 0x0201. The horizontal byte survives.
  if (e != nullptr) e->alignment = int32_t((uint32_t(e->alignment) & 0xFFu) | ((uint32_t(value) & 0xFFu) << 8));
}

// Getters: -1 until the count is checked, then the default, then the field.
template <auto Field, int Default>
void F_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (!Count(argc, 1)) return;
  RValue_SetReal(&result, Default);
  if (const CLayerTextElement* e = Element(args)) RValue_SetReal(&result, double(e->*Field));
}

// Follows the same three steps as F_Get, with 16777215 as the value when the id matches no text
// element.
void F_GetBlend(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (!Count(argc, 1)) return;
  RValue_SetReal(&result, 16777215);
  if (const CLayerTextElement* e = Element(args)) RValue_SetReal(&result, double(e->blend));
}

void F_GetAlpha(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (!Count(argc, 1)) return;
  // A missing element reads as 1 here, while a wrong argument count leaves -1.
  RValue_SetReal(&result, 1);
  if (const CLayerTextElement* e = Element(args)) RValue_SetReal(&result, e->alpha);
}

// A found element gives a font reference, while a missing one and a wrong count both give the
// plain number 0. The result's kind therefore tells the cases apart.
void F_GetFont(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (!Count(argc, 1)) return;
  if (const CLayerTextElement* e = Element(args)) RValue_SetRef(&result, kFontTag, e->font);
}

void F_GetText(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (!Count(argc, 1)) return;
  // A null text pointer reads as an empty string, while a missing element leaves the number 0.
  if (const CLayerTextElement* e = Element(args)) Result_SetText(result, e->text != nullptr ? e->text : "");
}

// Frees what the result held before overwriting its union, then sets value, flags and kind
// together so that they agree.
void SetInt32(RValue& result, int32_t value) {
  RValue_Free(&result);
  result.i32 = value;
  result.flags = 0;
  result.kind = VALUE_INT32;
}

// Shift picks the byte: with alignment 0x0201, a shift of 0 gives 1 and a shift of 8 gives 2.
// Success yields an int32, while the fallback is a real 0.
template <int Shift>
void F_GetAlign(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (!Count(argc, 1)) return;
  if (const CLayerTextElement* e = Element(args)) SetInt32(result, int32_t((uint32_t(e->alignment) >> Shift) & 0xFFu));
}

using T = CLayerTextElement;

}  // namespace

// The number in a row must match the count its handler checks for itself. The extern gives the
// array external linkage, which a const at namespace scope lacks without an earlier declaration.
extern const BuiltinRow kLayerTextBuiltins[] = {
    {"layer_text_get_id", F_GetId, 2},
    {"layer_text_exists", F_Exists, 2},
    {"layer_text_create", F_Create, 5},
    {"layer_text_destroy", F_Destroy, 1},
    {"layer_text_angle", F_Set<&T::angle, QkGetFloat, -1>, 2},
    {"layer_text_blend", F_Set<&T::blend, QkGetInt32, -1>, 2},
    {"layer_text_alpha", F_Set<&T::alpha, QkGetFloat, -1>, 2},
    {"layer_text_font", F_Set<&T::font, ReadFont, 0>, 2},
    {"layer_text_xorigin", F_Set<&T::xorigin, QkGetFloat, -1>, 2},
    {"layer_text_yorigin", F_Set<&T::yorigin, QkGetFloat, -1>, 2},
    {"layer_text_origin", F_Set<&T::origin, QkGetInt32, -1>, 2},
    {"layer_text_text", F_Text, 2},
    {"layer_text_halign", F_HAlign, 2},
    {"layer_text_valign", F_VAlign, 2},
    {"layer_text_charspacing", F_Set<&T::charSpacing, QkGetFloat, -1>, 2},
    {"layer_text_linespacing", F_Set<&T::lineSpacing, QkGetFloat, -1>, 2},
    {"layer_text_paragraphspacing", F_Set<&T::paragraphSpacing, QkGetFloat, -1>, 2},
    {"layer_text_framew", F_Set<&T::frameWidth, QkGetFloat, -1>, 2},
    {"layer_text_frameh", F_Set<&T::frameHeight, QkGetFloat, -1>, 2},
    {"layer_text_wrap", F_Set<&T::wrap, QkGetBool, -1>, 2},
    {"layer_text_wrapmode", F_Set<&T::wrapMode, QkGetInt32, -1>, 2},
    {"layer_text_get_angle", F_Get<&T::angle, 0>, 1},
    {"layer_text_get_blend", F_GetBlend, 1},
    {"layer_text_get_alpha", F_GetAlpha, 1},
    {"layer_text_get_font", F_GetFont, 1},
    {"layer_text_get_xorigin", F_Get<&T::xorigin, 0>, 1},
    {"layer_text_get_yorigin", F_Get<&T::yorigin, 0>, 1},
    {"layer_text_get_origin", F_Get<&T::origin, 0>, 1},
    {"layer_text_get_text", F_GetText, 1},
    {"layer_text_get_halign", F_GetAlign<0>, 1},
    {"layer_text_get_valign", F_GetAlign<8>, 1},
    {"layer_text_get_charspacing", F_Get<&T::charSpacing, 0>, 1},
    {"layer_text_get_linespacing", F_Get<&T::lineSpacing, 0>, 1},
    {"layer_text_get_paragraphspacing", F_Get<&T::paragraphSpacing, 0>, 1},
    {"layer_text_get_framew", F_Get<&T::frameWidth, -1>, 1},
    {"layer_text_get_frameh", F_Get<&T::frameHeight, -1>, 1},
    {"layer_text_get_wrap", F_Get<&T::wrap, 0>, 1},
    {"layer_text_get_wrapmode", F_Get<&T::wrapMode, 0>, 1},
};
// Taken from the array's size, so adding or removing a row needs no second edit.
extern const size_t kLayerTextBuiltinCount = sizeof(kLayerTextBuiltins) / sizeof(kLayerTextBuiltins[0]);
