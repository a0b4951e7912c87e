/*
 * Turns a script struct or JSON text into the style, name, data and children of a flex node, and
 * reads a node tree back into a struct. Both directions share the name tables and kEdgeKeys, so a
 * change to a row affects reading and writing alike. An import walks the struct's members through
 * ApplyStyle, then makes the UI-layer panel, then recurses into "nodes"; an unknown key does not
 * stop it, but is remembered in g_lastUnknown and raised by FlexPanel_ImportValue once the whole
 * tree is done. An export holds the tree while it recurses, because script code can run on the
 * way.
 */
#include "runtime/ui/layer/flexpanel_data.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/builtins/builtin_support.h"
#include "runtime/io/json_convert.h"
#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/script/code_error.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_container.h"
#include "runtime/value/arguments.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"
#include "runtime/value/value_operators.h"
#include "runtime/value/struct.h"
#include "runtime/value/variable_ids.h"

namespace {

using flex::Unit;
using flex::Value;

// Pairs a script-side word with the number that is cast straight to the matching flex enum, so
// each value has to equal that enum's own.
struct Name {
  const char* text;
  int32_t value;
};
const Name kPositionType[] = {{"static", 0}, {"relative", 1}, {"absolute", 2}};
// Two words share the value 4. Reading accepts both, while NameOf returns the first row that
// matches, so 4 is written as "stretch" and never as "initial"; row order matters here.
const Name kAlign[] = {{"auto", 0},          {"stretch", 4},       {"center", 2},
                       {"flex-start", 1},    {"flex-end", 3},      {"space-between", 6},
                       {"space-around", 7},  {"space-evenly", 8},  {"initial", 4}};
const Name kWrap[] = {{"initial", 0}, {"no-wrap", 0}, {"wrap", 1}, {"wrap-reverse", 2}};
const Name kDisplay[] = {{"flex", 0}, {"none", 1}};
const Name kFlexDirection[] = {{"row", 2}, {"row-reverse", 3}, {"column", 0}, {"column-reverse", 1}};
const Name kJustify[] = {{"flex-start", 0},    {"flex-end", 2},     {"center", 1},
                         {"space-between", 3}, {"space-around", 4}, {"space-evenly", 5}};
const Name kDirection[] = {{"ltr", 1}, {"rtl", 2}, {"inherit", 0}};

// Finds the exact, case-sensitive word and stores its number. Without a match *out is not written,
// so callers assign the style only on true.
template <size_t N>
bool Lookup(const Name (&table)[N], const RValue* v, int32_t* out) {
  const char* text = QkGetString(v, 0);
  for (const Name& n : table)
    if (text && std::strcmp(text, n.text) == 0) {
      *out = n.value;
      return true;
    }
  return false;  // an unknown name leaves the property as it was
}
template <size_t N>
const char* NameOf(const Name (&table)[N], int32_t value) {
  for (const Name& n : table)
    if (n.value == value) return n.text;
  return "";
}

// Any kind a conversion reads as a number: JSON texts such as "-1" or ".5" too.
float Number(const RValue* v) { return float(RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v)); }


// Reads a length from a number or a text: 20 gives 20 points, "50%" gives 50 percent, "12px" gives
// 12 points since only a '%' right after the number counts, and a text that starts with no number
// gives 0 points.
Value Length(const RValue* v, bool allowAuto) {
  if (RValue_Kind(v) != VALUE_STRING) return Value::Point(Number(v));
  const char* text = QkGetString(v, 0);
  if (!text) return Value::Point(0);
  // Compares the first four characters only, so longer texts that begin with "auto" count as well.
  // Where allowAuto is false, "auto" goes on to strtod, which finds no number in it, and ends as 0
  // points.
  if (allowAuto && std::strncmp(text, "auto", 4) == 0) return Value::AutoValue();
  char* end = nullptr;
  const double d = std::strtod(text, &end);
  if (end == text) return Value::Point(0);
  return *end == '%' ? Value::Percent(float(d)) : Value::Point(float(d));
}

// The edge keys in the order of the key table, with the edge each one sets.
// The position key of the all-edges row is written by the export only.
struct EdgeKey {
  flex::Edge edge;
  const char *margin, *padding, *border, *position;
};
// The export addresses these rows by index, so moving, adding or removing one means adapting its
// order array too.
const EdgeKey kEdgeKeys[] = {
    {flex::EdgeLeft, "marginLeft", "paddingLeft", "borderLeft", "left"},
    {flex::EdgeRight, "marginRight", "paddingRight", "borderRight", "right"},
    {flex::EdgeTop, "marginTop", "paddingTop", "borderTop", "top"},
    {flex::EdgeBottom, "marginBottom", "paddingBottom", "borderBottom", "bottom"},
    {flex::EdgeStart, "marginStart", "paddingStart", "borderStart", "start"},
    {flex::EdgeEnd, "marginEnd", "paddingEnd", "borderEnd", "end"},
    {flex::EdgeHorizontal, "marginHorizontal", "paddingHorizontal", "borderHorizontal", "horizontal"},
    {flex::EdgeVertical, "marginVertical", "paddingVertical", "borderVertical", "vertical"},
    {flex::EdgeAll, "margin", "padding", "border", "position"},
};

// Applies one style key; false when the key is not a style key.
bool ApplyStyle(flex::Node* node, const std::string& key, const RValue* v, bool* hide) {
  flex::Style& s = node->Mutable();
  int32_t e = 0;
  // A known key returns true even when its word is not in the table: the old value stays and the
  // import does not report the key as unknown.
  if (key == "alignContent") { if (Lookup(kAlign, v, &e)) s.alignContent = flex::Align(e); return true; }
  if (key == "alignItems") { if (Lookup(kAlign, v, &e)) s.alignItems = flex::Align(e); return true; }
  if (key == "alignSelf") { if (Lookup(kAlign, v, &e)) s.alignSelf = flex::Align(e); return true; }
  if (key == "aspectRatio") { s.aspectRatio = Number(v); return true; }
  if (key == "display") {
    if (Lookup(kDisplay, v, &e)) {
      s.display = flex::Display(e);
      // Only noted for the caller, since the panel to be hidden may not exist until all keys have
      // been read.
      if (e == 1) *hide = true;
    }
    return true;
  }
  if (key == "flex") { s.flex = Number(v); return true; }
  if (key == "flexGrow") { s.flexGrow = Number(v); return true; }
  if (key == "flexBasis") { s.flexBasis = Length(v, true); return true; }
  if (key == "flexShrink") { s.flexShrink = Number(v); return true; }
  if (key == "flexDirection") { if (Lookup(kFlexDirection, v, &e)) s.flexDirection = flex::FlexDirection(e); return true; }
  if (key == "flexWrap") { if (Lookup(kWrap, v, &e)) s.flexWrap = flex::Wrap(e); return true; }
  if (key == "gapColumn") { s.gap[int(flex::Gutter::Column)] = Number(v); return true; }
  // Both spellings set the same gutter; the export writes "gapRow".
  if (key == "gapRow" || key == "rowGap") { s.gap[int(flex::Gutter::Row)] = Number(v); return true; }
  if (key == "gap") { s.gap[int(flex::Gutter::All)] = Number(v); return true; }
  if (key == "justifyContent") { if (Lookup(kJustify, v, &e)) s.justifyContent = flex::Justify(e); return true; }
  if (key == "direction") { if (Lookup(kDirection, v, &e)) s.direction = flex::Direction(e); return true; }
  // Sets the left and right edges themselves, not the horizontal one, so it shares its slots with
  // marginLeft and marginRight and is exported under those two keys.
  if (key == "marginInline") {
    s.margin[flex::EdgeLeft] = s.margin[flex::EdgeRight] = Length(v, false);
    return true;
  }
  for (const EdgeKey& k : kEdgeKeys) {
    if (key == k.margin) { s.margin[k.edge] = Length(v, false); return true; }
    if (key == k.padding) { s.padding[k.edge] = Length(v, false); return true; }
    // Borders are plain numbers without a unit, so they go through Number and not Length.
    if (key == k.border || (k.edge == flex::EdgeAll && key == "borderWidth")) {
      s.border[k.edge] = Number(v);
      return true;
    }
    // The all-edges row is left out because its key is "position": matched here, it would be read
    // as a length and never reach the position type test below.
    if (k.edge != flex::EdgeAll && key == k.position) { s.position[k.edge] = Length(v, false); return true; }
  }
  if (key == "position" || key == "positionType") {
    if (Lookup(kPositionType, v, &e)) s.positionType = flex::PositionType(e);
    return true;
  }
  if (key == "minWidth") { s.minDimension[0] = Length(v, false); return true; }
  if (key == "maxWidth") { s.maxDimension[0] = Length(v, false); return true; }
  if (key == "minHeight") { s.minDimension[1] = Length(v, false); return true; }
  if (key == "maxHeight") { s.maxDimension[1] = Length(v, false); return true; }
  if (key == "width") { s.dimension[0] = Length(v, true); return true; }
  if (key == "height") { s.dimension[1] = Length(v, true); return true; }
  return false;
}

// Text for the latest unknown key, shared by all nesting levels. Each further unknown key
// overwrites it, so the error raised at the end names the last one met; the earlier ones appear on
// the console only.
std::string g_lastUnknown;

// ---- export ----

void StoreLength(QkObjectBase* s, const char* key, const Value& v) {
  // NaN marks a length that was never set, and it gets no member. Neither does a length whose unit
  // is something other than points or percent.
  if (std::isnan(v.value)) return;
  if (v.unit == Unit::Point) {
    s->AddRealMember(key, v.value, 0);
  } else if (v.unit == Unit::Percent) {
    // A whole number as an integer, else as a real's text form ("12.50").
    StringBuilder text{};
    const int32_t whole = Real_ToInt32(v.value);
    // 50 equals its integer form and becomes "50%"; 12.5 equals no integer and takes the real's
    // text form.
    if (double(v.value) == double(whole)) {
      StringBuilder_AppendInt(&text, whole);
    } else {
      RValue real;
      RValue_SetReal(&real, double(v.value));
      StringBuilder_AppendValue(&text, &real);
    }
    StringBuilder_Append(&text, "%");
    s->AddStringMember(key, text.text, 0);
    StringBuilder_Free(&text);
  }
}

// Import depth: a struct that lists itself under "nodes" must end in an error,
// not in a stack overflow.
constexpr int kMaxImportDepth = 128;
int g_importDepth = 0;

// Counts one running FlexPanel_ImportStruct call. The destructor lowers the count on early returns
// and on exceptions too, so a failed import does not use up depth for the next one.
struct DepthGuard {
  DepthGuard() { ++g_importDepth; }
  ~DepthGuard() { --g_importDepth; }
};

}  // namespace

// Other objects share VALUE_OBJECT, hence the check of the object kind. A true result also
// promises a non-null obj, which the callers use without testing it again.
bool FlexPanel_IsStruct(const RValue* value) {
  return RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->m_objectKind == OBJECT_KIND_STRUCT;
}

// Returns false when a key was unknown here or in any descendant, though the remaining keys and
// children are still applied. A value that is no struct counts as nothing to do and returns true,
// so such an entry under "nodes" still yields a child, with untouched style.
bool FlexPanel_ImportStruct(flex::Node* node, const RValue* value) {
  bool ok = true;
  if (!node || !FlexPanel_IsStruct(value) || !value->obj->m_variables) return ok;
  DepthGuard depth;
  // The guard has already counted this call, so the outermost struct is level 1, level 128 still
  // passes and level 129 raises.
  if (g_importDepth > kMaxImportDepth) {
    Code_Error("flexpanel data nests deeper than %d levels", kMaxImportDepth);
    return false;
  }
  QkObjectBase* obj = value->obj;
  const RValue* nodes = nullptr;
  const RValue* elements = nullptr;
  bool clip = false, hide = false;
  const VariableMap* map = obj->m_variables;
  // Members come in the order of the map's slots, not as the script wrote them. That is why
  // "nodes", "layerElements" and "clipContent" are only collected here and acted on after the
  // loop: the clip flag may turn up after the elements it has to be passed with.
  for (int32_t i = 0; i < map->capacity; ++i) {
    const VariableMapEntry& e = map->entries[i];
    if (e.hash == 0 || RValue_IsUnset(e.slot)) continue;
    const char* name = Variable_GetName(e.id);
    const std::string key = name ? name : "";
    if (key == "nodes") {
      nodes = e.slot;
    } else if (key == "layerElements") {
      elements = e.slot;
    } else if (key == "clipContent") {
      clip = QkGetBool(e.slot, 0);
    } else if (key == "name") {
      FlexPanel_SetNodeName(node, QkGetString(e.slot, 0));
    } else if (key == "data") {
      if (!FlexPanel_IsStruct(e.slot)) {
        Code_Error("flexpanel data must be a struct");
        return false;
      }
      // The node keeps this very struct, not a copy, so later changes a script makes to it show in
      // the node's data.
      FlexPanel_SetData(node, e.slot->obj);
    } else if (!ApplyStyle(node, key, e.slot, &hide)) {
      g_lastUnknown = "unknown flexpanel style key " + key;
      g_DebugConsole->Output("%s\n", g_lastUnknown.c_str());
      ok = false;
    }
  }
  using kw::uilayer::UILayerFlexPanel;
  if (elements) {
    if (RValue_Kind(elements) != VALUE_ARRAY) {
      Code_Error("'layerElements' property in flexpanel data must be an array");
      return false;
    }
    // A node that already has a container keeps it, and the elements and clip flag given here are
    // not applied.
    if (!FlexPanel_GetOwner(node)) UILayerFlexPanel::Wrap(node, elements, clip);
  } else if (clip && !FlexPanel_GetOwner(node)) {
    UILayerFlexPanel::Wrap(node, nullptr, true);
  }
  // Has to follow Wrap, so that a panel made just above is hidden as well. A node without a
  // container has only its display style changed.
  if (hide)
    if (auto* owner = kw::uilayer::UILayerContainer::OwnerOf(node)) owner->set_visibility(false);
  if (nodes) {
    if (RValue_Kind(nodes) != VALUE_ARRAY || !nodes->arr) {
      Code_Error("'nodes' property in flexpanel data must be an array");
      return false;
    }
    // The listed nodes replace the present children. Those are detached, not deleted: they become
    // roots and keep their ids in the node table.
    node->RemoveAllChildren();
    const ArrayRef* a = nodes->arr;
    for (int32_t i = 0; i < ArrayRef_Length(a); ++i) {
      flex::Node* child = FlexPanel_CreateNode(nullptr);
      if (!child) break;
      // Attached before its own import, so that an error raised further down leaves the child in
      // the tree, where a recursive delete of the parent still reaches it.
      node->InsertChild(child, size_t(i));
      if (!FlexPanel_ImportStruct(child, &a->items[i])) ok = false;
    }
  }
  return ok;
}

// Takes a struct as it is and treats any other value as JSON text. An unknown key raises only
// after the import has finished, so the node has then already taken the other keys.
void FlexPanel_ImportValue(flex::Node* node, const RValue* value) {
  if (FlexPanel_IsStruct(value)) {
    if (!FlexPanel_ImportStruct(node, value)) Code_Error("%s", g_lastUnknown.c_str());
    return;
  }
  const char* text = QkGetString(value, 0);
  json_tokener_error error = json_tokener_success;
  json_object* json = json_tokener_parse_verbose(text ? text : "", &error);
  if (!json) {
    Code_Error("json parsing error - %s", json_tokener_error_desc(error));
    return;
  }
  RValue parsed;
  RValue_SetUndefined(&parsed);
  Json_ToRValue(&parsed, "", json);
  // The JSON tree is released before the import starts, because an error raised there would skip
  // any later release.
  json_object_put(json);
  bool ok = true;
  // An error raised by the import passes through here, so the parsed value is freed before it
  // travels on.
  try {
    ok = FlexPanel_ImportStruct(node, &parsed);
  } catch (...) {
    RValue_Free(&parsed);
    throw;
  }
  // Freed ahead of the Code_Error below, which may not return.
  RValue_Free(&parsed);
  if (!ok) Code_Error("%s", g_lastUnknown.c_str());
}

// The text stays after a later import succeeds, and the pointer holds only until the next unknown
// key changes the string.
const char* FlexPanel_LastImportError() { return g_lastUnknown.c_str(); }

namespace {

// Recurses without taking a hold; FlexPanel_NodeToStruct takes one for the whole walk. When no
// struct can be made, out stays as the caller set it.
void NodeToStruct(const flex::Node* node, RValue* out) {
  QkObjectBase* s = Struct_New();
  if (!s) return;
  Result_SetObject(*out, s);
  const FlexPanelNodeContext* c = FlexPanel_Context(node);
  if (c && c->named) s->AddStringMember("name", c->name.c_str(), 0);
  if (QkObjectBase* data = FlexPanel_GetData(node)) s->AddObjectMember("data", data, 0);
  const flex::Style& st = node->GetStyle();
  // An enum style is written only when it differs from the value tested here, so a key missing
  // from the struct stands for that value.
  if (st.alignContent != flex::Align::FlexStart) s->AddStringMember("alignContent", NameOf(kAlign, int32_t(st.alignContent)), 0);
  if (st.alignItems != flex::Align::Stretch) s->AddStringMember("alignItems", NameOf(kAlign, int32_t(st.alignItems)), 0);
  if (st.alignSelf != flex::Align::Auto) s->AddStringMember("alignSelf", NameOf(kAlign, int32_t(st.alignSelf)), 0);
  if (!std::isnan(st.aspectRatio)) s->AddRealMember("aspectRatio", st.aspectRatio, 0);
  if (st.display != flex::Display::Flex) s->AddStringMember("display", NameOf(kDisplay, int32_t(st.display)), 0);
  // A flex of 0 is written, unlike grow and shrink: here only NaN means unset.
  if (!std::isnan(st.flex)) s->AddRealMember("flex", st.flex, 0);
  // Unset grow and shrink read as 0, and 0 is not written.
  if (!std::isnan(st.flexGrow) && st.flexGrow != 0) s->AddRealMember("flexGrow", st.flexGrow, 0);
  if (!std::isnan(st.flexShrink) && st.flexShrink != 0) s->AddRealMember("flexShrink", st.flexShrink, 0);
  StoreLength(s, "flexBasis", st.flexBasis);
  if (st.flexDirection != flex::FlexDirection::Column)
    s->AddStringMember("flexDirection", NameOf(kFlexDirection, int32_t(st.flexDirection)), 0);
  if (st.flexWrap != flex::Wrap::NoWrap) s->AddStringMember("flexWrap", NameOf(kWrap, int32_t(st.flexWrap)), 0);
  if (!std::isnan(st.gap[int(flex::Gutter::Column)])) s->AddRealMember("gapColumn", st.gap[int(flex::Gutter::Column)], 0);
  if (!std::isnan(st.gap[int(flex::Gutter::Row)])) s->AddRealMember("gapRow", st.gap[int(flex::Gutter::Row)], 0);
  if (!std::isnan(st.gap[int(flex::Gutter::All)])) s->AddRealMember("gap", st.gap[int(flex::Gutter::All)], 0);
  if (st.justifyContent != flex::Justify::FlexStart)
    s->AddStringMember("justifyContent", NameOf(kJustify, int32_t(st.justifyContent)), 0);
  if (st.direction != flex::Direction::Inherit) s->AddStringMember("direction", NameOf(kDirection, int32_t(st.direction)), 0);
  // Edge order of the export: left, right, bottom, top, start, end, horizontal, vertical, all.
  const int order[9] = {0, 1, 3, 2, 4, 5, 6, 7, 8};
  // The numbers in order are rows of kEdgeKeys, not flex::Edge values; the row supplies both key
  // and edge. Row 3, marginBottom, thus comes before row 2, marginTop.
  for (int i : order) StoreLength(s, kEdgeKeys[i].margin, st.margin[kEdgeKeys[i].edge]);
  for (int i : order) StoreLength(s, kEdgeKeys[i].padding, st.padding[kEdgeKeys[i].edge]);
  for (int i : order) StoreLength(s, kEdgeKeys[i].position, st.position[kEdgeKeys[i].edge]);
  for (int i : order) {
    const EdgeKey& k = kEdgeKeys[i];
    if (!std::isnan(st.border[k.edge])) s->AddRealMember(k.border, st.border[k.edge], 0);
  }
  if (st.positionType != flex::PositionType::Relative)
    s->AddStringMember("positionType", NameOf(kPositionType, int32_t(st.positionType)), 0);
  StoreLength(s, "minWidth", st.minDimension[0]);
  StoreLength(s, "maxWidth", st.maxDimension[0]);
  StoreLength(s, "minHeight", st.minDimension[1]);
  StoreLength(s, "maxHeight", st.maxDimension[1]);
  StoreLength(s, "width", st.dimension[0]);
  StoreLength(s, "height", st.dimension[1]);
  // A leaf gets no "nodes" member. Children are converted before this node's own elements below,
  // so script code run for a child's elements comes before that of its parent.
  if (node->ChildCount() > 0) {
    RValue arr;
    RValue_SetUndefined(&arr);
    if (ArrayRef* a = Array_NewValue(&arr, int32_t(node->ChildCount()))) {
      for (size_t i = 0; i < node->ChildCount(); ++i) {
        RValue child;
        RValue_SetUndefined(&child);
        NodeToStruct(node->Child(i), &child);
        ArrayRef_StoreCopy(a, int32_t(i), &child);
        RValue_Free(&child);
      }
    }
    s->AddValueMember("nodes", &arr, 0);
    RValue_Free(&arr);
  }
  if (const auto* owner = kw::uilayer::UILayerContainer::OwnerOf(node)) {
    RValue arr;
    RValue_SetUndefined(&arr);
    owner->elements_to_array(&arr);
    s->AddValueMember("layerElements", &arr, 0);
    RValue_Free(&arr);
    // Written for every node with a container, false included; nodes without one get neither this
    // key nor "layerElements".
    s->AddBoolMember("clipContent", owner->get_clip_content(), 0);
  }
}

}  // namespace

// The hold covers the whole tree from its root, even when node is only a branch, and its
// destructor ends it also when script code raises.
void FlexPanel_NodeToStruct(const flex::Node* node, RValue* out) {
  // An instance element's pre-creation code runs on the way: the tree stays
  // as it is until the struct is made.
  const FlexPanelTreeHold hold(node, "it is being read into a struct");
  NodeToStruct(node, out);
}

// Frees out first, so it must hold an initialised value. It stays unset when the id is negative,
// past the table's end or belongs to a deleted node.
void FlexPanel_GetNodeStructById(int32_t id, RValue* out) {
  RValue_Free(out);
  RValue_SetUnset(out);  // a zero payload
  if (const flex::Node* node = FlexPanel_NodeById(id)) FlexPanel_NodeToStruct(node, out);
}
