// The debug-overlay builtins: references made by ref_create and read back
// through them, views, sections and controls made, found, made current and
// deleted, the defaults each builtin gives, and the errors it raises.
#include <cfloat>
#include <string>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/views/dbg_control.h"
#include "runtime/debug/views/dbg_ref.h"
#include "runtime/debug/views/dbg_view.h"
#include "runtime/value/struct.h"

using namespace builtin_test;

namespace {

// Shared ground for the tests below: SetUp clears the overlay's global state and makes one struct
// holding hp = 40, and the helpers turn what a builtin answers into something to check. RefTo
// makes a reference through ref_create itself, RefOf finds the DbgRef behind it, ReadReal reads
// through that, and Pointer unwraps the views and controls the dbg_ builtins answer with.
class OverlayBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    // Making a control sets bits in this global word, so a test that checks them must begin from
    // zero or it could pass on what an earlier test left.
    OverlayFlags = 0;
    // Each test starts with no views.
    while (DebugView_First() != nullptr) DebugView_Delete(DebugView_First());
    // A new struct for each test: members that one test adds, such as "which" or "fn", cannot be
    // found by the next.
    holder = Struct_New();
    holder->AddRealMember("hp", 40, 0);
  }
  // A reference to holder.<name> (index given: that element).
  Held RefTo(const char* name) { return Call("ref_create", {Obj(holder), Str(name)}); }
  // The handle is the low 32 bits of the payload and the reference's tag the high 32. Going
  // through uint32_t drops the tag: 0x0400000200000007 gives 7.
  static int32_t Handle(const Held& ref) { return int32_t(uint32_t(uint64_t(ref.v.i64))); }
  static const DbgRef* RefOf(const Held& ref) { return DbgRef_Get(Handle(ref)); }
  // A failed read is recorded as a failure but does not stop the test, so the number returned then
  // means nothing.
  static double ReadReal(const Held& ref) {
    Held value;
    EXPECT_TRUE(DbgRef_Read(RefOf(ref), &value.v));
    return RValue_ToReal(&value.v);
  }
  template <typename T>
  static T* Pointer(const Held& value) {
    // Any other kind of value gives null, which callers can assert on. The kind says only that it
    // is a pointer, so T has to be the type that the called builtin makes.
    return RValue_Kind(&value.v) == VALUE_PTR ? static_cast<T*>(value.v.ptr) : nullptr;
  }
  QkObjectBase* holder = nullptr;
};

TEST_F(OverlayBuiltins, EveryBuiltinOfTheFamilyIsRegistered) {
  const char* const names[] = {
      "ref_create",          "dbg_view",           "dbg_section",           "dbg_slider",
      "dbg_slider_int",      "dbg_drop_down",      "dbg_watch",             "dbg_same_line",
      "dbg_button",          "dbg_text_input",     "dbg_checkbox",          "dbg_colour",
      "dbg_color",           "dbg_text",           "dbg_text_separator",    "dbg_sprite",
      "dbg_sprite_button",   "dbg_add_font_glyphs", "dbg_view_delete",      "dbg_view_exists",
      "dbg_set_view",        "dbg_section_delete", "dbg_section_exists",    "dbg_set_section",
      "dbg_control_delete",  "dbg_control_exists", "dbg_get_gamepad_input", "is_mouse_over_debug_overlay",
      "is_keyboard_used_debug_overlay",
  };
  // EXPECT and not ASSERT, so one run names every builtin that is not registered.
  for (const char* name : names) EXPECT_GE(Function_FindBuiltin(name), 0) << name;
  // The graphics family ends with the two queries.
  EXPECT_EQ(Function_FindBuiltin("is_keyboard_used_debug_overlay"),
            Function_FindBuiltin("is_mouse_over_debug_overlay") + 1);
}

TEST_F(OverlayBuiltins, ReferencesAreNamedAfterWhatTheyReach) {
  // Apart from hp, none of the places named here exist in the holder. A reference and its name are
  // made from the arguments alone; a missing place matters only when it is read or written.
  Held list = Call("ref_create", {Obj(holder), Str("list"), Real(3)});
  Held element = Call("ref_create", {list.Copy(), Real(0)});
  // A member reached through a parent keeps the parent's name, "player", and not "player.speed" or
  // "speed". An index, in contrast, is appended: "list@3" with index 0 becomes "list@3@0".
  Held member = Call("ref_create", {RefTo("player").Copy(), Str("speed")});
  Held index = RefTo("slot");
  Held byRef = Call("ref_create", {Obj(holder), Str("items"), index.Copy()});
  Held sameValue = Call("ref_create", {list.Copy()});
  // The reference member may be bound to the temporary RefTo("hp"): initialising an aggregate with
  // braces extends the temporary's life to that of the array.
  const struct {
    const Held& ref;
    const char* name;
  } cases[] = {{RefTo("hp"), "hp"},         {list, "list@3"},         {element, "list@3@0"},
               {member, "player"},          {byRef, "items@slot"},    {sameValue, "list@3"}};
  for (const auto& c : cases) {
    ASSERT_EQ(RValue_Kind(&c.ref.v), VALUE_REF);
    EXPECT_EQ(int32_t(uint64_t(c.ref.v.i64) >> 32), 0x04000002);
    // Has to stop the test on null, because the next line reads the name through this pointer.
    ASSERT_NE(RefOf(c.ref), nullptr);
    EXPECT_STREQ(RefOf(c.ref)->name, c.name);
  }
}

TEST_F(OverlayBuiltins, ReferencesReadAndWriteThePlaceTheyName) {
  Held hp = RefTo("hp");
  EXPECT_EQ(ReadReal(hp), 40);
  Held value(Real(75));
  EXPECT_TRUE(DbgRef_Write(RefOf(hp), &value.v));
  EXPECT_EQ(holder->FindMember("hp")->real, 75);
  // An element of an array held in a variable, by a fixed index and by
  // another reference's value; a member of a struct another reference names.
  Held array(Arr({Real(1), Real(2), Real(3)}));
  // INT_MIN in the index place sets the variable itself, so the array is stored whole and not as
  // an element.
  Variable_SetOnObject(holder, Variable_GetOrAddId("values"), INT_MIN, &array.v);
  holder->AddRealMember("which", 2, 0);
  Held second = Call("ref_create", {Obj(holder), Str("values"), Real(1)});
  // The index is read from the holder when the reference is used: which is 2, so this reaches
  // values[2], the number 3, while the fixed index 1 above reaches 2.
  Held chosen = Call("ref_create", {RefTo("values").Copy(), RefTo("which").Copy()});
  EXPECT_EQ(ReadReal(second), 2);
  EXPECT_EQ(ReadReal(chosen), 3);
  Held nine(Real(9));
  EXPECT_TRUE(DbgRef_Write(RefOf(chosen), &nine.v));
  // Reads the element back through a separate reference with the fixed index 2, which shows that
  // the write reached the holder's array and not a copy kept by the reference.
  EXPECT_EQ(ReadReal(Call("ref_create", {Obj(holder), Str("values"), Real(2)})), 9);
  QkObjectBase* inner = Struct_New();
  inner->AddRealMember("speed", 4, 0);
  RValue innerValue = Obj(inner);
  Variable_SetOnObject(holder, Variable_GetOrAddId("player"), INT_MIN, &innerValue);
  EXPECT_EQ(ReadReal(Call("ref_create", {RefTo("player").Copy(), Str("speed")})), 4);
  // A place that cannot be reached reads false: an element of a number.
  Held ofNumber = Call("ref_create", {RefTo("hp").Copy(), Real(0)});
  Held out;
  EXPECT_FALSE(DbgRef_Read(RefOf(ofNumber), &out.v));
  EXPECT_FALSE(DbgRef_Write(RefOf(ofNumber), &nine.v));
}

TEST_F(OverlayBuiltins, RefCreateOnAReferenceWithTwoNumbersTakesTheSecondAsIndex) {
  Held array(Arr({Real(10), Real(20), Real(30)}));
  Variable_SetOnObject(holder, Variable_GetOrAddId("row"), INT_MIN, &array.v);
  Held row = RefTo("row");
  // With a reference first, the second argument, 0, does not choose the element. The third does:
  // row[2] is 30, and the name says "row@2".
  Held picked = Call("ref_create", {row.Copy(), Real(0), Real(2)});
  EXPECT_STREQ(RefOf(picked)->name, "row@2");
  EXPECT_EQ(ReadReal(picked), 30);
  // A negative third number means no index: the whole value.
  Held whole = Call("ref_create", {row.Copy(), Real(0), Real(-1)});
  EXPECT_STREQ(RefOf(whole)->name, "row");
  Held out;
  ASSERT_TRUE(DbgRef_Read(RefOf(whole), &out.v));
  EXPECT_EQ(Items(out), "10,20,30");
}

// Through a parent without an index reference, what is reached depends on the
// parent's value alone: an array gives its element (the whole array for no
// index), a struct its member, anything else nothing.
TEST_F(OverlayBuiltins, ThroughAParentTheParentsValueDecides) {
  // The holder gets an array, a struct and, from SetUp, a number, so that each kind of parent
  // value can be tried with the same forms of ref_create.
  Held array(Arr({Real(10), Real(20), Real(30)}));
  Variable_SetOnObject(holder, Variable_GetOrAddId("row"), INT_MIN, &array.v);
  QkObjectBase* inner = Struct_New();
  inner->AddRealMember("speed", 4, 0);
  RValue innerValue = Obj(inner);
  Variable_SetOnObject(holder, Variable_GetOrAddId("player"), INT_MIN, &innerValue);
  Held row = RefTo("row");
  Held hp = RefTo("hp");
  Held player = RefTo("player");
  struct ReadCase {
    const char* name;
    Held ref;
    const char* read;  // the value's text, or null: not reachable
  };
  // The writes after the loop pick cases 0, 2 and 4 by position, so a new case belongs at the end.
  // In the first case the parent is an array, so the member name is passed over and index 1 gives
  // row[1], which is 20.
  const ReadCase cases[] = {
      {"member of an array, with an index", Call("ref_create", {row.Copy(), Str("speed"), Real(1)}), "20"},
      {"member of an array, no index", Call("ref_create", {row.Copy(), Str("speed")}), "10,20,30"},
      {"the same value of a number", Call("ref_create", {hp.Copy()}), nullptr},
      {"the same value of a struct", Call("ref_create", {player.Copy()}), nullptr},
      {"the same value of an array", Call("ref_create", {row.Copy()}), "10,20,30"},
      {"member of a struct", Call("ref_create", {player.Copy(), Str("speed")}), "4"},
      {"member of a number", Call("ref_create", {hp.Copy(), Str("speed")}), nullptr},
      {"a negative variable id", Call("ref_create", {Obj(holder), Real(-1)}), nullptr},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(RefOf(c.ref), nullptr);
    Held out;
    // The return value must agree with the table in both directions: a place marked null that
    // could be read fails as surely as one that should be readable and is not.
    ASSERT_EQ(DbgRef_Read(RefOf(c.ref), &out.v), c.read != nullptr);
    if (c.read == nullptr) continue;
    // Numbers go through int because std::to_string of a double would give "4.000000" where the
    // table says "4".
    EXPECT_EQ(RValue_Kind(&out.v) == VALUE_ARRAY ? Items(out) : std::to_string(int(RValue_ToReal(&out.v))), c.read);
  }
  // Writes go the same road.
  Held nine(Real(9));
  // The writes come after all the reads since they change the row: it is 10,9,30 after this one
  // and 1,2 at the end.
  EXPECT_TRUE(DbgRef_Write(RefOf(cases[0].ref), &nine.v));
  EXPECT_EQ(ReadReal(Call("ref_create", {Obj(holder), Str("row"), Real(1)})), 9);
  EXPECT_FALSE(DbgRef_Write(RefOf(cases[2].ref), &nine.v));
  EXPECT_EQ(holder->FindMember("hp")->real, 40);
  // The whole array named by a reference without an index is replaced whole.
  Held other(Arr({Real(1), Real(2)}));
  EXPECT_TRUE(DbgRef_Write(RefOf(cases[4].ref), &other.v));
  Held now;
  ASSERT_TRUE(DbgRef_Read(RefOf(row), &now.v));
  EXPECT_EQ(Items(now), "1,2");
}

// With a third argument the reference is made even when the target names no
// object (it reads nothing until then); any reference there is the index's.
TEST_F(OverlayBuiltins, RefCreateWithAThirdArgumentAlwaysMakesTheReference) {
  // Real(-4) names no object. The same target with only two arguments raises "Unable to create a
  // ref", as RefCreateErrors checks; the third argument makes the difference.
  Held nobody = Call("ref_create", {Real(-4), Str("hp"), Real(2)});
  ASSERT_EQ(RValue_Kind(&nobody.v), VALUE_REF);
  ASSERT_NE(RefOf(nobody), nullptr);
  EXPECT_STREQ(RefOf(nobody)->name, "hp@2");
  Held out;
  EXPECT_FALSE(DbgRef_Read(RefOf(nobody), &out.v));
  Held which = RefTo("which");
  Held byIndexRef = Call("ref_create", {Real(-4), Str("items"), which.Copy()});
  ASSERT_NE(RefOf(byIndexRef), nullptr);
  EXPECT_STREQ(RefOf(byIndexRef)->name, "items@which");
  // A reference of another tag in the third place is taken as an index
  // reference, by its handle.
  Held byOtherTag = Call("ref_create", {Obj(holder), Str("items"), Ref(0x01000001, Handle(which))});
  ASSERT_NE(RefOf(byOtherTag), nullptr);
  // The same DbgRef object and not an equal one: the handle alone was looked up, and the tag
  // 0x01000001 played no part.
  EXPECT_EQ(RefOf(byOtherTag)->indexRef, RefOf(which));
  EXPECT_STREQ(RefOf(byOtherTag)->name, "items@which");
}

TEST_F(OverlayBuiltins, RefCreateErrors) {
  Held hp = RefTo("hp");
  const struct {
    std::vector<RValue> args;
    const char* message;
  } cases[] = {
      {{hp.Copy(), Ref(0x01000001, 3)}, "argument 1 invalid handle, expecting dbgref got sprite"},
      {{Ref(0x08000004, 1), Str("hp")}, "argument 0 invalid handle, expecting dbgref got surface"},
      {{Real(-4), Str("hp")}, "Unable to create a ref"},  // noone: no object
      {{Real(987654), Str("hp")}, "Unable to create a ref"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf("ref_create", c.args), c.message);
}

TEST_F(OverlayBuiltins, AControlBeforeAnyViewMakesTheDefaults) {
  // Relies on SetUp having deleted all views: with a current view and section left over, the
  // slider would join those and no defaults would be made.
  Held slider = Call("dbg_slider", {RefTo("hp").Copy()});
  auto* control = Pointer<DBGSlider>(slider);
  ASSERT_NE(control, nullptr);
  DBGView* view = DebugView_Current();
  ASSERT_NE(view, nullptr);
  EXPECT_STREQ(view->label, "Default");
  EXPECT_TRUE(view->visible);
  EXPECT_EQ(view->x, -1);
  EXPECT_EQ(view->y, -1);
  EXPECT_EQ(view->width, 500);
  EXPECT_EQ(view->height, 400);
  ASSERT_NE(view->currentSection, nullptr);
  EXPECT_STREQ(view->currentSection->label, "Default");
  EXPECT_TRUE(view->currentSection->open);
  EXPECT_EQ(view->currentSection->firstControl, control);
  // The slider's defaults: the smallest positive normal double up to the largest, no step.
  EXPECT_EQ(control->min, 2.2250738585072014e-308);
  EXPECT_EQ(control->max, 1.7976931348623157e308);
  EXPECT_EQ(control->step, -1);
  EXPECT_STREQ(control->label, "hp");
  // Making a control shows the overlay with its debug views.
  EXPECT_EQ(OverlayFlags & 0x40000100u, 0x40000100u);
}

TEST_F(OverlayBuiltins, ControlDefaultsAndLabels) {
  Held hp = RefTo("hp");
  // An undefined argument holds the place of the maximum so that the label can still be given
  // fourth. The Held from Call ends with this statement, so the test relies on the control
  // outliving it.
  auto* integer = Pointer<DBGSliderInt>(Call("dbg_slider_int", {hp.Copy(), Real(2), Undef(), Str("Health")}));
  ASSERT_NE(integer, nullptr);
  EXPECT_EQ(integer->min, 2);
  EXPECT_EQ(integer->step, -1);
  EXPECT_STREQ(integer->label, "Health");
  auto* input = Pointer<DBGTextInput>(Call("dbg_text_input", {hp.Copy()}));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->kind, 's');
  // The third argument chooses the kind: "f" is stored as 'r', while leaving it out gives 's'.
  auto* real = Pointer<DBGTextInput>(Call("dbg_text_input", {hp.Copy(), Str("x"), Str("f")}));
  EXPECT_EQ(real->kind, 'r');
  // A builtin function is passed as a plain number, its index in the function table.
  auto* button = Pointer<DBGButton>(Call("dbg_button", {Str("Go"), Real(Function_FindBuiltin("abs"))}));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->width, 150);
  EXPECT_EQ(button->height, 25);
  // With no width given the button is marked full width, though the default 150 by 25 is stored as
  // well.
  EXPECT_EQ(button->fullWidth, 1);
  const struct {
    int32_t alignment;
    int32_t kept;
  } separators[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  for (const auto& s : separators) {
    auto* separator = Pointer<DBGTextSeparator>(Call("dbg_text_separator", {Str("Stats"), Real(s.alignment)}));
    ASSERT_NE(separator, nullptr);
    EXPECT_EQ(separator->alignment, s.kept);
    // The separator is made from text alone, so there is no place for it to read.
    EXPECT_EQ(separator->ref, nullptr);
    EXPECT_STREQ(separator->label, "Stats");
  }
  auto* watch = Pointer<DBGWatch>(Call("dbg_watch", {hp.Copy(), Str("HP")}));
  EXPECT_STREQ(watch->label, "HP");
  EXPECT_NE(Pointer<DBGSameLine>(Call("dbg_same_line")), nullptr);
  // A number given to dbg_text is shown as its text.
  auto* text = Pointer<DBGText>(Call("dbg_text", {Real(12)}));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->label, "12");
}

TEST_F(OverlayBuiltins, AnArrayOfReferencesMakesOneControlEach) {
  Held hp = RefTo("hp");
  Held speed = RefTo("speed");
  // The new section becomes the current one, so the controls made next are linked into it and can
  // be counted there.
  DBGSection* section = DebugSection_Create("Stats", true);
  Held last = Call("dbg_checkbox", {Arr({hp.Copy(), Real(5), speed.Copy()})});
  int count = 0;
  for (DBGControl* c = section->firstControl; c != nullptr; c = c->next) ++count;
  EXPECT_EQ(count, 2);  // the number is no reference
  // For an array the builtin answers with the last control made, here the one for speed; the
  // others are reached only through the section's list.
  EXPECT_EQ(Pointer<DBGControl>(last), section->lastControl);
  EXPECT_STREQ(section->lastControl->label, "speed");
  // A single invalid reference makes nothing.
  EXPECT_EQ(Call("dbg_watch", {Real(3)}).v.kind, VALUE_UNDEFINED);
  // The tag is right but no reference has this handle. That too gives undefined and raises no
  // error.
  EXPECT_EQ(Call("dbg_watch", {Ref(0x04000002, 999999)}).v.kind, VALUE_UNDEFINED);
}

TEST_F(OverlayBuiltins, DropDownItemsFromTextOrArrays) {
  Held hp = RefTo("hp");
  auto* text = Pointer<DBGDropDown>(Call("dbg_drop_down", {hp.Copy(), Str("Low,Mid,High:10,Top")}));
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->count, 4);
  const char* names[] = {"Low", "Mid", "High", "Top"};
  // An item without a number takes the one before it plus one, starting from 0: Low 0, Mid 1, High
  // is given 10, so Top is 11 and not its position 3.
  const int64_t values[] = {0, 1, 10, 11};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(text->names[i], names[i]);
    EXPECT_EQ(text->numbers[i], values[i]);
  }
  // Text without a comma is a list of one item, and a string after it is the control's label.
  auto* one = Pointer<DBGDropDown>(Call("dbg_drop_down", {hp.Copy(), Str("Alone"), Str("Pick")}));
  EXPECT_EQ(one->count, 1);
  EXPECT_STREQ(one->label, "Pick");
  // Arrays: the labels cut to the values, missing labels the values' text;
  // without labels the values are their own labels.
  auto* cut = Pointer<DBGDropDown>(
      Call("dbg_drop_down", {hp.Copy(), Arr({Real(5), Real(6)}), Arr({Str("five"), Str("six"), Str("seven")}), Str("N")}));
  ASSERT_EQ(cut->count, 2);
  EXPECT_STREQ(cut->names[1], "six");
  EXPECT_STREQ(cut->label, "N");
  auto* shortLabels =
      Pointer<DBGDropDown>(Call("dbg_drop_down", {hp.Copy(), Arr({Real(5), Real(6)}), Arr({Str("five")})}));
  EXPECT_STREQ(shortLabels->names[1], "6");
  auto* own = Pointer<DBGDropDown>(Call("dbg_drop_down", {hp.Copy(), Arr({Str("a"), Real(2)})}));
  EXPECT_STREQ(own->names[0], "a");
  EXPECT_STREQ(own->names[1], "2");
  EXPECT_STREQ(own->label, "hp");
  // Labels in an array go only with values in an array. Text carries its own names, so the two
  // together raise an error.
  EXPECT_EQ(ErrorOf("dbg_drop_down", {hp.Copy(), Str("a,b"), Arr({Str("x")})}),
            "dbg_drop_down :: when value array is not provided, label array is not supported.");
}

TEST_F(OverlayBuiltins, ButtonFunctionsGoToNumberedHiddenGlobals) {
  const double abs = Function_FindBuiltin("abs");
  Held first = Call("dbg_button", {Str("One"), Real(abs)});
  Held second = Call("dbg_sprite_button", {Real(abs), RefTo("spr").Copy(), RefTo("frame").Copy()});
  ASSERT_NE(Pointer<DBGButton>(first), nullptr);
  ASSERT_NE(Pointer<DBGSpriteButton>(second), nullptr);
  // The two controls keep the function's reference in different fields: ref for a button, callback
  // for a sprite button, whose sprite and frame have references of their own.
  const DbgRef* a = Pointer<DBGButton>(first)->ref;
  const DbgRef* b = Pointer<DBGSpriteButton>(second)->callback;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const std::string nameA = a->name, nameB = b->name;
  // rfind from position 0 can match only at the start, so this asks whether the name begins with
  // the prefix.
  ASSERT_EQ(nameA.rfind("@@DbgRef", 0), 0u);
  ASSERT_EQ(nameB.rfind("@@DbgRef", 0), 0u);
  EXPECT_NE(nameA, nameB);
  // The prefix is 8 characters long, so substr(8) leaves the number: "@@DbgRef12" gives 12. Only
  // the difference is checked, because earlier tests may already have moved the counter on.
  EXPECT_EQ(std::stoi(nameB.substr(8)), std::stoi(nameA.substr(8)) + 1);  // one counter for both
  // The hidden global holds the function.
  Held held;
  ASSERT_TRUE(DbgRef_Read(a, &held.v));
  EXPECT_EQ(RValue_ToReal(&held.v), abs);
  EXPECT_EQ(ErrorOf("dbg_button", {Str("Bad"), Real(-77)}), "argument 1 needs to be function");
  EXPECT_EQ(ErrorOf("dbg_sprite_button", {Real(-77), RefTo("spr").Copy(), RefTo("frame").Copy()}),
            "argument 0 needs to be function");
  // A debug reference is taken as the function's place.
  holder->AddRealMember("fn", abs, 0);
  Held fn = RefTo("fn");
  auto* byRef = Pointer<DBGButton>(Call("dbg_button", {Str("Again"), fn.Copy()}));
  ASSERT_NE(byRef, nullptr);
  // No hidden global is made in this case: the button holds the very reference it was given.
  EXPECT_EQ(byRef->ref, RefOf(fn));
}

TEST_F(OverlayBuiltins, ViewsSectionsAndControlsAreFoundMadeCurrentAndDeleted) {
  Held view = Call("dbg_view", {Str("Tools"), Bool(true), Real(10), Real(20)});
  DBGView* tools = Pointer<DBGView>(view);
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(tools->x, 10);
  EXPECT_EQ(tools->width, 500);
  // Names need not be unique, and a view becomes current when it is made, even one made with false
  // for its second argument.
  Held other = Call("dbg_view", {Str("Tools"), Bool(false)});  // the same name: a second view
  EXPECT_NE(Pointer<DBGView>(other), tools);
  EXPECT_EQ(DebugView_Current(), Pointer<DBGView>(other));
  EXPECT_TRUE(Call("dbg_set_view", {view.Copy()}).v.real != 0);
  EXPECT_EQ(DebugView_Current(), tools);
  // Goes into tools, which dbg_set_view has just made current again.
  Held control = Call("dbg_watch", {RefTo("hp").Copy()});
  EXPECT_TRUE(Call("dbg_control_exists", {control.Copy()}).v.real != 0);
  EXPECT_TRUE(Call("dbg_control_delete", {control.Copy()}).v.real != 0);
  // The value still carries the old address after the control is gone. Deleting or looking up such
  // a pointer has to answer false, as the view checks below also require.
  EXPECT_FALSE(Call("dbg_control_delete", {control.Copy()}).v.real != 0);
  EXPECT_FALSE(Call("dbg_control_exists", {control.Copy()}).v.real != 0);
  EXPECT_TRUE(Call("dbg_view_delete", {view.Copy()}).v.real != 0);
  EXPECT_FALSE(Call("dbg_view_exists", {view.Copy()}).v.real != 0);
  EXPECT_FALSE(Call("dbg_set_view", {view.Copy()}).v.real != 0);
  // No argument, or one that is no pointer, answers false.
  for (const char* name : {"dbg_view_exists", "dbg_section_delete", "dbg_set_section", "dbg_control_exists"}) {
    EXPECT_EQ(Call(name, {Real(1)}).v.kind, VALUE_BOOL) << name;
    EXPECT_FALSE(Call(name, {Real(1)}).v.real != 0) << name;
    // A valid address, but of the fixture's own field: being a pointer is not enough, it must be
    // one of the overlay's views, sections or controls.
    EXPECT_FALSE(Call(name, {Ptr(&holder)}).v.real != 0) << name;
  }
}

TEST_F(OverlayBuiltins, GamepadInputSetting) {
  const struct {
    int32_t nav, index;
    double answer;
  } cases[] = {{0, 2, -1}, {1, -1, -3}, {1, 2, 2}, {1, 0, 0}};
  // With navigation off the answer is -1 whatever the index. With it on, index -1 answers -3 and
  // any other listed index answers itself, 0 included.
  for (const auto& c : cases) {
    OverlayGamepadNav = c.nav;
    OverlayGamepadIndex = c.index;
    EXPECT_EQ(Call("dbg_get_gamepad_input").v.real, c.answer) << c.nav << " " << c.index;
  }
  // SetUp does not touch these two globals, so they are set here for the tests that follow. The
  // loop only uses EXPECT, so a wrong answer does not skip this.
  OverlayGamepadNav = 1;
  OverlayGamepadIndex = -1;
}

TEST_F(OverlayBuiltins, TheQueriesAreFalseWhileTheOverlayIsHidden) {
  OverlayFlags = 0;
  for (const char* name : {"is_mouse_over_debug_overlay", "is_keyboard_used_debug_overlay"}) {
    // Both queries are given two numbers they have no use for, and must still answer with a false
    // of kind bool, not undefined or an error.
    Held answer = Call(name, {Real(1), Real(2)});  // arguments are not read
    EXPECT_EQ(answer.v.kind, VALUE_BOOL) << name;
    EXPECT_EQ(answer.v.real, 0.0) << name;
  }
}

}  // namespace
