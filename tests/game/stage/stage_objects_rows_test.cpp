// The rows of the stage objects that are written (the second group of maps,
// NotPerfect's, RavineMist's ring eater, TortureCave's acid, the pits and
// Marijuna's): none runs the not-built stub, and each object has all of its
// events.
#include <gtest/gtest.h>

#include <string>

#include "game/link/game_script_table.h"
#include "runtime/script/code_link.h"
#include "runtime/script/script_table.h"

namespace {

// Checks two things for each prefix: no matching row is a stub, and the number of matching rows is
// exact. The count matters because a prefix that matches nothing would otherwise pass without a
// single check. When an object gains or loses an event, its number here must change too.
TEST(StageObjectRows, TheWrittenStageObjectsRunNoStub) {
  // Every event of these objects, and how many there are.
  const struct {
    // The closing underscore keeps similar names apart: "obj_hd_door_" does not match the rows of
    // "obj_hd_door2_". It cannot do so for obj_abyss, whose prefix would also take in the
    // obj_abyss_target rows, so its three events are listed one by one.
    const char* prefix;
    int rows;
  } objects[] = {{"kwl_Object_obj_ghz_controller_", 3}, {"kwl_Object_obj_ghz_rain_", 2},
                 {"kwl_Object_obj_ghz_water_", 3},      {"kwl_Object_obj_ghz_wave_", 2},
                 {"kwl_Object_obj_hd_door_", 5},        {"kwl_Object_obj_hd_door2_", 4},
                 {"kwl_Object_obj_hd_crystal_", 4},     {"kwl_Object_obj_hd_spring_", 3},
                 {"kwl_Object_obj_kaf_speedboobster_", 3}, {"kwl_Object_obj_majong_controller_", 3},
                 {"kwl_Object_obj_majong_trigger_", 1},     {"kwl_Object_obj_majong_sound_", 3},
                 {"kwl_Object_obj_limpcity_eyechain_", 3},  {"kwl_Object_obj_limpcity_eyechain2_", 2},
                 {"kwl_Object_obj_limpcity_echain1_", 2},   {"kwl_Object_obj_limpcity_eyeA_", 4},
                 {"kwl_Object_obj_limpcity_eyeB_", 4},
                 {"kwl_Object_obj_np_background_", 3}, {"kwl_Object_obj_np_controller_", 2},
                 {"kwl_Object_obj_np_teleporn_", 2},   {"kwl_Object_obj_np_white_", 4},
                 {"kwl_Object_obj_npring_", 2},
                 {"kwl_Object_obj_rmzvorpo_", 4},      {"kwl_Object_obj_abadon_cloud_", 3},
                 {"kwl_Object_obj_am_controller_", 4}, {"kwl_Object_obj_abandon_mine_", 2},
                 {"kwl_Object_obj_abandon_face_", 1},  {"kwl_Object_obj_abyss_PreCreate", 1},
                 {"kwl_Object_obj_abyss_Create", 1},   {"kwl_Object_obj_abyss_Step", 1},
                 {"kwl_Object_obj_abyss_target_", 1},
                 {"kwl_Object_obj_marijuna_crystal_", 4},      {"kwl_Object_obj_marijuna_crystalcontroller_", 6},
                 {"kwl_Object_obj_marijuna_judger_", 3},       {"kwl_Object_obj_marijuna_judgerpor_", 3},
                 {"kwl_Object_obj_marijuna_lavaplatform_", 4}, {"kwl_Object_obj_marijuna_platform_", 3}};
  for (const auto& o : objects) {
    int rows = 0;
    // The whole table is scanned for each prefix, so the rows of an object need not stand together
    // or in any order.
    for (int32_t i = 0; i < g_GameScriptCount; ++i) {
      const ScriptTableRow& row = g_GameScriptTable[i];
      // rfind with position 0 can match only at the start of the name, so a prefix found further
      // in does not count.
      if (std::string(row.name).rfind(o.prefix, 0) != 0) continue;
      ++rows;
      EXPECT_FALSE(ScriptRow_IsStub(&row)) << row.name;
    }
    EXPECT_EQ(rows, o.rows) << o.prefix;
  }
}

}  // namespace
