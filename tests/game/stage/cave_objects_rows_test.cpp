// The rows of RavineMist's ring eater, TortureCave's acid objects and the pits:
// none runs the not-built stub, and each object has all of its events.
#include <gtest/gtest.h>

#include <string>

#include "game/link/game_script_table.h"
#include "runtime/script/code_link.h"
#include "runtime/script/script_table.h"

namespace {

TEST(CaveObjectRows, TheRingEaterAcidAndPitObjectsRunNoStub) {
  const struct {
    const char* prefix;
    int rows;
  } objects[] = {{"kwl_Object_obj_rmzvorpo_", 4},      {"kwl_Object_obj_abadon_cloud_", 3},
                 {"kwl_Object_obj_am_controller_", 4}, {"kwl_Object_obj_abandon_mine_", 2},
                 {"kwl_Object_obj_abandon_face_", 1},  {"kwl_Object_obj_abyss_PreCreate", 1},
                 {"kwl_Object_obj_abyss_Create", 1},   {"kwl_Object_obj_abyss_Step", 1},
                 {"kwl_Object_obj_abyss_target_", 1}};
  for (const auto& o : objects) {
    int rows = 0;
    for (int32_t i = 0; i < g_GameScriptCount; ++i) {
      const ScriptTableRow& row = g_GameScriptTable[i];
      if (std::string(row.name).rfind(o.prefix, 0) != 0) continue;
      ++rows;
      EXPECT_FALSE(ScriptRow_IsStub(&row)) << row.name;
    }
    EXPECT_EQ(rows, o.rows) << o.prefix;
  }
}

}  // namespace
