// The game's data catalogue: the default data file built from game/data links
// completely (every code row, object event, room and instance code and extension
// function resolves), the indices the game code names hold the assets it names, the
// executable's link table matches the data file row for row, and building is
// deterministic. The asset header the build makes from it names every asset at its
// index, and the game's code takes its indices from that header alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/asset_index_scan.h"
#include "game/catalogue/achievement_sheet.h"
#include "game/catalogue/catalogue.h"
#include "game/catalogue/hud_badges.h"
#include "game/catalogue/message_pictures.h"
#include "game/catalogue/terrain.h"
#include "game/link/game_script_table.h"
#include "runtime/platform/gamedata/layout.h"
#include "support/read_file.h"
#include "tools/builder/builder.h"

namespace {

using namespace orvgame;

const std::string kData = std::string(ORV_SOURCE_DIR) + "/game/data";

const Catalogue& TheGameCatalogue() {
  static const Catalogue c = LoadCatalogue(kData);
  return c;
}

// The catalogue filled into a builder once a process (filling draws every
// image); the tests that look into it only read it.
orvbuild::GameFileBuilder& TheFilledBuilder() {
  static orvbuild::GameFileBuilder b;
  static const bool filled = (FillBuilder(TheGameCatalogue(), b), true);
  (void)filled;
  return b;
}

std::vector<uint8_t> BuildBytes() {
  orvbuild::GameFileBuilder b;
  FillBuilder(TheGameCatalogue(), b);
  return b.build();
}

// The default data file the build made with the catalogue command (test_game
// depends on it); building it again in every test process would dominate the suite.
std::vector<uint8_t> ReadBuiltFile() {
  return testsupport::ReadFileBytes(std::string(ORV_BUILD_DIR) + "/assets/game.unx");
}

const std::vector<uint8_t>& TheFile() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> built = ReadBuiltFile();
    return built.empty() ? BuildBytes() : built;
  }();
  return bytes;
}

// A minimal reader of the built file, independent of the runtime's loaders.
struct FileView {
  const std::vector<uint8_t>& bytes;
  std::map<uint32_t, orvbuild::ChunkInfo> chunks;

  explicit FileView(const std::vector<uint8_t>& b) : bytes(b) {
    for (const orvbuild::ChunkInfo& c : orvbuild::ListChunks(b)) chunks[c.tag] = c;
  }
  uint32_t U32(uint64_t at) const {
    EXPECT_LE(at + 4, bytes.size());
    uint32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, &bytes[at], 4);
    return v;
  }
  int32_t I32(uint64_t at) const { return int32_t(U32(at)); }
  std::string Text(uint32_t at) const {
    if (at == 0 || at >= bytes.size()) return "";
    return std::string(reinterpret_cast<const char*>(&bytes[at]));
  }
  uint32_t Data(uint32_t tag) const {
    auto found = chunks.find(tag);
    EXPECT_NE(found, chunks.end()) << orvbuild::TagName(tag);
    return found == chunks.end() ? 0 : found->second.offset + gamedata::CHUNK_HEADER_SIZE;
  }
  // {count, count offsets} at `at`.
  std::vector<uint32_t> List(uint32_t at) const {
    std::vector<uint32_t> out;
    uint32_t n = U32(at);
    for (uint32_t i = 0; i < n; ++i) out.push_back(U32(at + 4 + 4ull * i));
    return out;
  }
};

TEST(GameCatalogue, ScriptTableHasTheGamesRowCounts) {
  std::map<CodeKind, int> counts;
  for (const CodeRow& row : TheGameCatalogue().code.rows) counts[row.kind]++;
  EXPECT_EQ(TheGameCatalogue().code.rows.size(), 1762u);
  EXPECT_EQ(counts[CodeKind::Script], 201);
  EXPECT_EQ(counts[CodeKind::GlobalScript], 59);
  EXPECT_EQ(counts[CodeKind::ObjectEvent] + counts[CodeKind::UnplacedEvent], 765);
  EXPECT_EQ(counts[CodeKind::InstancePreCreate], 644);
  EXPECT_EQ(counts[CodeKind::InstanceCreate], 69);
  EXPECT_EQ(counts[CodeKind::RoomCreate], 24);
}

TEST(GameCatalogue, RowNamesParseIntoTheirParts) {
  struct Case {
    const char* name;
    CodeKind kind;
    const char* owner;
    int type, number, instance;
    const char* other;
  };
  const Case cases[] = {
      {"kwl_Object_obj_act9_wall_PreCreate_0", CodeKind::ObjectEvent, "obj_act9_wall", gamedata::EV_PRECREATE, 0, -1, ""},
      {"kwl_Object_obj_lobby_KeyPress_84", CodeKind::ObjectEvent, "obj_lobby", gamedata::EV_KEYPRESS, 84, -1, ""},
      {"kwl_Object_obj_tails_projectile_Collision_obj_solid_parent", CodeKind::ObjectEvent, "obj_tails_projectile",
       gamedata::EV_COLLISION, -1, -1, "obj_solid_parent"},
      {"kwl_RoomCC_room_you_are_failure_12_Create", CodeKind::InstanceCreate, "room_you_are_failure", -1, -1, 12, ""},
      {"kwl_RoomCC_room_menu_0_PreCreate", CodeKind::InstancePreCreate, "room_menu", -1, -1, 0, ""},
      {"kwl_Room_room_you_are_failure_Create", CodeKind::RoomCreate, "room_you_are_failure", -1, -1, -1, ""},
      {"kwl_Script____struct___5", CodeKind::Script, "", -1, -1, -1, ""},
      {"kwl_Object_unplaced_7", CodeKind::UnplacedEvent, "", -1, -1, -1, ""},
  };
  for (const Case& c : cases) {
    CodeRow row;
    std::string error;
    ASSERT_TRUE(ParseCodeRowName(c.name, row, error)) << c.name << ": " << error;
    EXPECT_EQ(row.kind, c.kind) << c.name;
    EXPECT_EQ(row.owner, c.owner) << c.name;
    EXPECT_EQ(row.event_type, c.type) << c.name;
    EXPECT_EQ(row.event_number, c.number) << c.name;
    EXPECT_EQ(row.instance, c.instance) << c.name;
    EXPECT_EQ(row.other, c.other) << c.name;
  }
  for (const char* bad : {"kwl_Object_obj_a_Fly_0", "kwl_RoomCC_room_a_Create", "kwl_Room_", "scr_x", "kwl_Script_a b",
                          "kwl_Object_obj_a_Step_x"}) {
    CodeRow row;
    std::string error;
    EXPECT_FALSE(ParseCodeRowName(bad, row, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  CodeRow ctor;
  std::string error;
  ASSERT_TRUE(ParseCodeRowName("kwl_Script____struct___28@___struct___27@kwl_Object_obj_config_Create_0", ctor, error));
  EXPECT_TRUE(ctor.constructor);
  EXPECT_EQ(CodeRowIdentifier(ctor.name), "kwl_Script____struct___28_40____struct___27_40_kwl_Object_obj_config_Create_0");
}

TEST(GameCatalogue, DamagedTablesAreRefusedWithTheirPlace) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"row\tname\tsource\n0\tkwl_Script_a\tx\n2\tkwl_Script_b\tx\n", "t.tsv:3: row 2 where row 1 is due"},
      {"row\tname\tsource\n0\tkwl_Script_a\tx\n1\tkwl_Script_a\tx\n", "t.tsv:3: \"kwl_Script_a\" is named twice"},
      {"row\tname\tsource\n0\tkwl_Script_a\n", "t.tsv:2: 2 fields where the header names 3"},
      {"row\tname\tsource\nzero\tkwl_Script_a\tx\n", "t.tsv:2: column row: \"zero\" is not a whole number"},
      {"row\tname\tsource\n0\tobj_a\tx\n", "t.tsv:2: \"obj_a\" follows none of the row forms"},
  };
  for (const Case& c : cases) {
    try {
      LoadCodeTable(ParseTsv(c.text, "t.tsv"));
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const CatalogueError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(GameCatalogue, DamagedParticleRowsAreRefused) {
  const std::string header = "index\tname\tmode\tnumber\tshape\tcolour\tlife\tspeed_min\tspeed_max\tsize\tnote\n";
  const struct {
    const char* row;
    const char* message;
  } cases[] = {
      {"0\tps_a\tburst\t1\tstar\tFFD73\t30\t1\t3\t1\tx\n", "colour \"FFD73\" is not six hex digits"},
      {"0\tps_a\tburst\t1\tstar\tFFD7ZZ\t30\t1\t3\t1\tx\n", "colour \"FFD7ZZ\" is not six hex digits"},
      {"0\tps_a\tburst\t1\tblob\tFFD73F\t30\t1\t3\t1\tx\n", "unknown shape \"blob\""},
      {"0\tps_a\tonce\t1\tstar\tFFD73F\t30\t1\t3\t1\tx\n", "mode \"once\" is neither burst nor stream"},
  };
  const std::string dir = ::testing::TempDir() + "/catalogue_particles";
  std::filesystem::remove_all(dir);
  std::filesystem::copy(kData, dir, std::filesystem::copy_options::recursive);
  for (const auto& c : cases) {
    std::ofstream(dir + "/particles.tsv") << header << c.row;
    try {
      LoadCatalogue(dir);
      ADD_FAILURE() << "accepted: " << c.row;
    } catch (const CatalogueError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(GameCatalogue, EveryCodeRecordOfTheFileResolvesToItsRow) {
  const Catalogue& cat = TheGameCatalogue();
  FileView f(TheFile());
  const std::vector<CodeRow>& rows = cat.code.rows;

  // CODE: one entry per row, in row order, under the row's name.
  std::vector<uint32_t> code = f.List(f.Data(gamedata::TAG_CODE));
  ASSERT_EQ(code.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(f.Text(f.U32(code[i] + gamedata::CODE_NAME)), rows[i].name);

  // SCPT: every script row once, under its own name, constructors marked.
  std::vector<uint32_t> scripts = f.List(f.Data(gamedata::TAG_SCPT));
  std::set<int> script_rows;
  for (uint32_t at : scripts) {
    uint32_t index = f.U32(at + gamedata::SCPT_CODE_INDEX);
    int row = int(index & ~gamedata::SCPT_CONSTRUCTOR_BIT);
    ASSERT_LT(row, int(rows.size()));
    EXPECT_EQ(rows[size_t(row)].kind, CodeKind::Script);
    EXPECT_EQ(f.Text(f.U32(at + gamedata::SCPT_NAME)), rows[size_t(row)].name);
    EXPECT_EQ((index & gamedata::SCPT_CONSTRUCTOR_BIT) != 0, rows[size_t(row)].constructor);
    EXPECT_TRUE(script_rows.insert(row).second);
  }
  EXPECT_EQ(script_rows.size(), 201u);

  // GLOB: every global-script row once.
  uint32_t glob = f.Data(gamedata::TAG_GLOB);
  std::set<int> global_rows;
  for (uint32_t i = 0; i < f.U32(glob); ++i) {
    int row = f.I32(glob + 4 + 4ull * i);
    ASSERT_GE(row, 0);
    ASSERT_LT(row, int(rows.size()));
    EXPECT_EQ(rows[size_t(row)].kind, CodeKind::GlobalScript);
    EXPECT_TRUE(global_rows.insert(row).second);
  }
  EXPECT_EQ(global_rows.size(), 59u);

  // OBJT: each event's code row names that object and that event.
  std::vector<uint32_t> objects = f.List(f.Data(gamedata::TAG_OBJT));
  ASSERT_EQ(objects.size(), cat.objects.size());
  std::set<int> event_rows;
  for (size_t o = 0; o < objects.size(); ++o) {
    uint32_t at = objects[o];
    std::string name = f.Text(f.U32(at + gamedata::OBJT_NAME));
    EXPECT_EQ(name, cat.objects[o].name);
    uint32_t vertices = f.U32(at + gamedata::OBJT_VERTEX_COUNT);
    uint32_t types_at = at + gamedata::OBJT_FIXED_SIZE + 8 * vertices;
    std::vector<uint32_t> types = f.List(types_at);
    ASSERT_EQ(types.size(), gamedata::OBJT_EVENT_TYPE_COUNT);
    for (size_t type = 0; type < types.size(); ++type) {
      for (uint32_t ev : f.List(types[type])) {
        int number = f.I32(ev + gamedata::EVENT_NUMBER);
        uint32_t action = f.U32(ev + gamedata::EVENT_FIRST_ACTION);
        int row = f.I32(action + gamedata::ACTION_CODE_INDEX);
        ASSERT_GE(row, 0);
        ASSERT_LT(row, int(rows.size()));
        const CodeRow& r = rows[size_t(row)];
        EXPECT_EQ(r.kind, CodeKind::ObjectEvent) << r.name;
        EXPECT_EQ(r.owner, name) << r.name;
        EXPECT_EQ(r.event_type, int(type)) << r.name;
        EXPECT_EQ(r.other.empty() ? r.event_number : cat.ObjectIndex(r.other), number) << r.name;
        EXPECT_TRUE(event_rows.insert(row).second) << r.name;
      }
    }
  }
  // ROOM: room creation code and every placed instance's code name that room.
  std::vector<uint32_t> room_list = f.List(f.Data(gamedata::TAG_ROOM));
  ASSERT_EQ(room_list.size(), 30u);
  std::set<int> room_rows, instance_rows;
  for (size_t r = 0; r < room_list.size(); ++r) {
    uint32_t at = room_list[r];
    std::string name = f.Text(f.U32(at + gamedata::ROOM_NAME));
    int cc = f.I32(at + gamedata::ROOM_CREATION_CODE);
    if (cc >= 0) {
      ASSERT_LT(cc, int(rows.size()));
      EXPECT_EQ(rows[size_t(cc)].kind, CodeKind::RoomCreate);
      EXPECT_EQ(rows[size_t(cc)].owner, name);
      EXPECT_TRUE(room_rows.insert(cc).second);
    }
    for (uint32_t inst : f.List(f.U32(at + gamedata::ROOM_INSTANCES))) {
      int obj = f.I32(inst + gamedata::INSTANCE_OBJECT);
      EXPECT_GE(obj, 0);
      EXPECT_LT(obj, int(cat.objects.size()));
      for (uint32_t field : {gamedata::INSTANCE_PRE_CREATION_CODE, gamedata::INSTANCE_CREATION_CODE}) {
        int row = f.I32(inst + field);
        if (row < 0) continue;
        ASSERT_LT(row, int(rows.size()));
        const CodeRow& code_row = rows[size_t(row)];
        EXPECT_EQ(code_row.kind, field == gamedata::INSTANCE_CREATION_CODE ? CodeKind::InstanceCreate
                                                                           : CodeKind::InstancePreCreate)
            << code_row.name;
        EXPECT_EQ(code_row.owner, name) << code_row.name;
        EXPECT_TRUE(instance_rows.insert(row).second) << code_row.name;
      }
    }
  }
  // Every row of each kind is used exactly once; no other row is.
  for (const CodeRow& r : rows) {
    bool used = event_rows.count(r.row) || room_rows.count(r.row) || instance_rows.count(r.row) ||
                script_rows.count(r.row) || global_rows.count(r.row);
    EXPECT_EQ(used, r.kind != CodeKind::UnplacedEvent) << r.name;
  }
}

TEST(GameCatalogue, NetworkExtensionDeclaresItsFourFunctions) {
  FileView f(TheFile());
  std::vector<uint32_t> packages = f.List(f.Data(gamedata::TAG_EXTN));
  ASSERT_EQ(packages.size(), 1u);
  EXPECT_NE(f.Text(f.U32(packages[0] + gamedata::EXTN_PACKAGE_IDENTIFIER)), gamedata::EXTN_MAKER_IDENTIFIER);
  std::vector<uint32_t> files = f.List(f.U32(packages[0] + gamedata::EXTN_PACKAGE_FILES));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(f.Text(f.U32(files[0] + gamedata::EXTN_FILE_NAME)), "quelnet.so");
  EXPECT_NE(f.U32(files[0] + gamedata::EXTN_FILE_KIND), uint32_t(gamedata::EXTN_FILE_KIND_NOT_CALLED));
  const int S = gamedata::EXTN_KIND_STRING, R = gamedata::EXTN_KIND_REAL;
  const std::map<std::string, std::pair<int, std::vector<int>>> expected = {
      {"quelnet_connect", {1, {S, R}}}, {"quelnet_send", {2, {S, R, R}}}, {"quelnet_poll", {3, {S}}}, {"quelnet_reset", {4, {}}}};
  uint32_t count = f.U32(files[0] + gamedata::EXTN_FILE_FUNCTION_COUNT);
  ASSERT_EQ(count, expected.size());
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = f.U32(files[0] + gamedata::EXTN_FILE_FIXED_SIZE + 4 * i);
    std::string name = f.Text(f.U32(at + gamedata::EXTN_FUNCTION_NAME));
    auto found = expected.find(name);
    ASSERT_NE(found, expected.end()) << name;
    EXPECT_EQ(f.Text(f.U32(at + gamedata::EXTN_FUNCTION_EXTERNAL_NAME)), name);
    EXPECT_EQ(f.I32(at + gamedata::EXTN_FUNCTION_ID), found->second.first);
    EXPECT_EQ(f.I32(at + gamedata::EXTN_FUNCTION_RESULT_KIND), R);
    std::vector<int> args;
    for (uint32_t a = 0; a < f.U32(at + gamedata::EXTN_FUNCTION_ARG_COUNT); ++a)
      args.push_back(f.I32(at + gamedata::EXTN_FUNCTION_FIXED_SIZE + 4 * a));
    EXPECT_EQ(args, found->second.second) << name;
  }
}

TEST(GameCatalogue, IndicesTheGameNamesHoldTheNamedAssets) {
  const Catalogue& cat = TheGameCatalogue();
  FileView f(TheFile());
  std::vector<uint32_t> objects = f.List(f.Data(gamedata::TAG_OBJT));
  std::vector<uint32_t> rooms = f.List(f.Data(gamedata::TAG_ROOM));
  TsvTable named = ReadTsv(std::string(ORV_SOURCE_DIR) + "/tests/game/named_assets.tsv");
  ASSERT_GT(named.rows.size(), 100u);
  for (const TsvRow& r : named.rows) {
    const std::string& kind = named.Get(r, "kind");
    size_t index = size_t(named.GetInt(r, "index"));
    const std::vector<uint32_t>& list = kind == "object" ? objects : rooms;
    ASSERT_LT(index, list.size()) << kind << " " << index;
    EXPECT_EQ(f.Text(f.U32(list[index])), named.Get(r, "name")) << kind << " " << index;
  }
  // The map registry: each map's room, texture group, backdrop sprite and music.
  std::vector<uint32_t> sprites = f.List(f.Data(gamedata::TAG_SPRT));
  std::vector<uint32_t> sounds = f.List(f.Data(gamedata::TAG_SOND));
  EXPECT_EQ(sprites.size(), 896u);
  EXPECT_EQ(sounds.size(), 215u);
  for (const MapEntry& m : kMaps) {
    EXPECT_EQ(f.Text(f.U32(rooms[size_t(m.room_index)])), m.room) << m.group;
    EXPECT_NE(sprites[size_t(m.bg)], 0u);
    EXPECT_NE(sounds[size_t(m.music)], 0u);
    EXPECT_NE(sounds[size_t(m.chase_music)], 0u);
    EXPECT_EQ(f.U32(sounds[size_t(m.music)] + gamedata::SOND_KIND), uint32_t(gamedata::SOUND_KIND_OGG_MEMORY)) << m.group;
    EXPECT_TRUE(cat.RoomIndex(m.room) >= 0 && cat.rooms[size_t(m.room_index)].kind == "map") << m.room;
  }
  // Every level image the map rooms cut is a sprite of that map's texture group.
  for (const LevelSplit& s : kLevelSplits) {
    const SpriteEntry& e = cat.sprites[size_t(s.sprite)];
    EXPECT_EQ(e.look, "level") << s.sprite;
    bool group_ok = false;
    for (const MapEntry& m : kMaps)
      if (std::string(m.room) == s.room) group_ok = e.group == m.group;
    EXPECT_TRUE(group_ok) << s.sprite;
  }
  // The start room comes first; the sensor objects sit where the movement code looks.
  EXPECT_EQ(cat.rooms[13].name, "room_logo");
  EXPECT_EQ(cat.objects[95].name, "obj_floor_parent");
  EXPECT_EQ(cat.objects[221].name, "obj_platform");
  EXPECT_EQ(cat.objects[221].parent, "obj_floor_parent");
}

// exetior's stomp balls chain only if each explosion reaches its last image
// while its short sound plays: their sprite plays one image per game frame,
// where other sprites keep the slow default.
// The game's rates (image_speed) are images per step: every sprite plays at one
// image per game frame, the stomp ball's explosion and a character alike.
TEST(GameCatalogue, EverySpritePlaysOneImagePerGameFrame) {
  const Catalogue& cat = TheGameCatalogue();
  orvbuild::GameFileBuilder& b = TheFilledBuilder();
  const int ball = cat.objects[86].sprite;
  ASSERT_GE(ball, 0) << "obj_exetior_stompballs has a sprite";
  for (int sprite : {ball, 844, 770}) {
    const orvbuild::Sprite& s = b.sprite(sprite);
    EXPECT_EQ(s.speed_type, 1) << sprite;
    EXPECT_EQ(s.speed, 1.0f) << sprite;
  }
}

// The HUD's meters (the heal bar, the charge meter) show how full they are:
// frame by frame the coloured part of their middle row grows, from none in the
// first frame to the whole inside in the last.
TEST(GameCatalogue, MetersFillFrameByFrame) {
  orvbuild::GameFileBuilder& b = TheFilledBuilder();
  for (int sprite : {478, 854}) {
    SCOPED_TRACE(sprite);
    const orvbuild::Sprite& s = b.sprite(sprite);
    ASSERT_GE(s.frames.size(), 2u);
    const auto filled = [&](const orvbuild::Image& img) {
      int n = 0;
      const uint8_t* trough = s.frames.front().at(img.width / 2, img.height / 2);
      for (int x = 1; x < img.width - 1; ++x) n += std::memcmp(img.at(x, img.height / 2), trough, 3) != 0;
      return n;
    };
    int last = -1;
    for (const orvbuild::Image& img : s.frames) {
      const int n = filled(img);
      EXPECT_GE(n, last);
      last = n;
    }
    EXPECT_EQ(filled(s.frames.front()), 0);
    EXPECT_EQ(filled(s.frames.back()), s.frames.back().width - 2);
    EXPECT_GT(filled(s.frames[s.frames.size() / 2]), 0);
    EXPECT_LT(filled(s.frames[s.frames.size() / 2]), s.frames.back().width - 2);
  }
}

// A HUD icon's look that is malformed, or whose caption does not fit the part of
// the cell the window shows, is refused with the sprite and the reason.
TEST(GameCatalogue, HudBadgesThatCannotShowTheirCaptionAreRefused) {
  const struct {
    const char* look;
    int width, height, origin_y;
    const char* message;
  } cases[] = {
      {"badge 6 HIT", 32, 32, 16, "spr_x: look \"badge 6 HIT\" is not \"badge LEFT RIGHT TEXT\""},
      {"badge six 32 HIT", 32, 32, 16, "is not \"badge LEFT RIGHT TEXT\""},
      {"badge 32 6 HIT", 32, 32, 16, "is not \"badge LEFT RIGHT TEXT\""},
      {"badge 12 32 SHIELD", 32, 32, 16, "spr_x: caption \"SHIELD\" needs 31 columns; 20 show on screen"},
      {"badge 0 32 HIT", 32, 32, 2, "spr_x: caption \"HIT\" needs 8 rows around row 2 of a cell 32 high"},
      {"badge 0 32 \x01", 32, 32, 16, "has no glyphs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.look);
    try {
      BadgeFrame(ParseBadgeLook(c.look, "spr_x"), 0, c.origin_y, c.width, c.height, "spr_x");
      ADD_FAILURE() << "accepted";
    } catch (const CatalogueError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // What fits is drawn: white text on the badge, the rest of the cell clear.
  const orvbuild::Image img = BadgeFrame(ParseBadgeLook("badge 12 32 GOO;RNG", "spr_x"), 1, 16, 32, 32, "spr_x");
  int text = 0, clear = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      text += img.at(x, y)[0] == 255 && img.alpha(x, y) == 255;
      clear += img.alpha(x, y) == 0;
      if (x < 12) { EXPECT_EQ(img.alpha(x, y), 0) << x << ", " << y; }
    }
  EXPECT_GT(text, 20);
  EXPECT_GT(clear, 32 * 32 - 16 * 8 - 1);
}

// The achievements page draws row i of sprite 87 (38 pixels high) for
// achievement i: every row carries a name of its own in white, inside the row.
TEST(GameCatalogue, TheAchievementSheetNamesEveryRowInItsOwnBand) {
  orvbuild::GameFileBuilder& b = TheFilledBuilder();
  const orvbuild::Sprite& s = b.sprite(87);
  ASSERT_EQ(s.frames.size(), 1u);
  const orvbuild::Image& sheet = s.frames.front();
  ASSERT_EQ(sheet.height, kAchievementRows * 38);
  std::set<std::string> names, rows;
  for (int r = 0; r < kAchievementRows; ++r) {
    SCOPED_TRACE(r);
    EXPECT_TRUE(names.insert(AchievementRowText(r)).second) << AchievementRowText(r);
    int ink = 0;
    std::string band;
    for (int y = r * 38; y < r * 38 + 38; ++y)
      for (int x = 0; x < sheet.width; ++x) {
        const uint8_t* p = sheet.at(x, y);
        const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
        ink += white;
        // The row's first and last lines are its frame: no text reaches them.
        if (y == r * 38 || y == r * 38 + 37) { EXPECT_FALSE(white) << x << "," << y; }
        band.push_back(white ? '#' : '.');
      }
    EXPECT_GT(ink, 60);
    EXPECT_TRUE(rows.insert(band).second) << "row " << r << " looks like another";
  }
}

// The error room's message: a still picture per error code (the frame is the
// code), each its own, covering the room from the message's place at its
// origin, with the OK button drawn where the message takes its click.
TEST(GameCatalogue, TheErrorRoomHasAStillPictureForEveryErrorCode) {
  const Catalogue& cat = TheGameCatalogue();
  orvbuild::GameFileBuilder& b = TheFilledBuilder();
  const int messageObject = cat.ObjectIndex("obj_message");
  const int sprite = cat.objects[size_t(messageObject)].sprite;
  ASSERT_GE(sprite, 0);
  const orvbuild::Sprite& s = b.sprite(sprite);
  ASSERT_EQ(s.frames.size(), size_t(kMessageCount));
  EXPECT_EQ(s.speed, 0.0f);
  EXPECT_EQ(s.origin_x, 0);
  EXPECT_EQ(s.origin_y, 0);
  const auto rgb = [](const orvbuild::Image& img, int x, int y) {
    const uint8_t* p = img.at(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  for (int code = 0; code < kMessageCount; ++code) {
    const orvbuild::Image& img = s.frames[size_t(code)];
    ASSERT_EQ(img.width, 480);
    ASSERT_EQ(img.height, 270);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) ASSERT_EQ(img.alpha(x, y), 255) << code << " at " << x << ", " << y;
    // The button's corners hold its colour, which its surroundings do not.
    for (const auto& [x, y] : {std::pair{kOkLeft, kOkTop}, std::pair{kOkRight, kOkBottom}}) {
      EXPECT_EQ(rgb(img, x, y), rgb(img, kOkLeft, kOkTop)) << code;
      EXPECT_NE(rgb(img, x + (x == kOkLeft ? -1 : 1), y), rgb(img, x, y)) << code;
    }
    for (int other = 0; other < code; ++other) EXPECT_NE(img.rgba, s.frames[size_t(other)].rgba) << code << " " << other;
  }
  const orvbuild::Room& room = b.room(cat.RoomIndex("room_message"));
  int placed = 0;
  for (const orvbuild::Instance& i : room.instances) {
    if (i.object != messageObject) continue;
    ++placed;
    EXPECT_EQ(i.x, 0);
    EXPECT_EQ(i.y, 0);
  }
  EXPECT_EQ(placed, 1);
}

TEST(GameCatalogue, CharacterSpritesCarryTheirPaletteColoursExactly) {
  orvbuild::GameFileBuilder& b = TheFilledBuilder();
  struct Case {
    int sprite, owner;
  };
  // Standing sprites of a survivor, its demon form and a killer.
  for (const Case& c : {Case{844, 1}, Case{338, 21}, Case{503, 2}, Case{788, 6}, Case{356, 40}, Case{390, 43}}) {
    const orvbuild::Sprite& s = b.sprite(c.sprite);
    std::set<uint32_t> present;
    for (const orvbuild::Image& img : s.frames)
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          const uint8_t* p = img.at(x, y);
          if (p[3] == 255) present.insert(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
        }
    for (uint32_t colour : PaletteColours(c.owner)) EXPECT_TRUE(present.count(colour)) << c.sprite << " lacks " << colour;
  }
}

TEST(GameCatalogue, MapTerrainHasEveryKindOfGroundInsideTheRoom) {
  const Catalogue& cat = TheGameCatalogue();
  int maps = 0, tiled = 0;
  for (const RoomEntry& r : cat.rooms) {
    if (r.kind != "map") continue;
    ++maps;
    EXPECT_GE(r.width, 480);
    EXPECT_GE(r.height, 270);
    Terrain t = MakeTerrain(cat, r);
    std::map<PieceKind, int> kinds;
    bool ceiling = false, left = false, right = false, floor = false;
    for (const TerrainPiece& p : t.pieces) {
      kinds[p.kind]++;
      EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.width <= r.width && p.y + p.height <= r.height) << r.name;
      if (p.kind != PieceKind::Block) continue;
      ceiling |= p.y == 0 && p.width == r.width;
      left |= p.x == 0 && p.height >= r.height - 32;
      right |= p.x + p.width == r.width && p.height >= r.height - 32;
      floor |= p.y == t.floor_y && p.width == r.width;
    }
    EXPECT_TRUE(ceiling && left && right && floor) << r.name;
    if (!t.tile_object.empty()) {
      // Built of whole tiles that draw themselves: blocks only.
      EXPECT_EQ(kinds.size(), 1u) << r.name;
      for (const TerrainPiece& p : t.pieces)
        EXPECT_TRUE(p.width % kBlockSprite == 0 && p.height % kBlockSprite == 0) << r.name << " " << p.x << ", " << p.y;
      ++tiled;
      continue;
    }
    EXPECT_GE(kinds[PieceKind::SlopeUp], 2) << r.name;
    EXPECT_GE(kinds[PieceKind::SlopeDown], 2) << r.name;
    EXPECT_GE(kinds[PieceKind::Platform], 3) << r.name;
  }
  EXPECT_EQ(maps, 21);
  EXPECT_EQ(tiled, 1);  // the fart zone, which cuts no level image
  // The points the game teleports players to lie inside their rooms.
  const RoomEntry& np = cat.rooms[size_t(cat.RoomIndex("room_notperfect"))];
  EXPECT_GE(np.width, 2 * 2904);
  EXPECT_GE(np.height, 2 * 1368);
  const RoomEntry& weed = cat.rooms[size_t(cat.RoomIndex("room_weedzone"))];
  EXPECT_GT(weed.width, 3968);
}

// Every part of every map's ground lies in a picture the room draws: the level
// images behind the players, their frames side by side (as the level split
// lays them) from their offsets down, cover each terrain piece; rooms wider or
// taller than a texture page included.
TEST(GameCatalogue, EveryMapsGroundIsDrawnWhereItStands) {
  const Catalogue& cat = TheGameCatalogue();
  orvbuild::GameFileBuilder& b = TheFilledBuilder();
  int checked = 0;
  for (const RoomEntry& r : cat.rooms) {
    if (r.kind != "map") continue;
    const Terrain t = MakeTerrain(cat, r);
    if (!t.tile_object.empty()) continue;  // its tiles draw themselves
    struct Area {
      int left, top, right, bottom;
    };
    std::vector<Area> drawn;
    for (const LevelSplit& ls : kLevelSplits) {
      if (r.name != ls.room) continue;
      const bool behind = ls.layer ? std::string(ls.layer) == "Tiles" : ls.depth > 0;
      if (!behind) continue;
      const orvbuild::Sprite& sp = b.sprite(ls.sprite);
      drawn.push_back({0, ls.offset, sp.width * int(sp.frames.size()), ls.offset + sp.height});
    }
    for (const TerrainPiece& p : t.pieces) {
      for (int y = p.y; y < p.y + p.height; y += 16)
        for (int x = p.x; x < p.x + p.width; x += 16) {
          const bool in = std::any_of(drawn.begin(), drawn.end(), [&](const Area& a) {
            return x >= a.left && x < a.right && y >= a.top && y < a.bottom;
          });
          if (!in) {
            ADD_FAILURE() << r.name << ": ground at " << x << ", " << y << " is in no picture";
            goto next_room;
          }
        }
    }
    ++checked;
  next_room:;
  }
  EXPECT_EQ(checked, 20);
}

// Where a player enters a map or comes back to it (start positions, the
// killer's starts, respawn points), none of the floors or springs the map lists
// along its floor stands in the way: a start inside an ice block put the player
// on the block's edge, where it bounced for the whole match.
TEST(GameCatalogue, NoListedObjectStandsOnAPlaceWherePlayersEnter) {
  const Catalogue& cat = TheGameCatalogue();
  orvbuild::GameFileBuilder& b = TheFilledBuilder();
  std::set<int> entries;
  for (const char* name : {"obj_spawnpoint", "obj_exespawn", "obj_respawn", "obj_respawn_fallback"})
    entries.insert(cat.ObjectIndex(name));
  int checked = 0;
  for (const RoomEntry& r : cat.rooms) {
    if (r.kind != "map") continue;
    const Terrain t = MakeTerrain(cat, r);
    const auto inTheWay = [&](int object) {
      for (std::string name = cat.objects[size_t(object)].name; name != "-" && !name.empty();
           name = cat.objects[size_t(cat.ObjectIndex(name))].parent)
        if (name == "obj_floor_parent" || name == "obj_spring_parent") return true;
      return false;
    };
    std::set<int> listed;
    for (const InstanceEntry& e : cat.instances)
      if (e.room == r.name && inTheWay(cat.ObjectIndex(e.object))) listed.insert(cat.ObjectIndex(e.object));
    const orvbuild::Room& room = b.room(cat.RoomIndex(r.name));
    for (const orvbuild::Instance& entry : room.instances) {
      if (!entries.count(entry.object)) continue;
      ++checked;
      for (const orvbuild::Instance& i : room.instances) {
        // Along the floor: listed objects laid out by the floor's rows.
        const bool onTheFloor = i.y < t.floor_y && i.y > t.floor_y - 200;
        if (!listed.count(i.object) || entries.count(i.object) || !onTheFloor) continue;
        EXPECT_GE(std::abs(i.x - entry.x), 48)
            << r.name << ": " << cat.objects[size_t(i.object)].name << " at " << i.x << ", " << i.y << " stands on "
            << cat.objects[size_t(entry.object)].name << " at " << entry.x;
      }
    }
  }
  EXPECT_EQ(checked, 21 * 11);
}

TEST(GameCatalogue, LinkTableMatchesTheDataFileRowForRow) {
  const CodeTable& code = TheGameCatalogue().code;
  ASSERT_EQ(g_GameScriptCount, int32_t(code.rows.size()));
  const CompiledCodeModule* module = CompiledCode_GetModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->scriptTable, g_GameScriptTable);
  EXPECT_EQ(module->scriptCount, g_GameScriptCount);
  for (const CodeRow& r : code.rows) {
    const ScriptTableRow& row = g_GameScriptTable[r.row];
    EXPECT_STREQ(row.name, r.name.c_str());
    ASSERT_NE(row.ref, nullptr);
    EXPECT_EQ(row.ref->name, CodeRowIdentifier(r.name));
    EXPECT_EQ(std::strchr(row.ref->name, '@'), nullptr);
  }
}

// The library in this process against the command's file of the build: the same
// tables give the same bytes.
TEST(GameCatalogue, BuildingTwiceGivesTheSameBytes) {
  std::vector<uint8_t> again = BuildBytes();
  ASSERT_EQ(again.size(), TheFile().size());
  EXPECT_TRUE(again == TheFile());
}

// The names of the data file's assets of one kind, by index.
std::vector<std::string> AssetNamesOfKind(const std::vector<uint8_t>& file, uint32_t tag) {
  auto u32 = [&](uint64_t at) {
    uint32_t v = 0;
    if (at + 4 <= file.size()) std::memcpy(&v, &file[at], 4);
    return v;
  };
  std::vector<std::string> names;
  for (const orvbuild::ChunkInfo& c : orvbuild::ListChunks(file)) {
    if (c.tag != tag) continue;
    const uint64_t list = c.offset + gamedata::CHUNK_HEADER_SIZE;
    for (uint32_t i = 0; i < u32(list); ++i) {
      const uint32_t entry = u32(list + 4 + 4ull * i);
      const uint32_t text = entry ? u32(entry) : 0;  // every kind's name comes first
      names.push_back(text && text < file.size() ? std::string(reinterpret_cast<const char*>(&file[text])) : "");
    }
  }
  return names;
}

// The header's constants: kind -> (name, index), in the header's order.
std::map<std::string, std::vector<std::pair<std::string, int>>> AssetHeaderConstants(const std::string& header) {
  std::map<std::string, std::vector<std::pair<std::string, int>>> out;
  std::istringstream lines(header);
  std::string line, kind;
  while (std::getline(lines, line)) {
    if (line.rfind("namespace ", 0) == 0 && line != "namespace game {") kind = line.substr(10, line.find(' ', 10) - 10);
    const std::string lead = "inline constexpr int32_t ";
    if (line.rfind(lead, 0) != 0) continue;
    const size_t eq = line.find(" = ");
    out[kind].push_back({line.substr(lead.size(), eq - lead.size()), std::stoi(line.substr(eq + 3))});
  }
  return out;
}

TEST(GameAssetHeader, TheBuildMadeItFromTheCatalogueAsItStands) {
  const std::string built = testsupport::ReadWholeFile(std::string(ORV_BUILD_DIR) + "/game/game_assets.h");
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(built, AssetHeaderSource(TheGameCatalogue()));
}

TEST(GameAssetHeader, EveryConstantNamesTheDataFilesAssetOfItsKindAtItsIndex) {
  const std::vector<uint8_t>& file = TheFile();
  const auto constants =
      AssetHeaderConstants(testsupport::ReadWholeFile(std::string(ORV_BUILD_DIR) + "/game/game_assets.h"));
  const std::map<std::string, uint32_t> tags = {
      {"object", gamedata::TAG_OBJT}, {"sprite", gamedata::TAG_SPRT}, {"sound", gamedata::TAG_SOND},
      {"room", gamedata::TAG_ROOM},   {"font", gamedata::TAG_FONT},   {"shader", gamedata::TAG_SHDR},
      {"script", gamedata::TAG_SCPT}};
  for (const auto& [kind, tag] : tags) {
    const std::vector<std::string> names = AssetNamesOfKind(file, tag);
    ASSERT_TRUE(constants.count(kind)) << kind;
    std::set<std::string> seen;
    for (const auto& [name, index] : constants.at(kind)) {
      ASSERT_LT(size_t(index), names.size()) << kind << " " << name;
      // A script's data-file name is its row's.
      const std::string expected = kind == "script" ? "kwl_Script_" + name : name;
      EXPECT_EQ(names[size_t(index)], expected) << kind << " " << index;
      EXPECT_TRUE(seen.insert(name).second) << kind << " " << name << " twice";
    }
    // Every asset but the constructors and methods has its constant.
    if (kind != "script") {
      EXPECT_EQ(constants.at(kind).size(), names.size()) << kind;
    }
  }
}

std::string ListedFindings(const std::vector<asset_scan::Finding>& findings) {
  std::string out;
  for (const asset_scan::Finding& f : findings) out += "\n  " + f.file + ":" + std::to_string(f.line) + ": " + f.what;
  return out;
}

TEST(GameAssetIndices, NoSourceOfTheGameWritesAnAssetIndexOfItsOwn) {
  const std::vector<asset_scan::Source> sources = asset_scan::GameSources(ORV_SOURCE_DIR);
  ASSERT_GT(sources.size(), 300u);
  const std::vector<asset_scan::Finding> findings = asset_scan::Scan(sources);
  EXPECT_TRUE(findings.empty()) << "asset indices written by hand (name them from game/game_assets.h):"
                                << ListedFindings(findings);
}

struct ScanCase {
  const char* what;
  const char* source;
  int findings;  // how many the scanner reports
  int line;      // the line of the first
};

TEST(GameAssetIndices, TheScannerFindsEveryShapeOfAHandWrittenIndexAndPassesNames) {
  const ScanCase cases[] = {
      {"a number given to a reference maker", "void f() {\n  x = SpriteRef(130);\n}\n", 1, 2},
      {"both sides of a conditional", "void f() { x = SoundRef(a ? 85 : 86); }\n", 2, 1},
      {"a number through a conversion", "void f() { y = ObjectRef(int32_t(34)); }\n", 1, 1},
      {"a builtin called by name", "void f() {\n\n  Call(kFn<\"draw_sprite\">, 512, 0, x, y);\n}\n", 1, 3},
      {"a builtin of the facade", "void f() { audio_play_sound(153, 0, false); }\n", 1, 1},
      {"a constant of the file's own holding the number",
       "constexpr int32_t kSpriteBlack = 130;\nvoid f() { Call(kFn<\"draw_sprite\">, SpriteRef(kSpriteBlack), 0, 0, 0); }\n",
       1, 2},
      {"an element of a table of numbers",
       "constexpr int32_t kCries[2] = {112, 77};\nvoid f(int k) { audio_play_sound(SoundRef(kCries[k]), 0, false); }\n", 1,
       2},
      {"a helper whose parameter reaches a builtin",
       "void Icon(int32_t sprite, Num x) { Call(kFn<\"draw_sprite\">, SpriteRef(sprite), 0, x, 0); }\n"
       "void g() { Icon(456, 10); }\n",
       1, 2},
      {"a helper of a helper",
       "void Play(int32_t s) { audio_play_sound(SoundRef(s), 0, false); }\nvoid Twice(int32_t s) { Play(s); Play(s); }\n"
       "void g() { Twice(62); }\n",
       1, 3},
      {"a sprite set and an object compared",
       "void f() {\n  self.sprite_index = 759;\n  if (self.object_index == 238) {}\n}\n", 2, 2},
      {"a room compared", "bool f() { return builtin.room == 19; }\n", 1, 1},
      {"a constant named like an asset", "namespace {\nconstexpr int32_t obj_weed_lantern = 286;\n}\n", 1, 2},
      {"names from the asset header", "void f() { x = SpriteRef(sprite::spr_black); audio_play_sound(snd_tick, 0, 0); }\n",
       0, 0},
      {"a parameter, a field and a call", "void f(int32_t s) { x = SpriteRef(s); y = ObjectRef(self.target); z = SpriteRef(Pick()); }\n",
       0, 0},
      {"an instance id and noone", "void f() { Place::Target(100004); With(-4, g); }\n", 0, 0},
      {"numbers in the other arguments",
       "constexpr double kWhite = 16777215;\nvoid f() { Call(kFn<\"draw_sprite_ext\">, SpriteRef(sprite::spr_flash), 0, 10, 20, 1, 1, 0, kWhite, 0.5); }\n",
       0, 0},
      {"a number in a comment or a text", "void f() {\n  // SpriteRef(130)\n  Say(\"SpriteRef(130)\");\n}\n", 0, 0},
      {"a member call of the same name", "void f() { self.SpriteRef(130); }\n", 0, 0},
  };
  for (const ScanCase& c : cases) {
    const std::vector<asset_scan::Finding> found = asset_scan::Scan({{"case.cpp", c.source}});
    EXPECT_EQ(int(found.size()), c.findings) << c.what << ListedFindings(found);
    if (c.findings > 0 && !found.empty()) {
      EXPECT_EQ(found[0].line, c.line) << c.what;
    }
  }
}

TEST(GameAssetIndices, AHeadersHelpersAndConstantsCountInEveryFileAndAFilesOnlyInItself) {
  const std::vector<asset_scan::Source> sources = {
      {"game/a/shared.h", "inline void Music(int32_t s) { audio_play_sound(SoundRef(s), 0, true); }\n"
                          "constexpr int32_t kLobbyMusic = 26;\n"},
      {"game/a/one.cpp", "void Flash(int32_t s) { Call(kFn<\"draw_sprite\">, SpriteRef(s), 0, 0, 0); }\n"
                         "constexpr int kFlashes = 3;\n"
                         "void f() { Music(18); Flash(890); }\n"},
      {"game/a/two.cpp", "void Flash(double alpha) { Fade(alpha); }\n"
                         "void g() { Music(kLobbyMusic); Flash(1); Call(kFn<\"draw_sprite\">, SpriteRef(kFlashes), 0, 0, 0); }\n"},
  };
  const std::vector<asset_scan::Finding> found = asset_scan::Scan(sources);
  ASSERT_EQ(found.size(), 3u) << ListedFindings(found);
  EXPECT_EQ(found[0].file, "game/a/one.cpp");
  EXPECT_EQ(found[1].file, "game/a/one.cpp");
  EXPECT_EQ(found[2].file, "game/a/two.cpp");
  EXPECT_NE(found[2].what.find("kLobbyMusic"), std::string::npos) << found[2].what;
}

}  // namespace
