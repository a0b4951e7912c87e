// A survivor's Create event: its start state, its ability reference, and the
// instances that belong to it (revival puppet, sensors, tails's tail).
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/survivors/survivor.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/script/script_table.h"
#include "runtime/value/arguments.h"
#include "runtime/value/instance.h"

namespace {

using namespace gametest;
using kwl::Value;

// Creates each survivor, which runs its Create event, and inspects what exists right afterwards
// without running a step. One test compares variables with a table, one searches the running
// room's instance list for the companions, and one follows specialFunc to the script it refers to.
// All three loop over the same list of survivors, and the second clears the room between them
// because leftover companions would spoil its search.
struct Survivor {
  const char* name;
  int32_t object;
  const char* special;
};
// The order must match the columns of the value and flag tables below, because one index picks
// both: index 2 is egg here and the 9 in the maxHSpeed row.
const Survivor kSurvivors[] = {
    {"amy", 17, "kwl_Script_scr_amy_special"},     {"cream", 47, "kwl_Script_scr_cream_special"},
    {"egg", 72, "kwl_Script_scr_egg_special"},     {"knux", 121, "kwl_Script_scr_knux_special"},
    {"sally", 253, "kwl_Script_scr_sally_special"}, {"tails", 272, "kwl_Script_scr_tails_special"},
};

int CountInstances() {
  int n = 0;
  // Deactivated instances stay on the room's list but are not counted.
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) n += i->i_flags & INSTANCE_FLAG_DEACTIVATED ? 0 : 1;
  return n;
}

CInstance* MakeInstance(int32_t object, double x = 300, double y = 200) {
  return Instance_CreateDepth(object, 0, nullptr, nullptr, float(x), float(y));
}

// A variable of the instance, or nothing when it was never set.
const RValue* Slot(CInstance* instance, const char* name) {
  // Asking for the id may register a new name, but it adds nothing to the instance, so a variable
  // that was never set still comes back as null.
  return instance->FindSlot(Variable_GetOrAddId(name));
}

// Checks absence as strictly as values: a variable that belongs to another character must not
// exist, not even as 0.
TEST_F(SceneTest, EverySurvivorStartsWithItsTableOfValues) {
  struct Expect {
    const char* variable;
    double amy, cream, egg, knux, sally, tails;  // nan: the character has no such variable
  };
  const double no = std::nan("");
  const Expect expects[] = {
      {"acc", 0.046875, 0.046875, 0.045835, 0.046835, 0.046875, 0.046875},
      {"maxHSpeed", 11, 11, 9, 11, 11, 11},
      {"jumpForce", 7, 7, 6.2, 6.5, 6.5, 7},
      {"maxYSpeed", 12, 12, 12, 12, 12, 12},
      {"yAccel", 0.21875, 0.21875, 0.21875, 0.21875, 0.21875, 0.21875},
      {"hp", 100, 100, 100, 100, 100, 100},
      {"deadColor", 16777215, 16777215, 16777215, 16777215, 16777215, 16777215},
      {"edgeDir", 1, 1, 1, 1, 1, 1},
      {"chunkX", -1000, -1000, -1000, -1000, -1000, -1000},
      {"chunkY", -1000, -1000, -1000, -1000, -1000, -1000},
      {"deadTimer", 0, 0, 0, 0, 0, 0},
      {"flyTimer", no, 0, no, no, no, -420},
      {"slideSpeed", no, no, no, no, 5, no},
      {"attackTimer", 0, no, no, 0, 0, 0},
      {"hjumpTimer", 0, no, no, no, no, no},
      {"ringsSpawn", no, 0, no, no, no, no},
      {"djumpRecharge", no, no, 0, no, no, no},
      {"glide_xspd", no, no, no, 0, no, no},
      {"shieldTimer", no, no, no, no, 0, no},
      {"recoil", no, no, no, no, no, 0},
  };
  // Flags: the bool kind, true or false.
  struct Flag {
    const char* variable;
    int amy, cream, egg, knux, sally, tails;  // 1 true, 0 false, -1 absent
  };
  const Flag flags[] = {
      {"canSpin", 0, 1, 0, 1, 0, 1},       {"canLookUp", 1, 1, 1, 1, 1, 1}, {"canLookDown", 1, 1, 1, 1, 1, 1},
      {"isFlying", 0, 0, 0, 0, 0, 0},      {"emotion", 0, 0, 0, 0, 0, 0},   {"isDead", 0, 0, 0, 0, 0, 0},
      {"isSlow", 0, 0, 0, 0, 0, 0},        {"canMove", -1, -1, -1, -1, -1, 1}, {"isHJ", 0, -1, -1, -1, -1, -1},
      {"isGliding", -1, -1, 0, 0, 0, -1}, {"isStuck", -1, -1, -1, 0, -1, -1}, {"isSliding", -1, -1, -1, -1, 0, -1},
      {"isColliding", -1, 0, 0, -1, -1, -1},
  };
  for (int c = 0; c < 6; ++c) {
    SCOPED_TRACE(kSurvivors[c].name);
    CInstance* s = MakeInstance(kSurvivors[c].object);
    for (const Expect& e : expects) {
      SCOPED_TRACE(e.variable);
      const double want = (&e.amy)[c];
      const RValue* v = Slot(s, e.variable);
      if (std::isnan(want)) {
        EXPECT_EQ(v, nullptr);
        continue;
      }
      ASSERT_NE(v, nullptr);
      // The kind is checked as well as the value, so a flag or a string in this slot fails.
      EXPECT_EQ(RValue_Kind(v), VALUE_REAL);
      EXPECT_EQ(v->real, want);
    }
    for (const Flag& f : flags) {
      SCOPED_TRACE(f.variable);
      const int want = (&f.amy)[c];
      const RValue* v = Slot(s, f.variable);
      if (want < 0) {
        EXPECT_EQ(v, nullptr);
        continue;
      }
      ASSERT_NE(v, nullptr);
      // Checked before the conversion, because a plain number 1 would also convert to true.
      EXPECT_EQ(RValue_Kind(v), VALUE_BOOL);
      EXPECT_EQ(RValue_ToBool(v), want == 1);
    }
    Instance_Destroy(s);
  }
}

// Besides itself, a survivor adds nine instances, and tails adds a tenth, its tail of object 271.
TEST_F(SceneTest, ASurvivorMakesItsPuppetAndSensorsAndTailsItsTail) {
  for (const Survivor& survivor : kSurvivors) {
    SCOPED_TRACE(survivor.name);
    // Made before the survivor, so that a reviveObj that merely pointed at the first puppet in the
    // room would be caught.
    CInstance* earlierPuppet = MakeInstance(game::object::obj_revival_puppet);
    const int before = CountInstances();
    CInstance* s = MakeInstance(survivor.object, 123, 321);
    const bool tails = survivor.object == 272;
    EXPECT_EQ(CountInstances() - before, 1 + (tails ? 10 : 9));
    // One of each sensor and (tails) one tail, at the survivor's place.
    for (int32_t object : {224, 225, 226, 227, 228, 229, 230, 231, 246, 271}) {
      int found = 0;
      for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
        // The earlier puppet shares its object with one being counted and stands at 300, 200, so
        // it would upset both the count and the position checks.
        if (i->i_objindex != object || i == earlierPuppet) continue;
        ++found;
        EXPECT_EQ(i->i_x, 123);
        EXPECT_EQ(i->i_y, 321);
      }
      EXPECT_EQ(found, object == 271 && !tails ? 0 : 1) << "object " << object;
    }
    // reviveObj is this survivor's own puppet.
    const game::Survivor view(s);
    // The field holds a reference, and its integer part is the id that resolves to the instance.
    CInstance* puppet = Instance_Resolve(view.reviveObj.value().integer());
    ASSERT_NE(puppet, nullptr);
    EXPECT_NE(puppet, earlierPuppet);
    EXPECT_EQ(puppet->i_objindex, game::object::obj_revival_puppet);
    // Clear the room for the next character.
    std::vector<CInstance*> all;
    // Gathers the instances first and destroys them afterwards, so the walk along the list is
    // finished before the list can change. Persistent instances and those of object 123 are left
    // in the room.
    for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
      if ((i->i_flags & INSTANCE_FLAG_PERSISTENT) == 0 && i->i_objindex != 123) all.push_back(i);
    }
    for (CInstance* i : all) Instance_Destroy(i);
    // Takes the destroyed instances off the list, so the search for the next survivor doesn't find
    // these sensors as well.
    g_RunRoom->RemoveDestroyedInstances(true);
  }
}

CInstance* s_specialSelf = nullptr;
// Keeps self only when the call came without arguments. Any argument leaves null, which fails the
// comparison in the test.
RValue* RecordSpecialSelf(CInstance* self, CInstance*, RValue* result, int argc, RValue**) {
  s_specialSelf = argc == 0 ? self : nullptr;
  return result;
}

// Checks the reference in two ways: by its contents, and by calling it and seeing who self was.
TEST_F(SceneTest, ASurvivorsAbilityIsItsOwnSpecialScriptCalledOnIt) {
  for (const Survivor& survivor : kSurvivors) {
    SCOPED_TRACE(survivor.name);
    ScriptDouble special(survivor.special, &RecordSpecialSelf);
    // Reset for each survivor, so a call that never reaches the double can't pass on the previous
    // pointer.
    s_specialSelf = nullptr;
    CInstance* s = MakeInstance(survivor.object);
    const game::Survivor view(s);
    // A script reference (tag "script", the script's id), not a method value.
    const Value held = view.specialFunc.value();
    ASSERT_EQ(RValue_Kind(&held), uint32_t(VALUE_REF));
    // The reference packs two numbers into 64 bits, the tag in the upper 32 and the script's id in
    // the lower 32, so the shift leaves the tag and the plain cast on the next line leaves the id.
    EXPECT_EQ(int32_t(uint64_t(held.i64) >> 32), kRefTagScript);
    EXPECT_EQ(int32_t(held.i64), Script_FindId(survivor.special));
    kwl::Frame frame("test", s, s);
    // The reference itself names no instance, so the survivor is passed in to become self.
    kwl::CallMethodOn(s, held);
    EXPECT_EQ(s_specialSelf, s);
  }
}

}  // namespace
