// Sections: argument helpers; views and sections; controls; buttons; fonts;
// delete, exists and set; queries; the rows.
#include "runtime/debug/builtins/overlay_builtins.h"

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/debug/overlay/overlay_fonts.h"
#include "runtime/debug/views/dbg_control.h"
#include "runtime/debug/views/dbg_ref.h"
#include "runtime/debug/views/dbg_view.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_error.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/arguments.h"
#include "runtime/value/variable_ids.h"

namespace {

// ---- argument helpers --------------------------------------------------------------------

// The arguments with the ones not passed read as undefined, so a call with too
// few of them meets the defaults and the getters' own errors, never memory
// past the arguments. The values are borrowed, not copied.
template <int N>
struct Padded {
  RValue values[N];
  // N must be one more than the highest index the function reads, because the getters index
  // `values` directly: F_DbgSpriteButton reads up to 10 and uses 11. Arguments beyond N are
  // dropped.
  Padded(int argc, const RValue* args) {
    for (int i = 0; i < N; ++i) {
      if (i < argc) {
        values[i] = args[i];
      } else {
        RValue_SetUndefined(&values[i]);
      }
    }
  }
};

// `argc` is still the count the script passed, although a padded array is longer. An undefined
// argument counts as not given, so dbg_slider_int(ref, undefined, 50) keeps the minimum of 0 and
// sets the maximum to 50.
bool Given(int argc, const RValue* args, int index) {
  return argc > index && RValue_Kind(&args[index]) != VALUE_UNDEFINED;
}
int32_t IntOr(int argc, RValue* args, int index, int32_t fallback) {
  return Given(argc, args, index) ? QkGetInt32(args, index) : fallback;
}
double RealOr(int argc, RValue* args, int index, double fallback) {
  return Given(argc, args, index) ? QkGetReal(args, index) : fallback;
}
// A label argument; null (the reference's name) when not given.
const char* LabelOr(int argc, RValue* args, int index) {
  return Given(argc, args, index) ? QkGetString(args, index) : nullptr;
}

// A reference keeps its tag in the upper 32 bits of i64 and its handle in the lower 32:
// 0x0000000500000007 has tag 5 and handle 7.
int32_t RefTag(const RValue* value) { return int32_t(uint64_t(value->i64) >> 32); }

// The handle of a valid debug reference, else -1.
int32_t DebugRefOf(const RValue* value) {
  // The kind is tested first, since i64 holds a tag and a handle only in a VALUE_REF.
  if (RValue_Kind(value) != VALUE_REF || RefTag(value) != kRefTagDbgRef) return -1;
  const int32_t handle = int32_t(uint32_t(uint64_t(value->i64)));
  // A well-formed reference whose handle DbgRef_Get does not find gives -1 as well, so callers
  // need only test for a negative handle.
  return DbgRef_Get(handle) != nullptr ? handle : -1;
}

// Overwrites `result` without releasing what it held, so it is meant for a result that holds
// nothing yet. The VALUE_PTR kind written here is the one HandleOf demands when a script passes
// the handle back.
void SetPointer(RValue& result, void* pointer) {
  result.ptr = pointer;
  result.flags = 0;
  result.kind = VALUE_PTR;
}

// One control per reference: the argument is one debug reference or an array
// of them (invalid elements skipped); the result is the last control made,
// undefined when none was.
template <typename Make>
void PerRef(RValue& result, const RValue* argument, Make make) {
  DBGControl* last = nullptr;
  // An array value with a null reference falls to the else branch, where DebugRefOf gives -1 for
  // its kind, so nothing is made.
  if (RValue_Kind(argument) == VALUE_ARRAY && argument->arr != nullptr) {
    const ArrayRef* array = argument->arr;
    for (int32_t i = 0; i < array->length; ++i) {
      const int32_t handle = DebugRefOf(&array->items[i]);
      if (handle < 0) continue;
      // A failed creation does not wipe out an earlier success: if the first control is made and
      // the second comes back null, the first is still the result.
      if (DBGControl* made = make(handle)) last = made;
    }
  } else if (const int32_t handle = DebugRefOf(argument); handle >= 0) {
    last = make(handle);
  }
  // With no control made, `result` is not written at all; it stays undefined only because it
  // arrives that way.
  if (last != nullptr) SetPointer(result, last);
}

// ---- views and sections ----------------------------------------------------------------

void F_DbgView(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<6> padded(argc, passed);
  RValue* args = padded.values;
  // The name and the visible switch have no fallback, so when missing they reach the getters as
  // undefined. The four numbers after them fall back to -1, -1, 500 and 400.
  const char* name = QkGetString(args, 0);
  const bool visible = QkGetBool(args, 1);
  DBGView* view = DebugView_Create(name, visible, IntOr(argc, args, 2, -1), IntOr(argc, args, 3, -1),
                                   IntOr(argc, args, 4, 500), IntOr(argc, args, 5, 400));
  SetPointer(result, view);
}

void F_DbgSection(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<2> padded(argc, passed);
  RValue* args = padded.values;
  const char* name = QkGetString(args, 0);
  // A section starts open unless the script passes false; an explicit undefined also means open.
  const bool open = Given(argc, args, 1) ? QkGetBool(args, 1) : true;
  SetPointer(result, DebugSection_Create(name, open));
}

// ---- controls ----------------------------------------------------------------------------

void F_DbgSlider(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<5> padded(argc, passed);
  RValue* args = padded.values;
  const double min = RealOr(argc, args, 1, DBL_MIN), max = RealOr(argc, args, 2, DBL_MAX);
  const char* label = LabelOr(argc, args, 3);
  const double step = RealOr(argc, args, 4, -1);
  // Label, range and step are read before PerRef starts, so an argument that raises does so before
  // any control exists. Controls made from an array of references share these values.
  PerRef(result, &args[0], [&](int32_t ref) { return DebugControl_CreateSlider(label, ref, min, max, step); });
}

// The integer slider's range when no maximum is given.
constexpr int32_t kSliderIntDefaultMax = 100;

void F_DbgSliderInt(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<5> padded(argc, passed);
  RValue* args = padded.values;
  const int32_t min = IntOr(argc, args, 1, 0), max = IntOr(argc, args, 2, kSliderIntDefaultMax);
  const char* label = LabelOr(argc, args, 3);
  // -1 stands for a step that was not given and is passed on unchanged for the creation call to
  // interpret.
  const int32_t step = IntOr(argc, args, 4, -1);
  PerRef(result, &args[0], [&](int32_t ref) { return DebugControl_CreateSliderInt(label, ref, min, max, step); });
}

// Takes three shapes: (ref, items text, label), (ref, values array, label) and (ref, values array,
// labels array, label). What argument 2 means therefore depends on its kind, and the label moves
// to argument 3 when argument 2 is the labels array.
void F_DbgDropDown(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<4> padded(argc, passed);
  RValue* args = padded.values;
  // An array value with a null reference does not count as an array, which lets the code below
  // read `length` and `items` without testing again.
  const bool valueArray = argc > 1 && RValue_Kind(&args[1]) == VALUE_ARRAY && args[1].arr != nullptr;
  const bool labelArray = argc > 2 && RValue_Kind(&args[2]) == VALUE_ARRAY && args[2].arr != nullptr;
  if (labelArray && !valueArray) {
    Code_Error("dbg_drop_down :: when value array is not provided, label array is not supported.");
    return;
  }
  const char* label = nullptr;
  // Argument 3 also serves as the label when argument 2 is undefined or left out.
  if (!labelArray && Given(argc, args, 2)) {
    label = QkGetString(args, 2);
  } else if (Given(argc, args, 3)) {
    label = QkGetString(args, 3);
  }
  if (!valueArray) {
    // Copied so that the lambda has a steady string for each reference, whatever the creation
    // calls do in between.
    const std::string items = QkGetString(args, 1);
    PerRef(result, &args[0], [&](int32_t ref) { return DebugControl_CreateDropDown(label, ref, items.c_str()); });
    return;
  }
  // As many labels as values: the label array's (cut to the values), else the
  // values' own text (also for values past a shorter label array).
  const ArrayRef* values = args[1].arr;
  const ArrayRef* labels = labelArray ? args[2].arr : nullptr;
  std::vector<std::string> texts;
  // With 3 values and 2 labels, entries 0 and 1 take the labels and entry 2 takes the text of its
  // value; with 2 values and 3 labels, the third label is never read.
  for (int32_t i = 0; i < values->length; ++i) {
    const bool fromLabels = labels != nullptr && i < labels->length;
    texts.emplace_back(QkGetString(fromLabels ? labels->items : values->items, i));
  }
  // Collected only once `texts` is complete. Taking c_str() while it still grows would leave
  // dangling pointers, since a reallocation moves the strings and short ones hold their characters
  // inside themselves.
  std::vector<const char*> pointers;
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  // `pointers` and `texts` are locals that end with this function, so the creation call can use
  // the label pointers only while it runs.
  PerRef(result, &args[0], [&](int32_t ref) {
    return DebugControl_CreateDropDownFromArrays(label, ref, values->length, pointers.data(), values->items);
  });
}

void F_DbgWatch(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<2> padded(argc, passed);
  RValue* args = padded.values;
  const char* label = LabelOr(argc, args, 1);
  PerRef(result, &args[0], [&](int32_t ref) { return DebugControl_CreateWatch(label, ref); });
}

void F_DbgSameLine(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // Takes no reference and so bypasses PerRef; the pointer is stored without a null test.
  SetPointer(result, DebugControl_CreateSameLine());
}

void F_DbgTextInput(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<3> padded(argc, passed);
  RValue* args = padded.values;
  const char* label = LabelOr(argc, args, 1);
  // The type text falls back to "s" and is held in a std::string, so its pointer stays valid for
  // each control PerRef makes.
  const std::string type = Given(argc, args, 2) ? QkGetString(args, 2) : "s";
  PerRef(result, &args[0], [&](int32_t ref) { return DebugControl_CreateTextInput(label, ref, type.c_str()); });
}

void F_DbgCheckBox(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<2> padded(argc, passed);
  RValue* args = padded.values;
  const char* label = LabelOr(argc, args, 1);
  PerRef(result, &args[0], [&](int32_t ref) { return DebugControl_CreateCheckBox(label, ref); });
}

void F_DbgColour(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<2> padded(argc, passed);
  RValue* args = padded.values;
  const char* label = LabelOr(argc, args, 1);
  PerRef(result, &args[0], [&](int32_t ref) { return DebugControl_CreateColour(label, ref); });
}

// A reference or an array of them shows their values; any other value is shown as text.
template <typename Make>
void TextOrRefs(RValue& result, RValue* argument, Make make) {
  // An empty array, or one with only invalid elements, still takes this path: it makes no control
  // and is not printed as text. A single invalid reference is not caught here and is shown as text
  // below.
  if (RValue_Kind(argument) == VALUE_ARRAY || DebugRefOf(argument) >= 0) {
    // `make` receives either a null text with a handle or a text with handle -1, never both, which
    // is how the creation call can tell the two uses apart.
    PerRef(result, argument, [&](int32_t ref) { return make(nullptr, ref); });
    return;
  }
  SetPointer(result, make(QkGetString(argument, 0), -1));
}

void F_DbgText(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<1> padded(argc, passed);
  RValue* args = padded.values;
  TextOrRefs(result, &args[0], [](const char* text, int32_t ref) { return DebugControl_CreateText(text, ref); });
}

void F_DbgTextSeparator(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<2> padded(argc, passed);
  RValue* args = padded.values;
  // Read before TextOrRefs, so a bad alignment raises before any separator is made; an array of
  // references uses the same one throughout.
  const int32_t alignment = IntOr(argc, args, 1, 0);
  TextOrRefs(result, &args[0], [&](const char* text, int32_t ref) {
    return DebugControl_CreateTextSeparator(text, ref, alignment);
  });
}

void F_DbgSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<5> padded(argc, passed);
  RValue* args = padded.values;
  const char* label = LabelOr(argc, args, 2);
  const int32_t width = IntOr(argc, args, 3, -1), height = IntOr(argc, args, 4, -1);
  // One control unless both arguments are arrays. When just one is an array, DebugRefOf turns it
  // into -1, and the creation call decides what to make of that.
  if (RValue_Kind(&args[0]) != VALUE_ARRAY || RValue_Kind(&args[1]) != VALUE_ARRAY) {
    DBGControl* made = DebugControl_CreateSprite(label, DebugRefOf(&args[0]), DebugRefOf(&args[1]), width, height);
    if (made != nullptr) SetPointer(result, made);
    return;
  }
  // Two arrays, paired element by element up to the shorter.
  const ArrayRef* sprites = args[0].arr;
  const ArrayRef* frames = args[1].arr;
  // Three sprites and two frames give two controls. A null reference on either side gives a count
  // of 0, so the loop never touches it.
  const int32_t count = sprites != nullptr && frames != nullptr ? std::min(sprites->length, frames->length) : 0;
  DBGControl* last = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    // Unlike PerRef, an invalid element is not skipped: its -1 is passed on, so the pairing by
    // index holds and the creation call decides whether a control comes of it.
    DBGControl* made = DebugControl_CreateSprite(label, DebugRefOf(&sprites->items[i]), DebugRefOf(&frames->items[i]),
                                                 width, height);
    if (made != nullptr) last = made;
  }
  if (last != nullptr) SetPointer(result, last);
}

// ---- buttons -------------------------------------------------------------------------------

// Callbacks are kept in hidden global variables "@@DbgRef<n>@@", one counter
// for both button builtins.
int32_t s_callbackCounter = 0;

// A button's function argument, checked before anything is made: a function
// value (a number, method, int32, int64 or script reference) must be callable;
// any other value must be a valid debug reference (it must name a function
// value already), which goes to *ref. False when no button is made: after the
// error for a value that cannot be called, or for an invalid debug reference.
bool CallbackArgument(const RValue* argument, const char* notFunction, bool* function, int32_t* ref) {
  // `function` tells the caller which way it went: true means CallbackRef still has to make the
  // reference, false means `ref` is already usable. Nothing is created here, which lets the caller
  // read its other arguments in between.
  const uint32_t kind = RValue_Kind(argument);
  *function = kind == VALUE_REAL || kind == VALUE_OBJECT || kind == VALUE_INT32 || kind == VALUE_INT64 ||
              (kind == VALUE_REF && RefTag(argument) == kRefTagScript);
  *ref = -1;
  if (!*function) {
    *ref = DebugRefOf(argument);
    // An invalid debug reference ends the call quietly; the error text is used only for function
    // kinds that cannot be called.
    return *ref >= 0;
  }
  // The kind test alone is not enough, since a plain number such as 3.5 has an accepted kind too.
  if (!Code_IsCallable(argument)) {
    Code_Error("%s", notFunction);
    return false;
  }
  return true;
}

// The debug reference of a callable function value: the value is stored in a
// new hidden global and referenced.
int32_t CallbackRef(const RValue* argument) {
  // The name needs at most 22 bytes with the longest int and the terminator, so 32 cannot cut it
  // and make two names alike.
  char name[32];
  std::snprintf(name, sizeof name, "@@DbgRef%d@@", s_callbackCounter++);
  const int32_t variable = Variable_GetOrAddId(name);
  RValue value;
  RValue_CopyNew(&value, argument);
  // The function has to sit in a variable because controls work through debug references, and a
  // reference names a variable on an object. The global object gives it a place that does not
  // depend on the calling instance.
  Variable_SetOnObject(g_GlobalObject, variable, kArrayIndexWhole, &value);
  // Releases only the local copy made by RValue_CopyNew; the reference below reads the stored
  // variable.
  RValue_Free(&value);
  return DbgRef_CreateRoot(name, g_GlobalObject, variable, kDbgRefNoIndex);
}

// The rest of each button's arguments is read before its function gets a hidden
// global and a reference: a value that raises makes neither.
void F_DbgButton(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<5> padded(argc, passed);
  RValue* args = padded.values;
  const char* label = QkGetString(args, 0);
  // Copied because more arguments are read before the label is used; a null label becomes an empty
  // one.
  const std::string text = label != nullptr ? label : "";
  bool function = false;
  int32_t ref = -1;
  if (!CallbackArgument(&args[1], "argument 1 needs to be function", &function, &ref)) return;
  const int32_t width = IntOr(argc, args, 2, 150), height = IntOr(argc, args, 3, 25);
  if (function) ref = CallbackRef(&args[1]);
  // Catches a CallbackRef that gave no handle; an invalid reference from the script has already
  // returned above.
  if (ref < 0) return;
  DBGControl* made = DebugControl_CreateButton(text.c_str(), ref, width, height);
  // When no control is made, `result` stays unwritten, the same outcome as with PerRef.
  if (made != nullptr) SetPointer(result, made);
}

void F_DbgSpriteButton(RValue& result, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<11> padded(argc, passed);
  RValue* args = padded.values;
  bool function = false;
  int32_t ref = -1;
  // The function comes first here, where F_DbgButton has its label, hence the different argument
  // number in the message.
  if (!CallbackArgument(&args[0], "argument 0 needs to be function", &function, &ref)) return;
  int32_t ints[6];
  // Arguments 3 to 8 land in ints[0] to ints[5] in the same order and are 0 when not given, so
  // passing only argument 5 sets ints[2].
  for (int i = 0; i < 6; ++i) ints[i] = IntOr(argc, args, 3 + i, 0);
  const uint32_t background = Given(argc, args, 9) ? QkGetUint32(args, 9) : 0xFF000000u;
  const uint32_t tint = Given(argc, args, 10) ? QkGetUint32(args, 10) : 0xFFFFFFFFu;
  if (function) ref = CallbackRef(&args[0]);
  if (ref < 0) return;
  // The label is null, as this builtin takes none. Arguments 1 and 2 go through DebugRefOf, so a
  // missing or invalid one arrives as -1 instead of stopping the call.
  DBGControl* made = DebugControl_CreateSpriteButton(nullptr, ref, DebugRefOf(&args[1]), DebugRefOf(&args[2]), ints[0],
                                                     ints[1], ints[2], ints[3], ints[4], ints[5], background, tint);
  if (made != nullptr) SetPointer(result, made);
}

// ---- fonts -------------------------------------------------------------------------------------

void F_DbgAddFontGlyphs(RValue&, CInstance*, CInstance*, int argc, RValue* passed) {
  Padded<3> padded(argc, passed);
  RValue* args = padded.values;
  const std::string file = QkGetString(args, 0);
  const int32_t size = IntOr(argc, args, 1, 8), range = IntOr(argc, args, 2, -1);
  size_t length = 0;
  char* data = nullptr;
  // A save file hides a bundle file of the same name. When neither exists, `data` stays null and
  // the call ends without an error.
  if (LoadSave_SaveFileExists(file.c_str())) {
    data = LoadSave_ReadSaveFile(file.c_str(), &length);
  } else if (LoadSave_BundleFileExists(file.c_str())) {
    data = LoadSave_ReadBundleFile(file.c_str(), &length);
  }
  if (data == nullptr) return;
  // The buffer is neither freed nor used here once it is queued. Freeing it after this call would
  // be wrong if the queue still reads it, as the name of the call suggests it may.
  DebugOverlay_QueueFontGlyphs(data, int32_t(length), size, range);
}

// ---- delete, exists and set ------------------------------------------------------------------

// The pointer of a handle argument; null when there is none or it is no pointer.
void* HandleOf(int argc, const RValue* args) {
  // Works on the arguments as passed, without Padded, so argc must be tested before args[0] is
  // read.
  return argc >= 1 && RValue_Kind(&args[0]) == VALUE_PTR ? args[0].ptr : nullptr;
}

template <typename T, bool (*Operation)(T*)>
void OnHandle(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  void* handle = HandleOf(argc, args);
  Result_SetBool(result, handle != nullptr && Operation(static_cast<T*>(handle)));
}

// These wrappers have exactly the type bool (*)(T*) that OnHandle's template parameter asks for; a
// function with a different signature cannot be passed there directly.
bool ViewExists(DBGView* view) { return DebugView_Exists(view); }
bool SectionExists(DBGSection* section) { return DebugSection_Exists(section); }
bool ControlExists(DBGControl* control) { return DebugControl_Exists(control); }

// ---- queries -----------------------------------------------------------------------------------

void F_DbgGetGamepadInput(RValue& result, CInstance*, CInstance*, int, RValue*) {
  if (OverlayGamepadNav == 0) {
    Result_SetReal(result, -1);
    return;
  }
  // Navigation on without a chosen gamepad gives -3, which keeps it apart from the -1 for
  // navigation off. After show_debug_overlay(true) the result is -3; with 2 passed as argument 5
  // it is 2.
  Result_SetReal(result, OverlayGamepadIndex == -1 ? -3 : OverlayGamepadIndex);
}

void F_IsMouseOverDebugOverlay(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetBool(result, DebugOverlay_IsMouseOver());
}

void F_IsKeyboardUsedDebugOverlay(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetBool(result, DebugOverlay_IsKeyboardUsed());
}

// ---- the rows -------------------------------------------------------------------------------------

const BuiltinRow kRows[] = {
    {"ref_create", F_RefCreate, -1},
    {"dbg_view", F_DbgView, -1},
    {"dbg_section", F_DbgSection, -1},
    {"dbg_slider", F_DbgSlider, -1},
    {"dbg_slider_int", F_DbgSliderInt, -1},
    {"dbg_drop_down", F_DbgDropDown, -1},
    {"dbg_watch", F_DbgWatch, -1},
    {"dbg_same_line", F_DbgSameLine, 0},
    {"dbg_button", F_DbgButton, -1},
    {"dbg_text_input", F_DbgTextInput, -1},
    {"dbg_checkbox", F_DbgCheckBox, -1},
    {"dbg_colour", F_DbgColour, -1},
    {"dbg_color", F_DbgColour, -1},
    {"dbg_text", F_DbgText, 1},
    {"dbg_text_separator", F_DbgTextSeparator, -1},
    {"dbg_sprite", F_DbgSprite, -1},
    {"dbg_sprite_button", F_DbgSpriteButton, -1},
    {"dbg_add_font_glyphs", F_DbgAddFontGlyphs, -1},
    {"dbg_view_delete", OnHandle<DBGView, DebugView_Delete>, 1},
    {"dbg_view_exists", OnHandle<DBGView, ViewExists>, 1},
    {"dbg_set_view", OnHandle<DBGView, DebugView_SetCurrent>, 1},
    {"dbg_section_delete", OnHandle<DBGSection, DebugSection_Delete>, 1},
    {"dbg_section_exists", OnHandle<DBGSection, SectionExists>, 1},
    {"dbg_set_section", OnHandle<DBGSection, DebugSection_SetCurrent>, 1},
    {"dbg_control_delete", OnHandle<DBGControl, DebugControl_Delete>, 1},
    {"dbg_control_exists", OnHandle<DBGControl, ControlExists>, 1},
    {"dbg_get_gamepad_input", F_DbgGetGamepadInput, 0},
    {"is_mouse_over_debug_overlay", F_IsMouseOverDebugOverlay, -1},
    {"is_keyboard_used_debug_overlay", F_IsKeyboardUsedDebugOverlay, -1},
};

}  // namespace

// Stands outside the unnamed namespace so that other sources can link to it; kRows and the
// functions it lists are reachable only through this group.
BuiltinGroup DebugOverlay_Builtins() { return BuiltinGroup_Of(kRows); }
