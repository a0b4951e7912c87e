// Sections: the view list; views; sections and their Copy and Paste.
#include "runtime/debug/views/dbg_view.h"

#include <imgui.h>
#include <json-c/json.h>

#include <cstdio>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/platform/clipboard.h"
#include "runtime/platform/engine_string.h"

namespace {

// ---- the view list --------------------------------------------------------------------

struct ViewList {
  DBGView* first = nullptr;
  DBGView* last = nullptr;
  // Null exactly when the list is empty: creating a view makes it current, and deleting the
  // current one passes the role to a neighbour.
  DBGView* current = nullptr;
};
ViewList s_views;

// Lists of views, sections or controls, linked through the controls' links.
template <typename T>
void LinkLast(T* item, T*& first, T*& last) {
  // The item must not be in another list, since its old links are overwritten. first and last are
  // either both null or both set.
  item->prev = last;
  item->next = nullptr;
  if (last != nullptr) last->next = item;
  else first = item;
  last = item;
}

template <typename T>
void Unlink(T* item, T*& first, T*& last) {
  // Membership is not checked here: an item with no links would be taken for the sole entry and
  // empty the list, so callers look the item up first. The item itself is not deleted.
  if (item->prev != nullptr) item->prev->next = item->next;
  else first = static_cast<T*>(item->next);
  if (item->next != nullptr) item->next->prev = item->prev;
  else last = static_cast<T*>(item->prev);
  item->next = item->prev = nullptr;
}

DBGView* NextView(const DBGView* view) { return static_cast<DBGView*>(view->next); }
DBGSection* NextSection(const DBGSection* section) { return static_cast<DBGSection*>(section->next); }

// The listed view holding the section, null when none does.
DBGView* ViewHolding(const DBGSection* section) {
  // The pointer is only compared, not followed, so it may name a section already deleted. A new
  // section at the same address would match, though.
  for (DBGView* view = s_views.first; view != nullptr; view = NextView(view))
    for (DBGSection* s = view->firstSection; s != nullptr; s = NextSection(s))
      if (s == section) return view;
  return nullptr;
}

// The listed section holding the control, null when none does.
DBGSection* SectionHolding(const DBGControl* control) {
  for (DBGView* view = s_views.first; view != nullptr; view = NextView(view))
    for (DBGSection* s = view->firstSection; s != nullptr; s = NextSection(s))
      for (DBGControl* c = s->firstControl; c != nullptr; c = c->next)
        if (c == control) return s;
  return nullptr;
}

DBGView* CurrentOrDefaultView() {
  // DebugView_Create makes the new view current, so the result below is not null.
  if (s_views.current == nullptr) DebugView_Create("Default", true, -1, -1, 500, 400);
  return s_views.current;
}

}  // namespace

// ---- views ----------------------------------------------------------------------------

DBGView::DBGView(const char* name, bool shown, int32_t left, int32_t top, int32_t w, int32_t h)
    : DBGControl(name, 0), visible(shown), x(left), y(top), width(w), height(h) {}

DBGView::~DBGView() {
  // A view owns its sections, and they own their controls. The head moves on before the delete
  // because the link goes with the section.
  while (firstSection != nullptr) {
    DBGSection* section = firstSection;
    firstSection = NextSection(section);
    delete section;
  }
}

void DBGView::Draw() {
  // Nothing is set up for a hidden view: it would reach the next window drawn.
  if (!visible) return;
  // Only -1 for both coordinates leaves the placement to ImGui; (-1, 50) is still applied.
  // ImGuiCond_Once lets the player move and resize the window afterwards.
  if (x != -1 || y != -1) ImGui::SetNextWindowPos(ImVec2(float(x), float(y)), ImGuiCond_Once, ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(float(width), float(height)), ImGuiCond_Once);
  // The state read back after the last draw is imposed again here, so code can fold the view by
  // setting collapsed.
  ImGui::SetNextWindowCollapsed(collapsed, ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(OverlayAlpha);
  char title[256];
  // The address keeps views of one name apart.
  std::snprintf(title, sizeof title, "%.200s##%p", label != nullptr ? label : "", static_cast<void*>(this));
  // The close button clears visible, which hides the view but leaves it in the list. End must be
  // called whatever Begin returns.
  if (ImGui::Begin(title, &visible, 0)) {
    ImGui::BeginChild("##Sections", ImVec2(0, 0), false, 0);
    for (DBGSection* section = firstSection; section != nullptr; section = NextSection(section)) {
      // The id keeps widgets with equal labels apart, such as the "Copy##foo" button that each
      // section draws.
      ImGui::PushID(section->id);
      section->Draw();
      ImGui::PopID();
    }
    ImGui::EndChild();
  }
  // Asks about the window being built, so it has to come before End.
  collapsed = ImGui::IsWindowCollapsed();
  ImGui::End();
}

DBGView* DebugView_Create(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto* view = new DBGView(name, visible, x, y, width, height);
  LinkLast(view, s_views.first, s_views.last);
  s_views.current = view;
  // The overlay flags are set even when the view itself starts hidden.
  OverlayFlags |= kOverlayShown | kOverlayWindowDebugView;
  return view;
}

bool DebugView_Delete(DBGView* view) {
  if (!DebugView_Exists(view)) return false;
  // The neighbour is picked before Unlink clears the links. With views A, B, C, deleting B makes C
  // current and deleting C makes B current; deleting the only view leaves null.
  if (view == s_views.current) s_views.current = view->next != nullptr ? NextView(view) : static_cast<DBGView*>(view->prev);
  Unlink(view, s_views.first, s_views.last);
  delete view;
  return true;
}

bool DebugView_Exists(const DBGView* view) {
  for (DBGView* v = s_views.first; v != nullptr; v = NextView(v))
    if (v == view) return view != nullptr;
  return false;
}

bool DebugView_SetCurrent(DBGView* view) {
  if (!DebugView_Exists(view)) return false;
  s_views.current = view;
  return true;
}

DBGView* DebugView_First() { return s_views.first; }
DBGView* DebugView_Current() { return s_views.current; }

void DebugView_DrawAll() {
  // The next link is read after Draw returns, so a view must not be deleted while it draws.
  for (DBGView* view = s_views.first; view != nullptr; view = NextView(view)) view->Draw();
}

// ---- sections ---------------------------------------------------------------------------

DBGSection::DBGSection(const char* name, bool startOpen) : DBGControl(name, 0), open(startOpen) {}

DBGSection::~DBGSection() {
  while (firstControl != nullptr) {
    DBGControl* control = firstControl;
    firstControl = control->next;
    delete control;
  }
}

// Gathers the state of all the section's controls in one JSON object. The caller owns the text and
// releases it with EngineString_Free.
char* DBGSection::CopyState() const {
  json_object* object = json_object_new_object();
  for (DBGControl* c = firstControl; c != nullptr; c = c->next) c->SaveState(object);
  // json-c owns the string it returns, and it goes away with the object; hence the duplicate
  // before the put.
  char* text = EngineString_Dup(json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY), __FILE__, __LINE__);
  json_object_put(object);
  return text;
}

// False means that the text was null, was not JSON, or was JSON of another type, such as "[1,2]".
// True does not say that a control took anything.
bool DBGSection::PasteState(const char* text) {
  json_object* object = text != nullptr ? json_tokener_parse(text) : nullptr;
  if (object == nullptr) return false;
  const bool isObject = json_object_is_type(object, json_type_object);
  if (isObject) {
    json_object_object_foreach(object, key, value) {
      // Each key is offered to every control, without stopping at the first that accepts it. The
      // values belong to the object, which is released only after the loop.
      for (DBGControl* c = firstControl; c != nullptr; c = c->next) c->LoadState(key, value);
    }
  }
  json_object_put(object);
  return isObject;
}

void DBGSection::Draw() {
  // AllowItemOverlap lets the two buttons, drawn on top of the header, receive their clicks.
  const ImGuiTreeNodeFlags flags =
      open ? ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap : ImGuiTreeNodeFlags_AllowItemOverlap;
  const bool shown = ImGui::CollapsingHeader(label != nullptr ? label : "", flags);
  // The buttons are 60 wide and start 122 and 60 from the right edge, which leaves a gap of 2.
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 122);
  if (ImGui::Button("Copy##foo", ImVec2(60, 20))) {
    char* text = CopyState();
    Clipboard_SetText(text != nullptr ? text : "");
    EngineString_Free(text);
  }
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 60);
  if (ImGui::Button("Paste##foo", ImVec2(60, 20)) && Clipboard_HasText()) PasteState(Clipboard_GetText());
  // Checked after the buttons, so that a closed section can still be copied and pasted.
  if (!shown) return;
  int32_t layout = 1;  // full width: one column
  for (DBGControl* c = firstControl; c != nullptr; c = c->next) {
    ImGui::PushID(c->id);
    // Columns is called only when the layout changes, so neighbouring two-column controls share
    // one set. For fullWidth 1, 0, 0, 1 it is called before the second and the fourth control.
    if (c->fullWidth != layout) {
      ImGui::Columns(c->fullWidth != 0 ? 1 : 2, nullptr, true);
      layout = c->fullWidth;
    }
    c->Draw();
    ImGui::PopID();
  }
  // Restores the single column for whatever is drawn after this section.
  ImGui::Columns(1, nullptr, true);
}

DBGSection* DebugSection_Create(const char* name, bool open) {
  DBGView* view = CurrentOrDefaultView();
  auto* section = new DBGSection(name, open);
  LinkLast(section, view->firstSection, view->lastSection);
  section->view = view;
  // Controls added from now on go into this section, as long as its view stays current.
  view->currentSection = section;
  OverlayFlags |= kOverlayShown | kOverlayWindowDebugView;
  return section;
}

bool DebugSection_Delete(DBGSection* section) {
  DBGView* view = ViewHolding(section);
  if (view == nullptr) return false;
  // As with views, the neighbour must be chosen before the links are cleared.
  if (view->currentSection == section)
    view->currentSection = section->next != nullptr ? NextSection(section) : static_cast<DBGSection*>(section->prev);
  Unlink(section, view->firstSection, view->lastSection);
  delete section;
  return true;
}

bool DebugSection_Exists(const DBGSection* section) { return ViewHolding(section) != nullptr; }

bool DebugSection_SetCurrent(DBGSection* section) {
  DBGView* view = ViewHolding(section);
  if (view == nullptr) return false;
  // The view has to become current too, because DebugView_AddControl starts from the current view.
  s_views.current = view;
  view->currentSection = section;
  return true;
}

// ---- controls in sections -----------------------------------------------------------------

void DebugView_AddControl(DBGControl* control) {
  // A missing view or section is created on demand, so section is not null below. From here on the
  // section owns the control and deletes it with itself.
  DBGView* view = CurrentOrDefaultView();
  if (view->currentSection == nullptr) DebugSection_Create("Default", true);
  DBGSection* section = view->currentSection;
  LinkLast(control, section->firstControl, section->lastControl);
}

bool DebugControl_Delete(DBGControl* control) {
  // A control that was never added, or was already deleted, is not found and gives false.
  DBGSection* section = SectionHolding(control);
  if (section == nullptr) return false;
  Unlink(control, section->firstControl, section->lastControl);
  delete control;
  return true;
}

bool DebugControl_Exists(const DBGControl* control) { return SectionHolding(control) != nullptr; }
