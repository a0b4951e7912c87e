// The creators the dbg_* builtins call: a control is made only when the
// handles it needs name references, then goes to the current section.
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/views/dbg_control.h"
#include "runtime/debug/views/dbg_ref.h"
#include "runtime/debug/views/dbg_view.h"

namespace {

// The last step of every creator here: the view takes the new control, and the pointer is returned
// to the caller as well. The flags are added with OR, so overlay windows that are already open
// stay open.
DBGControl* Add(DBGControl* control) {
  DebugView_AddControl(control);
  OverlayFlags |= kOverlayShown | kOverlayWindowDebugView;
  return control;
}

// The label given, else the reference's name.
const char* LabelOf(const char* label, const DbgRef* ref) { return label != nullptr ? label : ref->name; }

}  // namespace

DBGControl* DebugControl_CreateSlider(const char* label, int32_t ref, double min, double max, double step) {
  DbgRef* r = DbgRef_Get(ref);
  // The null test has to come before LabelOf, which reads the reference's name without a check.
  // Only the chosen branch runs, so nothing is allocated for a bad handle. The other creators that
  // require a handle follow the same order.
  return r != nullptr ? Add(new DBGSlider(LabelOf(label, r), r, min, max, step)) : nullptr;
}

DBGControl* DebugControl_CreateSliderInt(const char* label, int32_t ref, int32_t min, int32_t max, int32_t step) {
  DbgRef* r = DbgRef_Get(ref);
  // The integer limits and step are widened to double in the DBGSlider base, which holds every
  // int32_t exactly.
  return r != nullptr ? Add(new DBGSliderInt(LabelOf(label, r), r, min, max, step)) : nullptr;
}

DBGControl* DebugControl_CreateDropDown(const char* label, int32_t ref, const char* itemText) {
  DbgRef* r = DbgRef_Get(ref);
  return r != nullptr ? Add(new DBGDropDown(LabelOf(label, r), r, itemText)) : nullptr;
}

DBGControl* DebugControl_CreateDropDownFromArrays(const char* label, int32_t ref, int32_t count,
                                                  const char* const* labels, const RValue* values) {
  DbgRef* r = DbgRef_Get(ref);
  return r != nullptr ? Add(new DBGDropDown(LabelOf(label, r), r, count, labels, values)) : nullptr;
}

DBGControl* DebugControl_CreateWatch(const char* label, int32_t ref) {
  DbgRef* r = DbgRef_Get(ref);
  return r != nullptr ? Add(new DBGWatch(LabelOf(label, r), r)) : nullptr;
}

// Needs no handle, so unlike the controls bound to a reference it has no null result.
DBGControl* DebugControl_CreateSameLine() { return Add(new DBGSameLine()); }

DBGControl* DebugControl_CreateButton(const char* label, int32_t ref, int32_t width, int32_t height) {
  DbgRef* r = DbgRef_Get(ref);
  // Whether the reference holds something callable is not tested here; DBGButton::Draw decides
  // that each time, so the button may be created before its callback is set.
  return r != nullptr ? Add(new DBGButton(LabelOf(label, r), r, width, height)) : nullptr;
}

DBGControl* DebugControl_CreateSprite(const char* label, int32_t sprite, int32_t frame, int32_t width,
                                      int32_t height) {
  DbgRef* s = DbgRef_Get(sprite);
  DbgRef* f = DbgRef_Get(frame);
  // Both handles must resolve, and a null label falls back to the name of the sprite's reference,
  // not the frame's.
  return s != nullptr && f != nullptr ? Add(new DBGSprite(LabelOf(label, s), s, f, width, height)) : nullptr;
}

// The label argument is ignored: DBGSpriteButton passes a null label to its base and uses the
// full-width layout. All three handles are looked up before anything is allocated, so one bad
// handle means no control at all.
DBGControl* DebugControl_CreateSpriteButton(const char*, int32_t callback, int32_t sprite, int32_t frame,
                                            int32_t width, int32_t height, int32_t x, int32_t y, int32_t sourceWidth,
                                            int32_t sourceHeight, uint32_t background, uint32_t tint) {
  DbgRef* c = DbgRef_Get(callback);
  DbgRef* s = DbgRef_Get(sprite);
  DbgRef* f = DbgRef_Get(frame);
  if (c == nullptr || s == nullptr || f == nullptr) return nullptr;
  return Add(new DBGSpriteButton(c, s, f, width, height, x, y, sourceWidth, sourceHeight, background, tint));
}

DBGControl* DebugControl_CreateTextInput(const char* label, int32_t ref, const char* type) {
  DbgRef* r = DbgRef_Get(ref);
  return r != nullptr ? Add(new DBGTextInput(LabelOf(label, r), r, type)) : nullptr;
}

DBGControl* DebugControl_CreateCheckBox(const char* label, int32_t ref) {
  DbgRef* r = DbgRef_Get(ref);
  return r != nullptr ? Add(new DBGCheckBox(LabelOf(label, r), r)) : nullptr;
}

DBGControl* DebugControl_CreateColour(const char* label, int32_t ref) {
  DbgRef* r = DbgRef_Get(ref);
  return r != nullptr ? Add(new DBGColour(LabelOf(label, r), r)) : nullptr;
}

DBGControl* DebugControl_CreateText(const char* label, int32_t ref) {
  DbgRef* r = DbgRef_Get(ref);
  // A missing reference is allowed, so the control is added either way. With a reference, LabelOf
  // still fills the label, but DBGText::Draw shows the referenced value instead. With neither a
  // reference nor a label, the label stays null and Draw prints an empty text.
  return Add(new DBGText(r != nullptr ? LabelOf(label, r) : label, r));
}

DBGControl* DebugControl_CreateTextSeparator(const char* label, int32_t ref, int32_t alignment) {
  DbgRef* r = DbgRef_Get(ref);
  // LabelOf may be called only with a reference, hence the test around it; without one the label
  // goes through unchanged, even when null. The alignment is stored as given, and
  // DBGTextSeparator::Draw treats values other than 1 and 2 as left.
  return Add(new DBGTextSeparator(r != nullptr ? LabelOf(label, r) : label, r, alignment));
}
