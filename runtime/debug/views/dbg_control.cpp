// Sections: the base and the shared helpers; value state as JSON; watches,
// texts and separators; buttons and check boxes.
#include "runtime/debug/views/dbg_control.h"

#include <json-c/json.h>

#include <cstring>

#include "runtime/debug/overlay/overlay_widgets.h"
#include "runtime/debug/views/dbg_control_frame.h"
#include "runtime/io/json_convert.h"
#include "runtime/platform/async_requests.h"
#include "runtime/platform/engine_string.h"
#include "runtime/script/code_error.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/value/arguments.h"
#include "runtime/value/value_operators.h"

namespace {

// Ids count up from 0 in the order of construction, and the number of a destroyed control is not
// handed out again.
int32_t s_nextControlId = 0;

}  // namespace

// ---- the base and the shared helpers ----------------------------------------------------

DBGControl::DBGControl(const char* text, int32_t full)
    : fullWidth(full), id(s_nextControlId++), label(EngineString_Dup(text, __FILE__, __LINE__)) {}

// The constructor made its own copy of the label, so the control frees it and the caller's text
// need not outlive the constructor call.
DBGControl::~DBGControl() { EngineString_Free(label); }

std::string DbgValue_Text(const RValue* value) {
  if (RValue_IsUnset(value)) return "unset";
  CodeErrorSwallowScope swallow;
  StringBuilder text{nullptr, 0, 0};
  StringBuilder_AppendValue(&text, value);
  // The text is copied out before the builder is freed; a builder that never got any text yields
  // an empty string.
  std::string result = text.text != nullptr ? text.text : "";
  StringBuilder_Free(&text);
  return result;
}

double DbgValue_Real(const RValue* value) {
  if (RValue_Kind(value) == VALUE_REAL) return value->real;
  CodeErrorSwallowScope swallow;
  return RValue_ToReal(value);
}

int32_t DbgValue_Int32(const RValue* value, int32_t fallback) {
  CodeErrorSwallowScope swallow;
  // Cleared first so that an error left from earlier code is not taken for a failure of this
  // conversion. The flag is read for the return value before the scope object is destroyed.
  g_CodeErrorFlag = false;
  const int32_t result = RValue_ToInt32(value);
  return g_CodeErrorFlag ? fallback : result;
}

std::string DbgRef_Text(const DbgRef* ref) {
  DbgValue value;
  if (!DbgRef_Read(ref, &value.value)) return "Unable to evaluate";
  return DbgValue_Text(&value.value);
}

// ---- value state as JSON -----------------------------------------------------------------

namespace {

// A reference that cannot be read is left out of the object instead of being stored as null.
// json_object_object_add takes over the new value, so it is not released here, and an entry
// already under that name is replaced.
void SaveRef(json_object* object, const DbgRef* ref) {
  if (ref == nullptr || ref->name == nullptr) return;
  DbgValue value;
  if (!DbgRef_Read(ref, &value.value)) return;
  CodeErrorSwallowScope swallow;
  json_object_object_add(object, ref->name, Json_FromRValue(ref->name, &value.value));
}

// A name that is not this reference's own changes nothing, so a caller can offer the same pair to
// one control after another.
void LoadRef(const char* name, json_object* json, const DbgRef* ref) {
  if (ref == nullptr || ref->name == nullptr || name == nullptr || std::strcmp(name, ref->name) != 0) return;
  CodeErrorSwallowScope swallow;
  DbgValue value;
  Json_ToRValue(&value.value, name, json);
  DbgRef_Write(ref, &value.value);
}

}  // namespace

void DBGValueControl::SaveState(json_object* object) { SaveRef(object, ref); }
void DBGValueControl::LoadState(const char* name, json_object* value) { LoadRef(name, value, ref); }
void DBGSprite::SaveState(json_object* object) {
  SaveRef(object, ref);
  SaveRef(object, frameRef);
}
// Both references are tried for each name, since the sprite and its frame were saved as separate
// entries.
void DBGSprite::LoadState(const char* name, json_object* value) {
  LoadRef(name, value, ref);
  LoadRef(name, value, frameRef);
}

// ---- watches, texts and separators ------------------------------------------------------

void DBGWatch::Draw() {
  // Returning false reports that there is no edit to write back. The temporary string lives until
  // the whole call ends, so its c_str() stays valid while ImGui reads it.
  DbgControl_Labelled(*this, ref, false, [&](const char*, bool readable, const RValue& value, RValue*) {
    ImGui::TextUnformatted(readable ? DbgValue_Text(&value).c_str() : "Unable to evaluate");
    return false;
  });
}

void DBGSameLine::Draw() { ImGui::SameLine(0, -1); }

void DBGText::Draw() {
  if (ref == nullptr) {
    ImGui::TextUnformatted(label != nullptr ? label : "");
    return;
  }
  // TextUnformatted prints a percent sign in the value as it is, where ImGui::Text would treat it
  // as a format.
  ImGui::TextUnformatted(DbgRef_Text(ref).c_str());
}

void DBGTextSeparator::Draw() {
  const float align = alignment == 1 ? 0.5f : alignment == 2 ? 1.0f : 0.0f;
  // A null label becomes an empty string, because std::string must not be built from a null
  // pointer.
  const std::string text = ref != nullptr ? DbgRef_Text(ref) : std::string(label != nullptr ? label : "");
  OverlayWidgets::SeparatorText(text.c_str(), align);
}

// ---- buttons and check boxes ---------------------------------------------------------------

void DBGButton::Draw() {
  DbgValue callback;
  // Read again on each draw, so the button becomes usable or greyed out as the referenced value
  // changes.
  const bool callable = DbgRef_Read(ref, &callback.value) && Code_IsCallable(&callback.value);
  // ImGui needs EndDisabled for each BeginDisabled, so there is no early return between them. The
  // button is tested before callable so that it is drawn even when disabled.
  ImGui::BeginDisabled(!callable);
  // Run by the run loop, never while the overlay draws.
  if (ImGui::Button(label != nullptr ? label : "", ImVec2(float(width), float(height))) && callable)
    Run_QueueMainThreadCallback(&callback.value, nullptr);
  ImGui::EndDisabled();
}

void DBGCheckBox::Draw() {
  DbgControl_Labelled(*this, ref, true, [&](const char* id, bool readable, const RValue& value, RValue* edited) {
    {
      CodeErrorSwallowScope swallow;
      // Taken from the value on each draw, so a change made by script shows up; an unreadable
      // value shows as unchecked. Checkbox then flips the member on a click.
      checked = readable && RValue_ToBool(&value);
    }
    if (!ImGui::Checkbox(id, &checked)) return false;
    // A bool keeps its state in the real field as 1.0 or 0.0, with the kind telling it apart from
    // a number.
    edited->real = checked ? 1.0 : 0.0;
    edited->flags = 0;
    edited->kind = VALUE_BOOL;
    return true;
  });
}
