// The "NineSlice" struct as scripts see it: its six properties read and written
// as compiled code does (conversions, the tile-mode array rules and every error
// text), and the builtins that make, fetch and attach it.
#include <string>

#include "builtins/builtin_test_support.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

using namespace builtin_test;

namespace {

// Slots 0 and 1: bitmap sprites; slot 2 empty.
class NineSliceStruct : public ::testing::Test {
 protected:
  // Filling slot 3 stretches the table to four entries, which leaves slot 2 as a hole inside the
  // range rather than an index past the end.
  void SetUp() override {
    SetUpBuiltins();
    Sprite_Init();
    Sprite_Put(0, &m_sprites[0], "spr_a", false);
    Sprite_Put(1, &m_sprites[1], "spr_b", false);
    Sprite_Put(3, nullptr, nullptr, true);
  }
  void TearDown() override {
    // The pops must match the pushes made by Kept. The table is reset here, while m_sprites still
    // exists, because the fixture's members are destroyed only after TearDown.
    GC_PopOwners(m_owners);
    Sprite_Init();
  }

  // A struct result kept alive (as a collector owner) for the test.
  QkObjectBase* Kept(const Held& h) {
    // EXPECT does not stop the function, so the check is repeated as a return. A result that is
    // not an object is then neither pushed nor counted, and the count stays right for TearDown.
    EXPECT_EQ(RValue_Kind(&h.v), uint32_t(VALUE_OBJECT));
    if (RValue_Kind(&h.v) != VALUE_OBJECT) return nullptr;
    // Tests go on using the raw pointer after the Held may be gone, as with a temporary passed
    // straight to Kept; the owner entry keeps the object from being collected until TearDown.
    GC_PushOwner(h.v.obj);
    ++m_owners;
    return h.v.obj;
  }

  // The table points straight at these members, so tests can check what a builtin did by reading
  // the fields here.
  CSprite m_sprites[2];
  // Number of owners pushed by Kept and still to be popped.
  int m_owners = 0;
};

// Reads through the script-side member access, not the C++ fields. Arrays come back as a comma
// list and reals cut to whole numbers; any other kind gives a text that matches no expected value,
// so "enabled" has to read as a real 0 or 1, not as a bool.
std::string Read(const Held& object, const char* name) {
  Held v = GetMember(object.v, name);
  if (RValue_Kind(&v.v) == VALUE_ARRAY) return Items(v);
  if (RValue_Kind(&v.v) != VALUE_REAL) return "<not a real>";
  return std::to_string(int(v.v.real));
}

TEST_F(NineSliceStruct, ANewStructHasItsClassAndDefaults) {
  Held made = Call("sprite_nineslice_create");
  QkObjectBase* o = Kept(made);
  // Asserted rather than expected, because the lines below dereference the pointer.
  ASSERT_TRUE(NineSlice_Is(o));
  EXPECT_STREQ(o->m_className, "NineSlice");
  ASSERT_NE(o->m_prototype, nullptr);
  EXPECT_STREQ(o->m_prototype->m_className, "NineSlicePrototype");
  for (const char* name : {"left", "top", "right", "bottom", "enabled"}) EXPECT_EQ(Read(made, name), "0") << name;
  EXPECT_EQ(Read(made, "tilemode"), "0,0,0,0,0");
  // One prototype serves every struct.
  Held other = Call("sprite_nineslice_create");
  // Comparing addresses shows that the prototype is shared and not built again for each struct.
  EXPECT_EQ(Kept(other)->m_prototype, o->m_prototype);
  EXPECT_EQ(Kept(Call("sprite_nineslice_create"))->m_objectKind, kObjectKindNineSlice);
}

TEST_F(NineSliceStruct, WritesConvertAndRefuseWhatTheyCannotStore) {
  Held made = Call("sprite_nineslice_create");
  Kept(made);
  // The cases below keep c_str() pointers into this string, so it has to outlive them.
  const std::string notArray = "trying to index a property which is not an array";
  struct Case {
    const char* name;
    RValue value;
    // INT_MIN means that no index was given. -1 could not serve for that, since it is itself
    // tested as an index out of range.
    int32_t index;
    const char* error;  // "" none
    const char* reads;  // the property's whole value afterwards
  };
  // The cases run in order on one struct, so each expected value builds on the earlier writes:
  // after the refused indexed write "left" still reads 7. Reals are cut toward zero (7.9 gives 7,
  // -3.5 gives -3), while "enabled" turns on at 0.6 but not at 0.4. In the last case the sixth
  // element, 9, is dropped.
  const Case cases[] = {
      {"left", Real(7.9), INT_MIN, "", "7"},
      {"top", Real(-3.5), INT_MIN, "", "-3"},
      {"right", Str("12"), INT_MIN, "", "12"},
      {"bottom", I64(4), INT_MIN, "", "4"},
      {"enabled", Real(0.6), INT_MIN, "", "1"},
      {"enabled", Real(0.4), INT_MIN, "", "0"},
      {"left", Real(1), 0, notArray.c_str(), "7"},
      {"enabled", Real(1), 2, notArray.c_str(), "0"},
      {"tilemode", Real(3), 1, "", "0,3,0,0,0"},
      {"tilemode", Real(7), 2, "", "0,3,7,0,0"},  // one element is stored unchecked
      {"tilemode", Real(1), 5, "trying to access index 5 from an array with 5 elements", "0,3,7,0,0"},
      {"tilemode", Real(1), -1, "trying to access index -1 from an array with 5 elements", "0,3,7,0,0"},
      {"tilemode", Arr({Real(1), Real(1), Real(1)}), INT_MIN,
       "Array passed to tilemode property is too small - should have 5 elements", "0,3,7,0,0"},
      {"tilemode", Arr({}), INT_MIN, "Array passed to tilemode property is too small - should have 5 elements",
       "0,3,7,0,0"},
      {"tilemode", Real(2), INT_MIN, "", "0,3,7,0,0"},  // not an array: ignored
      {"tilemode", Arr({Real(4), Real(3), Real(2), Real(1), Real(0), Real(9)}), INT_MIN, "", "4,3,2,1,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " index " + std::to_string(c.index));
    EXPECT_EQ(SetMember(made.v, c.name, c.value, c.index), c.error);
    // Read back after refused writes as well, to show that an error leaves the old value in place.
    EXPECT_EQ(Read(made, c.name), c.reads);
  }
  // Reads take an index only where the property is an array.
  EXPECT_EQ(RValue_ToReal(GetMember(made.v, "tilemode", 1).get()), 3);
  EXPECT_EQ(script_test::ErrorOf([&] { GetMember(made.v, "tilemode", 5); }),
            "trying to access index 5 from an array with 5 elements");
  // Even index 0 is refused on a plain number; it is not treated as an array of one.
  EXPECT_EQ(script_test::ErrorOf([&] { GetMember(made.v, "top", 0); }), notArray);
}

TEST_F(NineSliceStruct, UnknownModesInAWholeArrayBecomeStretchWithAMessage) {
  Held made = Call("sprite_nineslice_create");
  Kept(made);
  CaptureConsole console;
  // Unlike a write to one element, a whole array has each mode checked: 7 and -1 are stored as 0,
  // with one message each in element order and no error raised.
  EXPECT_EQ(SetMember(made.v, "tilemode", Arr({Real(0), Real(1), Real(7), Real(2), Real(-1)})), "");
  EXPECT_EQ(Read(made, "tilemode"), "0,1,0,2,0");
  EXPECT_EQ(console.text,
            "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n"
            "Invalid mode (-1) passed to tilemode property in nineslice, defaulting to stretch mode\n");
  // The array read is a copy: writing into it changes no setting.
  Held modes = GetMember(made.v, "tilemode");
  ASSERT_EQ(RValue_Kind(&modes.v), uint32_t(VALUE_ARRAY));
  // Changes the array's storage directly, so a result that shared memory with the settings would
  // show up in the next read.
  RValue_SetReal(&modes.v.arr->items[0], 4);
  EXPECT_EQ(Read(made, "tilemode"), "0,1,0,2,0");
}

TEST_F(NineSliceStruct, WritesReachTheSpritesSettingsAndTheirKeptGeometryFlag) {
  Held got = Call("sprite_get_nineslice", {Real(0)});
  QkObjectBase* o = Kept(got);
  // The builtin hands out the very object the sprite holds, which is why writes through it reach
  // the sprite.
  ASSERT_EQ(o, m_sprites[0].nineSlice);
  CNineSliceData& n = *m_sprites[0].nineSlice;
  EXPECT_EQ(SetMember(got.v, "left", Real(5)), "");
  EXPECT_EQ(SetMember(got.v, "tilemode", Real(1), 4), "");
  EXPECT_EQ(SetMember(got.v, "enabled", Bool(true)), "");
  EXPECT_EQ(n.left, 5);
  // Index 4 of the property is the centre piece and mode 1 is repeat. This also makes the layout a
  // tiled one, which the draws below depend on.
  EXPECT_EQ(n.tilemode[NINESLICE_CENTRE], NINESLICE_REPEAT);
  EXPECT_TRUE(m_sprites[0].NineSliceActive());
  // Every write but "enabled" asks for the kept layout to be rebuilt. A draw
  // of a tiled layout rebuilds it (a frame without a page entry: no vertices).
  m_sprites[0].frameCount = 1;
  // Runs before each case, because the write before it may have left the flag set and would hide
  // whether the next one sets it.
  auto settle = [&] {
    // Draw is called on the settings directly, so it still rebuilds after the first case has
    // switched "enabled" off.
    n.Draw(0xFFFFFF, 0, &m_sprites[0], true, 0, 0, 40, 40, 0, 1);
    ASSERT_FALSE(n.GeometryDirty());
  };
  struct Case {
    const char* name;
    RValue value;
    int32_t index;
    bool dirties;
  };
  const Case cases[] = {{"enabled", Real(0), INT_MIN, false},
                        {"left", Real(2), INT_MIN, true},
                        {"top", Real(2), INT_MIN, true},
                        {"right", Real(2), INT_MIN, true},
                        {"bottom", Real(2), INT_MIN, true},
                        {"tilemode", Real(2), 3, true},
                        {"tilemode", Arr({Real(0), Real(0), Real(0), Real(0), Real(1)}), INT_MIN, true}};
  for (const Case& c : cases) {
    settle();
    EXPECT_EQ(SetMember(got.v, c.name, c.value, c.index), "");
    EXPECT_EQ(n.GeometryDirty(), c.dirties) << c.name;
  }
}

TEST_F(NineSliceStruct, GetMakesTheStructOnceAndInfoGivesTheSameObject) {
  // Nothing is attached beforehand, so the struct found below was made by the call itself.
  EXPECT_EQ(m_sprites[0].nineSlice, nullptr);
  Held first = Call("sprite_get_nineslice", {Real(0)});
  QkObjectBase* o = Kept(first);
  ASSERT_TRUE(NineSlice_Is(o));
  EXPECT_EQ(m_sprites[0].nineSlice, o);
  EXPECT_FALSE(m_sprites[0].NineSliceActive()) << "made switched off";
  // A second call must return the same object; a new one would cut scripts off from the struct
  // they already hold.
  EXPECT_EQ(Call("sprite_get_nineslice", {Real(0)}).v.obj, o);
  Held info = Call("sprite_get_info", {Real(0)});
  const RValue* member = info->obj->FindMember("nineslice");
  ASSERT_NE(member, nullptr);
  ASSERT_EQ(RValue_Kind(member), uint32_t(VALUE_OBJECT));
  // The info struct refers to the same object, so a write through it would reach the sprite too.
  EXPECT_EQ(member->obj, o);
}

TEST_F(NineSliceStruct, SetAttachesSharesAndDetaches) {
  Held made = Call("sprite_nineslice_create");
  QkObjectBase* o = Kept(made);
  // A successful call answers -1 as well, so success has to be read from the sprites' pointers.
  // Copy gives the call its own value and leaves made usable afterwards.
  EXPECT_EQ(RValue_ToReal(Call("sprite_set_nineslice", {Real(0), made.Copy()}).get()), -1);
  EXPECT_EQ(RValue_ToReal(Call("sprite_set_nineslice", {Real(1), made.Copy()}).get()), -1);
  EXPECT_EQ(m_sprites[0].nineSlice, o);
  EXPECT_EQ(m_sprites[1].nineSlice, o);
  // One write reaches both sprites.
  EXPECT_EQ(SetMember(made.v, "enabled", Real(1)), "");
  EXPECT_TRUE(m_sprites[0].NineSliceActive());
  EXPECT_TRUE(m_sprites[1].NineSliceActive());

  Call("sprite_set_nineslice", {Real(0), Real(-1)});
  // -1 detaches from this sprite alone: the collector proxy goes with the struct, while sprite 1
  // keeps the shared one.
  EXPECT_EQ(m_sprites[0].nineSlice, nullptr);
  EXPECT_EQ(m_sprites[0].gcProxy, nullptr);
  EXPECT_EQ(m_sprites[1].nineSlice, o);
  CaptureConsole console;
  // Another number or a struct of another kind is refused and changes nothing.
  Call("sprite_set_nineslice", {Real(1), Real(0)});
  // 0 does not detach; the number accepted for that is -1.
  EXPECT_EQ(m_sprites[1].nineSlice, o);
  Call("sprite_set_nineslice", {Real(1), Obj(Struct_New())});
  // A deleted sprite is an invalid reference; where errors are swallowed the
  // builtins go on to report it and answer -1.
  EXPECT_EQ(ErrorOf("sprite_set_nineslice", {Real(2), made.Copy()}),
            "sprite_set_nineslice argument 1 invalid reference to (sprite) - requested 2 max is 4");
  {
    // Inside this scope the invalid reference no longer ends the call, so both builtins reach
    // their own console report.
    CodeErrorSwallowScope swallow;
    Call("sprite_set_nineslice", {Real(2), made.Copy()});
    EXPECT_EQ(Call("sprite_get_nineslice", {Real(2)}).v.real, -1);
  }
  // Two lines come from the refused arguments and two from the calls in the swallow scope. The
  // ErrorOf call adds none, because the raised error ends the builtin before it reports.
  EXPECT_EQ(console.text,
            "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n"
            "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n"
            "Sprite id 2 not found\n"
            "Sprite id 2 not found\n");
  EXPECT_EQ(m_sprites[1].nineSlice, o);
}

TEST_F(NineSliceStruct, ArgumentCountsAreChecked) {
  EXPECT_EQ(ErrorOf("sprite_get_nineslice", {}),
            "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
  EXPECT_EQ(ErrorOf("sprite_get_nineslice", {Real(0), Real(0)}),
            "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
  EXPECT_EQ(ErrorOf("sprite_set_nineslice", {Real(0)}),
            "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
  // A valid get would have made a struct for sprite 0, so a null pointer shows that the count is
  // checked before anything is created.
  EXPECT_EQ(m_sprites[0].nineSlice, nullptr);
}

}  // namespace
