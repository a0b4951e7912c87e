// What the controls share: the labelled frame (label, then the widget in the
// second column, disabled while the reference cannot be read), the value's
// text, and conversions that never raise while the overlay draws.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/debug/views/dbg_control.h"
#include "runtime/debug/views/dbg_ref.h"
#include "runtime/value/rvalue.h"

// The value's text; "unset" for an unset value.
std::string DbgValue_Text(const RValue* value);
double DbgValue_Real(const RValue* value);
int32_t DbgValue_Int32(const RValue* value, int32_t fallback);
// The text of a reference's value, or "Unable to evaluate".
std::string DbgRef_Text(const DbgRef* ref);

// The labelled frame: widget(id, readable, value, edited) draws the widget and
// returns true with the new value in edited when the player changed it.
template <typename Widget>
void DbgControl_Labelled(const DBGControl& control, const DbgRef* ref, bool disableUnreadable, Widget widget) {
  ImGui::TextUnformatted(control.label != nullptr ? control.label : "");
  ImGui::NextColumn();
  if (ref != nullptr) {
    DbgValue value;
    const bool readable = DbgRef_Read(ref, &value.value);
    if (disableUnreadable) ImGui::BeginDisabled(!readable);
    char id[32];
    std::snprintf(id, sizeof id, "##%p", static_cast<const void*>(&control));
    DbgValue edited;
    if (widget(id, readable, value.value, &edited.value)) DbgRef_Write(ref, &edited.value);
    if (disableUnreadable) ImGui::EndDisabled();
  }
  ImGui::NextColumn();
}
