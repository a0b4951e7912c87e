// The game's globals after start-up: every game state global and key variable
// with its kind and default, and the map registry's rows and descriptions.
#include <cstring>
#include <set>
#include <string>

#include "game/globals/globals.h"
#include "game_session.h"
#include "game/link/game_script_table.h"
#include "runtime/script/code_link.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/method_value.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/struct.h"

namespace {

using gametest::GameTest;
using game::global;

// Compares what start-up left behind with literal tables, reading it through the global view, the
// raw array and object pointers, and the script table. No test here assigns a global. An ASSERT on
// kind or length comes before most reads through a value's pointer, so a wrong kind ends the test
// instead of following a meaningless one. Text gives the string checks the same protection: a
// value that is no string, or has no characters, becomes a marker that matches no expected text.
std::string Text(const kwl::Value& v) {
  return RValue_Kind(&v) == VALUE_STRING && v.str != nullptr && v.str->text != nullptr ? v.str->text : "<not text>";
}

TEST_F(GameTest, GlobalsHaveTheirKindsAndDefaults) {
  struct Case {
    const char* name;
    kwl::Value value;
    uint32_t kind;
    double number;  // for reals and booleans
  };
  const Case cases[] = {
      // The start room's logo and settings objects have run by now: they set
      // init and configInit.
      {"init", global.init.value(), VALUE_BOOL, 1},
      {"score", global.score.value(), VALUE_REAL, 0},
      {"playerControls", global.playerControls.value(), VALUE_BOOL, 1},
      {"cameraMode", global.cameraMode.value(), VALUE_REAL, 0},
      {"lives", global.lives.value(), VALUE_REAL, 3},
      {"showHud", global.showHud.value(), VALUE_BOOL, 1},
      {"paused", global.paused.value(), VALUE_BOOL, 0},
      {"errorCode", global.errorCode.value(), VALUE_REAL, -1},
      {"muteChat", global.muteChat.value(), VALUE_BOOL, 0},
      {"ringId", global.ringId.value(), VALUE_REAL, 0},
      {"ringFrame", global.ringFrame.value(), VALUE_REAL, 0},
      {"character", global.character.value(), VALUE_REAL, -1},
      {"exeCharacter", global.exeCharacter.value(), VALUE_REAL, -1},
      {"configInit", global.configInit.value(), VALUE_BOOL, 1},
      {"KeyLeft", global.KeyLeft.value(), VALUE_REAL, 37},
      {"KeyRight", global.KeyRight.value(), VALUE_REAL, 39},
      {"KeyUp", global.KeyUp.value(), VALUE_REAL, 38},
      {"KeyDown", global.KeyDown.value(), VALUE_REAL, 40},
      {"KeyA", global.KeyA.value(), VALUE_REAL, 90},
      {"KeyB", global.KeyB.value(), VALUE_REAL, 88},
      {"KeyC", global.KeyC.value(), VALUE_REAL, 67},
      {"KeyEm1", global.KeyEm1.value(), VALUE_REAL, 65},
      {"KeyEm2", global.KeyEm2.value(), VALUE_REAL, 83},
      {"KeyEm3", global.KeyEm3.value(), VALUE_REAL, 68},
      {"KeyHide", global.KeyHide.value(), VALUE_REAL, 162},
      {"KeyPList", global.KeyPList.value(), VALUE_REAL, 9},
      {"KeyIdle", global.KeyIdle.value(), VALUE_REAL, 87},
  };
  for (const Case& c : cases) {
    // The kind needs its own check because true and the real 1 carry the same number: an init that
    // became a real would still pass the next line.
    EXPECT_EQ(c.value.kindOf(), c.kind) << c.name;
    // Reals and booleans both keep their number in the real member, so one comparison serves the
    // whole table. The reference and the strings are checked apart, below.
    EXPECT_EQ(c.value.real, c.number) << c.name;
  }
  const kwl::Value player = global.player.value();
  EXPECT_EQ(player.kindOf(), uint32_t(VALUE_REF));
  // A reference packs its type tag into the high 32 bits and the index into the low 32, here
  // 0x010000000000004E. The tag is widened before the shift, since shifting a 32-bit int by 32 is
  // undefined.
  EXPECT_EQ(player.i64, (int64_t(0x01000000) << 32) | 78);  // object obj_exe
  // The settings object replaces the global script's "player" with the
  // settings' nickname: with no settings file, the default "\player /<n>".
  EXPECT_EQ(Text(global.nickname.value()).rfind("\\player /", 0), 0u) << Text(global.nickname.value());
  EXPECT_EQ(Text(global.palleteName.value()), "defualt");
}

TEST_F(GameTest, PaletteArraysStartEmptyAndDistinct) {
  kwl::Value from = global.palleteFrom.value(), to = global.palleteTo.value();
  ASSERT_EQ(from.kindOf(), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(to.kindOf(), uint32_t(VALUE_ARRAY));
  EXPECT_EQ(from.arr->length, 0);
  EXPECT_EQ(to.arr->length, 0);
  // Compares the array pointers, not the contents: two empty arrays look alike, but a shared one
  // would make an entry added to one palette appear in the other.
  EXPECT_NE(from.arr, to.arr);
}

TEST_F(GameTest, MapRegistryAnswersEveryMap) {
  struct Row {
    const char* group;
    // Bare indices; ref below adds the tag that tells a room from a sprite or a sound.
    int room, backdrop, music, chaseMusic;
  };
  // The order matters: row n is compared with item n of global.levels, and n also selects the
  // constructor's number.
  const Row rows[21] = {
      {"HideAndSeek2", 9, 38, 18, 17},   {"RavineMist", 21, 64, 42, 41},       {"DotDotDot", 5, 19, 10, 9},
      {"DesertTown", 4, 22, 8, 7},       {"YouCantRun", 29, 77, 53, 52},       {"LimpCity", 11, 46, 24, 23},
      {"NotPerfect", 19, 60, 38, 37},    {"KindaFair", 10, 40, 22, 21},        {"Act9", 0, 2, 1, 0},
      {"NastyParadise", 18, 57, 36, 35}, {"PricelessFreedom", 20, 63, 40, 39}, {"VolcanoValley", 25, 68, 48, 47},
      {"Hill", 7, 28, 20, 19},           {"MajinForest", 14, 49, 29, 28},      {"HideAndSeek", 1, 10, 3, 2},
      {"TortureCave", 24, 15, 46, 45},   {"DarkTower", 3, 18, 6, 5},           {"HauntDream", 8, 18, 16, 15},
      {"WoodDream", 27, 73, 51, 50},     {"Marijuna", 15, 73, 31, 30},         {"Fart", 6, 67, 14, 13},
  };
  const kwl::Value levels = global.levels.value();
  ASSERT_EQ(levels.kindOf(), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(levels.arr->length, 21);
  // Builds the 64 bits of a reference, so ref(0x01000003, 9) is 0x0100000300000009. Both halves
  // pass through uint32_t, because a negative index would otherwise extend its sign over the tag.
  auto ref = [](int32_t tag, int32_t index) { return int64_t((uint64_t(uint32_t(tag)) << 32) | uint32_t(index)); };
  for (int map = 0; map < 21; ++map) {
    const RValue& row = levels.arr->items[map];
    ASSERT_EQ(RValue_Kind(&row), uint32_t(VALUE_OBJECT)) << map;
    // A view local to the test that reads the row's variables by name. It is built on row.obj,
    // which is why the kind is asserted first.
    struct RowView : kwl::View {
      using View::View;
      Field<"group"> group{*this};
      Field<"rid"> rid{*this};
      Field<"bg"> bg{*this};
      Field<"music"> music{*this};
      Field<"chaseMusic"> chaseMusic{*this};
    } view(kwl::Place::Object(row.obj));
    EXPECT_EQ(Text(view.group.value()), rows[map].group) << map;
    // The whole reference is compared, so the right index under the wrong tag fails too. The room
    // uses 0x01000003, the backdrop 0x01000001 and both music fields 0x01000002.
    EXPECT_EQ(view.rid.value().i64, ref(0x01000003, rows[map].room)) << map;
    EXPECT_EQ(view.bg.value().i64, ref(0x01000001, rows[map].backdrop)) << map;
    EXPECT_EQ(view.music.value().i64, ref(0x01000002, rows[map].music)) << map;
    EXPECT_EQ(view.chaseMusic.value().i64, ref(0x01000002, rows[map].chaseMusic)) << map;
    // Exactly the five fields, made by the row's own constructor through new.
    ASSERT_NE(row.obj->m_variables, nullptr);
    EXPECT_EQ(row.obj->m_variables->used, 5) << map;
    // The constructors are numbered from 5 in map order: map 0 belongs to ___struct___5 and map 20
    // to ___struct___25. Inserting a map in the middle shifts the number of each later one.
    const int32_t constructor = Script_FindIndex(("kwl_Script____struct___" + std::to_string(5 + map)).c_str());
    ASSERT_GE(constructor, 0) << map;
    // The script index becomes a function index by adding the base. Prototype and static struct
    // are compared as pointers, so a row with the same fields from another constructor fails.
    EXPECT_EQ(row.obj->m_prototype, Code_GetStaticStruct(kFunctionIndexScriptBase + constructor)) << map;
  }
  const kwl::Value descriptions = global.levelDescriptions.value();
  ASSERT_EQ(descriptions.kindOf(), uint32_t(VALUE_ARRAY));
  // One fewer than the registry's 21 rows, so index 20 is valid in levels but not here.
  ASSERT_EQ(descriptions.arr->length, 20);
  EXPECT_EQ(Text(kwl::Value::Of(descriptions.arr->items[0])),
            "long and spacious map with no less spacious boxes to hide behind, using       \nsprings echoes all over "
            "the cave, revealing your location to exe |+25 sec.");
  const std::string last = Text(kwl::Value::Of(descriptions.arr->items[19]));
  EXPECT_NE(last.find("\n|+25 sec"), std::string::npos);
  // This text must end in "sec" without the full stop that closes the first one. The substr needs
  // at least three characters, which even Text's marker has.
  EXPECT_EQ(last.substr(last.size() - 3), "sec");
}

TEST_F(GameTest, TheRowsOfTheGlobalsRegistryAndPhysicsRunRealCode) {
  std::set<std::string> written = {
      "kwl_GlobalScript_scr_globals",          "kwl_GlobalScript_scr_move_basic",
      "kwl_GlobalScript_scr_collision_basic",  "kwl_Script_scr_move_basic",
      "kwl_Script_scr_collision_basic",        "kwl_Script_scr_collision_check",
      "kwl_Script_scr_collision_check_top",    "kwl_Script_scr_collision_check_bottom",
      "kwl_Script_scr_collision_check_angle",
  };
  // Adds the 21 row constructors, 5 to 25, to the nine names above, for 30 in all.
  for (int k = 5; k <= 25; ++k) written.insert("kwl_Script____struct___" + std::to_string(k));
  int found = 0;
  for (int32_t i = 0; i < g_GameScriptCount; ++i) {
    const ScriptTableRow& row = g_GameScriptTable[i];
    if (written.count(row.name) == 0) continue;
    EXPECT_FALSE(ScriptRow_IsStub(&row)) << row.name;
    ++found;
  }
  // Without this count, a name absent from the table would pass unnoticed, since the loop only
  // looks at rows it finds. A name listed twice in the table fails here as well.
  EXPECT_EQ(found, int(written.size()));
  for (const std::string& name : written) {
    // The newline closes the name, so a message about scr_collision_check_top is not taken for one
    // about scr_collision_check.
    EXPECT_EQ(m_session.ConsoleText().find("code missing: " + name + "\n"), std::string::npos) << name;
  }
}

TEST_F(GameTest, TheScriptFilesBindTheirScriptsToTheirNames) {
  const char* const names[] = {"scr_move_basic", "scr_collision_basic", "scr_collision_check",
                               "scr_collision_check_top", "scr_collision_check_bottom", "scr_collision_check_angle"};
  for (const char* name : names) {
    RValue value;
    // The value starts as undefined so that the lookup receives an initialised one; it is freed on
    // each pass because the next name uses a new one.
    RValue_SetUndefined(&value);
    // Looks the name up at run time through its variable id, so the test sees what start-up bound
    // to the global and not the C++ function behind it.
    Variable_GetGlobal(Variable_FindId(name), kArrayIndexWhole, &value, false, false);
    EXPECT_TRUE(Method_IsMethod(&value)) << name;
    RValue_Free(&value);
  }
}

}  // namespace
