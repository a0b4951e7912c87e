// The flexpanel style builtins: one getter and one setter per style property.
// Enumerated values are stored as given and read back as given; the layout
// treats a code it does not know as the property's first value.
#include <cmath>
#include <type_traits>

#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/ui/builtins/flexpanel_builtins.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_container.h"
#include "runtime/value/struct.h"

// Gives the plain functions the same signature as the templates below, so that both kinds can
// stand in one table.
#define BUILTIN(name) void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, \
                                [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc,       \
                                [[maybe_unused]] RValue* args)

namespace {

using flex::Unit;
using flex::Value;

// Does not look at argc: the caller must be sure that args[index] exists.
bool IsUndefinedArg(const RValue* args, int index) { return RValue_Kind(&args[index]) == VALUE_UNDEFINED; }

// Edges index arrays of nine and gutters of three: a number outside them is
// refused instead of reaching past the array.
bool EdgeArg(const RValue* args, int index, flex::Edge& edge) {
  // When the check fails, edge is left unset, so callers must test the return value before they
  // use it. The error text takes its function name from g_CurrentBuiltin, which lets several
  // builtins share this check.
  const int32_t e = QkGetInt32(args, index);
  if (e < 0 || e >= flex::kEdgeCount) {
    Code_Error("%s() - invalid edge parameter value", Function_GetName(g_CurrentBuiltin));
    return false;
  }
  // The cast follows the range test, so an edge that gets out of here is a valid index into the
  // arrays of kEdgeCount values.
  edge = flex::Edge(e);
  return true;
}

bool GutterArg(const RValue* args, int index, int& gutter) {
  // gutter is written before it is checked and holds the refused number when this returns false.
  gutter = QkGetInt32(args, index);
  if (gutter < 0 || gutter > 2) {
    Code_Error("%s() - invalid gutter parameter value", Function_GetName(g_CurrentBuiltin));
    return false;
  }
  return true;
}

// Hands a length to script as a struct with a value and a unit. It builds a new struct on each
// call, so script can change it without touching the node's style.
void SetLength(RValue& result, const Value& v) {
  QkObjectBase* s = Struct_New();
  if (!s) return;
  // Lengths that are neither points nor percent report NaN, so that whatever number v.value holds
  // is not mistaken for a real length.
  const bool numeric = v.unit == Unit::Point || v.unit == Unit::Percent;
  s->AddRealMember("value", numeric ? double(v.value) : std::nan(""), 0);
  s->AddIntMember("unit", int32_t(v.unit), 0);
  Result_SetObject(result, s);
}

// The node is argument 0 throughout this table. Null means that the error has been raised and the
// builtin has nothing left to do.
flex::Node* Node0(const RValue* args) { return FlexPanel_NodeArg(args, 0); }

// Enumerated properties: one getter and one setter each, through a member pointer.
template <auto Member>
void GetEnum(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (flex::Node* n = Node0(args)) Result_SetReal(result, double(int32_t(n->GetStyle().*Member)));
}
// The member pointer chooses the property at compile time, so a new enumerated property needs two
// table rows and no new function.
template <auto Member>
void SetEnum(RValue&, CInstance*, CInstance*, int, RValue* args) {
  flex::Node* n = Node0(args);
  if (!n) return;
  using T = std::remove_reference_t<decltype(n->Mutable().*Member)>;
  // T is the property's own enum type, taken from the member itself, which lets one body serve
  // properties of different types.
  n->Mutable().*Member = T(QkGetInt32(args, 1));
}
template <auto Member>
void GetNumber(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Returns the stored number untouched, NaN included, which is what sets it apart from GetFactor.
  if (flex::Node* n = Node0(args)) Result_SetReal(result, double(n->GetStyle().*Member));
}
template <auto Member>
void SetNumber(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // The number is stored without a range check; the layout's Factor turns flex factors that are
  // not finite and positive into 0.
  if (flex::Node* n = Node0(args)) n->Mutable().*Member = QkGetFloat(args, 1);
}
// Grow and shrink read back 0 when never set.
template <auto Member>
void GetFactor(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (flex::Node* n = Node0(args)) {
    const float v = n->GetStyle().*Member;
    Result_SetReal(result, std::isnan(v) ? 0.0 : double(v));
  }
}

// Width, height and the min/max sizes: index 0 width, 1 height.
enum class SizeKind { Size, Min, Max };
// The one place that maps a kind and an axis to a style field, shared by the getter and the setter
// so that the two cannot disagree.
Value& SizeSlot(flex::Style& s, SizeKind kind, int axis) {
  return kind == SizeKind::Size ? s.dimension[axis] : kind == SizeKind::Min ? s.minDimension[axis] : s.maxDimension[axis];
}
template <SizeKind Kind, int Axis>
void GetSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // SizeSlot returns a writable reference, hence the cast. This function only reads through it.
  if (flex::Node* n = Node0(args)) SetLength(result, SizeSlot(const_cast<flex::Style&>(n->GetStyle()), Kind, Axis));
}
// A unit of 0 clears the value, except for the minimum width, which keeps it.
template <SizeKind Kind, int Axis, bool ClearOnZero = true>
void SetSize(RValue&, CInstance*, CInstance*, int, RValue* args) {
  flex::Node* n = Node0(args);
  if (!n) return;
  const float value = float(QkGetReal(args, 1));
  // Width and height take a unit number, undefined included: only the min and
  // max setters read undefined as "clear".
  const bool undefinedUnit = Kind != SizeKind::Size && IsUndefinedArg(args, 2);
  // Undefined is mapped to 0 without being read as a number. The flag is still needed afterwards:
  // undefined clears even the minimum width, where a plain 0 does not.
  const int32_t unit = undefinedUnit ? 0 : QkGetInt32(args, 2);
  Value v;
  if (Kind == SizeKind::Size) {
    // For width and height, units other than 1 and 2 mean auto: 50 with unit 2 stores 50 percent,
    // while 50 with unit 0 stores auto and drops the number.
    v = unit == 1 ? Value::Point(value) : unit == 2 ? Value::Percent(value) : Value::AutoValue();
  } else if (unit == 1 || unit == 2) {
    v = unit == 1 ? Value::Point(value) : Value::Percent(value);
  } else if (undefinedUnit || (unit == 0 && ClearOnZero)) {
    v = Value{};  // cleared
  } else {
    return;  // other units leave the value as it is
  }
  // Mutable() is asked for last, so a call that changes nothing has returned before it gets here.
  SizeSlot(n->Mutable(), Kind, Axis) = v;
}

BUILTIN(F_GetFlexBasis) {
  if (flex::Node* n = Node0(args)) SetLength(result, n->GetStyle().flexBasis);
}
BUILTIN(F_SetFlexBasis) {
  flex::Node* n = Node0(args);
  if (!n) return;
  const float value = QkGetFloat(args, 1);
  // Units 1, 2 and 3 are points, percent and auto. Other numbers keep the basis as it is, and that
  // includes 0, so this setter cannot bring a basis back to unset.
  switch (QkGetInt32(args, 2)) {
    case 1: n->Mutable().flexBasis = Value::Point(value); break;
    case 2: n->Mutable().flexBasis = Value::Percent(value); break;
    case 3: n->Mutable().flexBasis = Value::AutoValue(); break;
    default: break;
  }
}

BUILTIN(F_GetGap) {
  flex::Node* n = Node0(args);
  int gutter = 0;
  // A gap has no unit of its own, so it comes back as a plain number and not as a length struct.
  if (n && GutterArg(args, 1, gutter)) Result_SetReal(result, n->GetStyle().gap[gutter]);
}
BUILTIN(F_SetGap) {
  flex::Node* n = Node0(args);
  int gutter = 0;
  // The node is tested first, so a bad node raises one error and the gutter is not looked at.
  if (!n || !GutterArg(args, 1, gutter)) return;
  n->Mutable().gap[gutter] = QkGetFloat(args, 2);
}

// Display none hides the elements of the node's panel; any other value shows them.
BUILTIN(F_SetDisplay) {
  flex::Node* n = Node0(args);
  if (!n) return;
  const int32_t value = QkGetInt32(args, 1);
  n->Mutable().display = flex::Display(value);
  // The style and the owner's visibility have to change together. The generic SetEnum would store
  // the display value but leave the panel's elements as they were. A node without an owner just
  // gets the style.
  if (auto* owner = kw::uilayer::UILayerContainer::OwnerOf(n)) owner->set_visibility(value != 1);
}

BUILTIN(F_GetPosition) {
  flex::Node* n = Node0(args);
  flex::Edge e;
  if (n && EdgeArg(args, 1, e)) SetLength(result, n->GetStyle().position[e]);
}

BUILTIN(F_SetPosition) {
  flex::Node* n = Node0(args);
  flex::Edge e;
  if (!n || !EdgeArg(args, 1, e)) return;
  // The unit is looked at before the value, so an undefined unit clears the inset whatever was
  // passed as the value.
  if (IsUndefinedArg(args, 3)) {
    n->Mutable().position[e] = Value{};
    return;
  }
  const float value = QkGetFloat(args, 2);
  // Unit 0 clears like undefined does. There is no auto inset: 3 and other unknown units keep the
  // old one.
  switch (QkGetInt32(args, 3)) {
    case 0: n->Mutable().position[e] = Value{}; break;
    case 1: n->Mutable().position[e] = Value::Point(value); break;
    case 2: n->Mutable().position[e] = Value::Percent(value); break;
    default: break;
  }
}

// Margin and padding: unit from the fourth argument when given, else points.
template <bool Margin>
void SetSpacing(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  flex::Node* n = Node0(args);
  if (!n) return;
  const int32_t edge = QkGetInt32(args, 1);
  if (edge < 0 || edge >= flex::kEdgeCount) {
    Code_ErrorText(Margin ? "flexpanel_node_style_set_margin() - invalid edge parameter value"
                          : "flexpanel_node_style_set_padding() - invalid edge parameter value");
    return;
  }
  const float value = QkGetFloat(args, 2);
  // Without a unit the number is taken as points, so a margin of 8 is stored as 8 points.
  const int32_t unit = argc > 3 ? QkGetInt32(args, 3) : 1;
  // Auto is open to margins only: unit 3 stores an auto margin, but for padding it falls through
  // to the error.
  Value v;
  if (unit == 1) v = Value::Point(value);
  else if (unit == 2) v = Value::Percent(value);
  else if (unit == 3 && Margin) v = Value::AutoValue();
  else {
    Code_ErrorText(Margin ? "flexpanel_node_style_set_margin() - invalid unit parameter value"
                          : "flexpanel_node_style_set_padding() - invalid unit parameter value");
    // Returning before the write keeps the old spacing when the unit is refused.
    return;
  }
  (Margin ? n->Mutable().margin : n->Mutable().padding)[edge] = v;
}

BUILTIN(F_GetMargin) {
  flex::Node* n = Node0(args);
  flex::Edge e;
  // Reads back the length set for exactly this edge. It does not combine edges the way the layout
  // does through EdgeValue.
  if (n && EdgeArg(args, 1, e)) SetLength(result, n->GetStyle().margin[e]);
}
BUILTIN(F_GetPadding) {
  flex::Node* n = Node0(args);
  flex::Edge e;
  if (n && EdgeArg(args, 1, e)) SetLength(result, n->GetStyle().padding[e]);
}
BUILTIN(F_GetBorder) {
  flex::Node* n = Node0(args);
  flex::Edge e;
  // Border widths are plain numbers like gaps, while margin and padding come back as length
  // structs.
  if (n && EdgeArg(args, 1, e)) Result_SetReal(result, n->GetStyle().border[e]);
}
BUILTIN(F_SetBorder) {
  flex::Node* n = Node0(args);
  flex::Edge e;
  if (n && EdgeArg(args, 1, e)) n->Mutable().border[e] = QkGetFloat(args, 2);
}

using S = flex::Style;

// The template arguments tie a script name to its style field: axis 0 is the width and axis 1 the
// height. A wrong axis or kind would still compile and silently change another property. The false
// on the minimum width is the one row whose setter keeps its value when the unit is 0.
const BuiltinRow kRows[] = {
    {"flexpanel_node_style_get_align_content", GetEnum<&S::alignContent>, 1},
    {"flexpanel_node_style_get_align_items", GetEnum<&S::alignItems>, 1},
    {"flexpanel_node_style_get_align_self", GetEnum<&S::alignSelf>, 1},
    {"flexpanel_node_style_get_aspect_ratio", GetNumber<&S::aspectRatio>, 1},
    {"flexpanel_node_style_get_display", GetEnum<&S::display>, 1},
    {"flexpanel_node_style_get_flex", GetNumber<&S::flex>, 1},
    {"flexpanel_node_style_get_flex_grow", GetFactor<&S::flexGrow>, 1},
    {"flexpanel_node_style_get_flex_shrink", GetFactor<&S::flexShrink>, 1},
    {"flexpanel_node_style_get_flex_basis", F_GetFlexBasis, 1},
    {"flexpanel_node_style_get_flex_direction", GetEnum<&S::flexDirection>, 1},
    {"flexpanel_node_style_get_flex_wrap", GetEnum<&S::flexWrap>, 1},
    {"flexpanel_node_style_get_gap", F_GetGap, 2},
    {"flexpanel_node_style_get_position", F_GetPosition, 2},
    {"flexpanel_node_style_get_justify_content", GetEnum<&S::justifyContent>, 1},
    {"flexpanel_node_style_get_direction", GetEnum<&S::direction>, 1},
    {"flexpanel_node_style_get_margin", F_GetMargin, 2},
    {"flexpanel_node_style_get_padding", F_GetPadding, 2},
    {"flexpanel_node_style_get_border", F_GetBorder, 2},
    {"flexpanel_node_style_get_position_type", GetEnum<&S::positionType>, 1},
    {"flexpanel_node_style_get_min_width", GetSize<SizeKind::Min, 0>, 1},
    {"flexpanel_node_style_get_max_width", GetSize<SizeKind::Max, 0>, 1},
    {"flexpanel_node_style_get_min_height", GetSize<SizeKind::Min, 1>, 1},
    {"flexpanel_node_style_get_max_height", GetSize<SizeKind::Max, 1>, 1},
    {"flexpanel_node_style_get_width", GetSize<SizeKind::Size, 0>, 1},
    {"flexpanel_node_style_get_height", GetSize<SizeKind::Size, 1>, 1},
    {"flexpanel_node_style_set_align_content", SetEnum<&S::alignContent>, 2},
    {"flexpanel_node_style_set_align_items", SetEnum<&S::alignItems>, 2},
    {"flexpanel_node_style_set_align_self", SetEnum<&S::alignSelf>, 2},
    {"flexpanel_node_style_set_aspect_ratio", SetNumber<&S::aspectRatio>, 2},
    {"flexpanel_node_style_set_display", F_SetDisplay, 2},
    {"flexpanel_node_style_set_flex", SetNumber<&S::flex>, 2},
    {"flexpanel_node_style_set_flex_grow", SetNumber<&S::flexGrow>, 2},
    {"flexpanel_node_style_set_flex_shrink", SetNumber<&S::flexShrink>, 2},
    {"flexpanel_node_style_set_flex_basis", F_SetFlexBasis, 3},
    {"flexpanel_node_style_set_flex_direction", SetEnum<&S::flexDirection>, 2},
    {"flexpanel_node_style_set_flex_wrap", SetEnum<&S::flexWrap>, 2},
    {"flexpanel_node_style_set_gap", F_SetGap, 3},
    {"flexpanel_node_style_set_position", F_SetPosition, 4},
    {"flexpanel_node_style_set_justify_content", SetEnum<&S::justifyContent>, 2},
    {"flexpanel_node_style_set_direction", SetEnum<&S::direction>, 2},
    {"flexpanel_node_style_set_margin", SetSpacing<true>, 3},
    {"flexpanel_node_style_set_padding", SetSpacing<false>, 3},
    {"flexpanel_node_style_set_border", F_SetBorder, 3},
    {"flexpanel_node_style_set_position_type", SetEnum<&S::positionType>, 2},
    {"flexpanel_node_style_set_min_width", SetSize<SizeKind::Min, 0, false>, 3},
    {"flexpanel_node_style_set_max_width", SetSize<SizeKind::Max, 0>, 3},
    {"flexpanel_node_style_set_min_height", SetSize<SizeKind::Min, 1>, 3},
    {"flexpanel_node_style_set_max_height", SetSize<SizeKind::Max, 1>, 3},
    {"flexpanel_node_style_set_width", SetSize<SizeKind::Size, 0>, 3},
    {"flexpanel_node_style_set_height", SetSize<SizeKind::Size, 1>, 3},
};

}  // namespace

// This kRows and the one of the node builtins sit in unnamed namespaces, so the shared name does
// not clash.
BuiltinGroup FlexPanel_StyleBuiltins() { return BuiltinGroup_Of(kRows); }
