// Which rows of the script table run the game's own code, and README's summary
// of them, which must say what runs now.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/code_report/code_summary.h"

namespace {

std::string ReadReadmeFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CodeRows, SummaryCountsByKindAndNamesWhatPartlyWrittenObjectsLack) {
  const std::vector<CodeRowState> rows = {
      {"kwl_GlobalScript_net_client", true},
      {"kwl_Script_scr_move", true},
      {"kwl_Script_scr_shop", false},
      {"kwl_Object_obj_puppet_Step_0", true},
      {"kwl_Object_obj_puppet_Draw_64", false},
      {"kwl_Object_obj_tails_projectile_Collision_obj_solid_parent", false},
      {"kwl_Object_obj_tails_projectile_Create_0", true},
      {"kwl_Object_obj_shop_Create_0", false},  // nothing written: not listed
      {"kwl_Object_obj_level_Create_0", true},  // everything written: not listed
      {"kwl_Object_unplaced_3", false},
      {"kwl_Room_room_menu_Create", true},
      {"kwl_RoomCC_room_menu_4_PreCreate", true},
      {"kwl_RoomCC_room_act9_0_Create", false},
  };
  EXPECT_EQ(CodeReport_Summary(rows),
            "7 of the 13 rows of the game's script table run the game's own code, the others the\n"
            "not-built stub; by kind: global scripts 1 of 1, scripts 1 of 2, object events 3 of 6\n"
            "(reserved rows 0 of 1), room creation code 1 of 1, instance code 1 of 2.\n"
            "Objects with some events written lack these: `obj_puppet` (Draw 64),\n"
            "`obj_tails_projectile` (Collision obj_solid_parent).\n");
  // Large counts are written with thousands marks; with no partly written
  // object there is no second paragraph.
  std::vector<CodeRowState> many(1200, {"kwl_Script_scr_x", true});
  const std::string summary = CodeReport_Summary(many);
  EXPECT_EQ(summary.rfind("1,200 of the 1,200 rows", 0), 0u) << summary;
  EXPECT_EQ(summary.find("Objects with"), std::string::npos);
}

TEST(CodeRows, EveryRowOfTheLinkTableIsListedOnce) {
  const std::vector<CodeRowState> rows = CodeReport_GameRows();
  ASSERT_EQ(rows.size(), 1762u);
  EXPECT_EQ(rows[0].name, "kwl_GlobalScript_net_client");
  int written = 0;
  for (const CodeRowState& r : rows) written += r.written;
  EXPECT_GT(written, 0);
  EXPECT_LT(written, 1762);
}

// README's account of what runs is the link table's own, so it cannot drift:
// after writing a row's code, run scripts/game-code-rows --update.
TEST(CodeRows, ReadmeSummaryIsCurrent) {
  const std::string readme = ReadReadmeFile(std::string(ORV_SOURCE_DIR) + "/README.md");
  const size_t begin = readme.find(kCodeReportBegin);
  const size_t end = readme.find(kCodeReportEnd);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const size_t body = begin + std::string(kCodeReportBegin).size() + 1;
  EXPECT_EQ(readme.substr(body, end - body), CodeReport_Summary(CodeReport_GameRows()))
      << "README.md's summary of the game's code rows is out of date: run scripts/game-code-rows --update";
}

}  // namespace
