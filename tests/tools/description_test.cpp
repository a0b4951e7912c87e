// The JSON description front end and the orvolith-build command: valid descriptions
// build the same file as the API, malformed ones are rejected with a message naming
// the file, the entry and the reason, and nothing half-written is left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/read_file.h"
#include "tests/tools/file_view.h"
#include "tools/builder/description.h"

using testsupport::ReadWholeFile;

using namespace orvbuild;
using namespace gamedata;

namespace {

// The process id in the name keeps test runs side by side out of each other's directories. An
// existing directory is reused as it is, because the result of mkdir is ignored, and nothing here
// deletes it afterwards. A test that lists its directory with Files() therefore needs a name no
// other test uses.
std::string BuilderTempDir(const std::string& name) {
  std::string d = testing::TempDir() + "orv_builder_" + name + "_" + std::to_string(getpid());
  mkdir(d.c_str(), 0777);
  return d;
}

// The ofstream is a temporary, so it is flushed and closed at the end of its statement, before the
// path is handed to a reader. Opening it truncates, which lets the table test below rewrite one
// file name for case after case.
std::string Write(const std::string& dir, const std::string& file, const std::string& text) {
  std::string p = dir + "/" + file;
  std::ofstream(p) << text;
  return p;
}

// Sorted because readdir promises no order and the callers compare with a fixed list.
// Subdirectories are listed by name like files, names that begin with a dot are left out, and a
// directory that cannot be opened gives an empty list.
std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

const char* kMinimal = ORV_SOURCE_DIR "/tools/builder/examples/minimal.json";

}  // namespace

TEST(Description, MinimalExampleBuildsAValidFile) {
  BuildOutput out;
  std::string err;
  ASSERT_TRUE(BuildFromDescription(kMinimal, out, err)) << err;
  FileView v(out.data);
  // The word at offset 4 is the length of what follows the 8-byte file header, so header and
  // length together must account for each byte of the output.
  EXPECT_EQ(v.u32(4) + 8, out.data.size());
  EXPECT_EQ(v.order.front(), TAG_GEN8);
  for (uint32_t tag : {TAG_OPTN, TAG_SPRT, TAG_OBJT, TAG_ROOM, TAG_TPAG, TAG_TGIN, TAG_TXTR, TAG_SOND, TAG_AUDO,
                       TAG_FONT, TAG_SHDR, TAG_SCPT, TAG_GLOB, TAG_CODE, TAG_STRG})
    EXPECT_TRUE(v.chunk.count(tag)) << TagName(tag);
  // References by name resolved to indices: the player's collision event names the slope.
  uint32_t player = v.record(TAG_OBJT, 1);
  // The events hang in two levels of {count, offsets} tables. Behind the object's fixed part comes
  // the table by event type: 4 skips its count and 4 * EV_COLLISION picks the offset for
  // collisions. That offset leads to a second table with one entry, whose first word is the index
  // of the object collided with: 0, the slope.
  uint32_t coll = v.u32(player + OBJT_FIXED_SIZE + 4 + 4 * EV_COLLISION);
  ASSERT_EQ(v.u32(coll), 1u);
  EXPECT_EQ(v.i32(v.entry(coll, 0)), 0);
  uint32_t room = v.record(TAG_ROOM, 0);
  EXPECT_EQ(v.i32(room + ROOM_CREATION_CODE), 4);
  // Instances placed by layer name sit on that layer.
  uint32_t layer = v.entry(v.u32(room + ROOM_LAYERS), 0);
  // What follows a layer's fixed part depends on its kind; for this instance layer it opens with
  // the instance count.
  EXPECT_EQ(v.i32(layer + LAYER_FIXED_SIZE), 2);
  // The window colour "#000000" and the background colour "#101828" as engine colours.
  EXPECT_EQ(v.u32(v.at(TAG_OPTN) + OPTN_WINDOW_COLOUR), 0u);
  uint32_t back = v.entry(v.u32(room + ROOM_LAYERS), 1);
  // Engine colours are 0xAABBGGRR, so the bytes of the text appear reversed: "#101828" has red 10,
  // green 18 and blue 28, which gives 281810, and a colour written without alpha gets FF on top.
  EXPECT_EQ(v.u32(back + LAYER_FIXED_SIZE + 24), 0xFF281810u);
}

TEST(Description, SameDescriptionTwiceGivesTheSameBytes) {
  BuildOutput a, b;
  std::string err;
  ASSERT_TRUE(BuildFromDescription(kMinimal, a, err)) << err;
  ASSERT_TRUE(BuildFromDescription(kMinimal, b, err)) << err;
  // Compared inside EXPECT_TRUE so that a failure does not print two whole data files. Anything
  // that changes between two builds in one process, such as a clock value or an address, would
  // show up here.
  EXPECT_TRUE(a.data == b.data);
}

TEST(Description, ImagesFromFilesAreSplitIntoFrames) {
  std::string dir = BuilderTempDir("images");
  // Twelve pixels across for three frames makes each frame 4 wide, at the full height of 5.
  Image strip(12, 5);
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 5; ++y)
      if (x % 4 >= y % 4) strip.set(x, y, 0xFF0000FFu);
  std::vector<uint8_t> png = EncodePng(strip);
  std::string err;
  // The image has to be in the description's own directory before the load, since the description
  // names it without a path.
  ASSERT_TRUE(WriteFileAtomic(dir + "/strip.png", png, err)) << err;
  std::string desc = Write(dir, "d.json", R"({"sprites": [{"index": 0, "name": "spr_s", "frames": 3,
      "image": "strip.png", "collision": "precise"}]})");
  GameFileBuilder b;
  ASSERT_TRUE(LoadDescription(desc, b, err)) << err;
  const Sprite& s = b.sprite(0);
  EXPECT_EQ(s.width, 4);
  EXPECT_EQ(s.height, 5);
  ASSERT_EQ(s.frames.size(), 3u);
  // Frame 2 starts at column 2 * 4 = 8 of the strip. The comparison covers its top row: 4 pixels
  // of 4 bytes.
  EXPECT_EQ(0, std::memcmp(s.frames[2].at(0, 0), strip.at(8, 0), 4 * 4));
}

TEST(Description, ParticleAssetsBuildAsThroughTheLibrary) {
  // Emitter index 1 is left out on purpose, so the gap in the numbering has to come out the same
  // both ways. The system lists its emitters once by name and once by index, and both forms must
  // resolve.
  const char* json = R"({
    "particle_emitters": [
      {"index": 0, "name": "em_a", "mode": 1, "number": 3, "delay": [1, 2], "region": [10, 20, 4, 6],
       "colours": ["#FF0000", "#00FF0080", "#0000FF00"], "life": [5, 9], "speed": [1, 2, 0, 0.5],
       "gravity": [0.25, 90], "death": [0, -2]},
      {"index": 2, "name": "em_b", "sprite": 7, "additive": true, "size": [0.5, 1, 0.5, 1]}],
    "particle_systems": [{"index": 1, "name": "ps", "origin": [3, 4], "draw_order": 1,
                          "emitters": ["em_b", 0]}],
    "rooms": [{"index": 0, "name": "room_a", "width": 64, "height": 64,
               "layers": [{"name": "Fx", "id": 3, "kind": "assets", "depth": 10,
                           "particles": [{"name": "fx", "system": "ps", "x": 5, "y": 6}]}]}]})";
  GameFileBuilder fromText;
  std::string err;
  ASSERT_TRUE(LoadDescriptionText(json, "p.json", ".", fromText, err)) << err;

  // The same assets by hand. Values of the text that equal the defaults are not set here:
  // speed[2], the first death number, and size[1] and size[3]. Changing one of those defaults in
  // the builder makes the two builds differ.
  GameFileBuilder api;
  ParticleEmitterAsset& a = api.add_particle_emitter(0, "em_a");
  a.mode = 1;
  a.number = 3;
  a.delay_min = 1;
  a.delay_max = 2;
  a.x = 10;
  a.y = 20;
  a.width = 4;
  a.height = 6;
  a.colours[0] = 0xFF0000FFu;  // 0xAABBGGRR
  // The text order is red, green, blue, alpha: "#00FF0080" has green FF and alpha 80, hence
  // 0x8000FF00.
  a.colours[1] = 0x8000FF00u;
  a.colours[2] = 0x00FF0000u;
  a.life_min = 5;
  a.life_max = 9;
  a.speed[0] = 1;
  a.speed[1] = 2;
  a.speed[3] = 0.5f;
  a.gravity_amount = 0.25f;
  a.gravity_direction = 90;
  a.death_number = -2;
  ParticleEmitterAsset& e = api.add_particle_emitter(2, "em_b");
  e.sprite = 7;
  e.additive = true;
  e.size[0] = e.size[2] = 0.5f;
  ParticleSystemAssetDesc& p = api.add_particle_system(1, "ps");
  p.origin_x = 3;
  p.origin_y = 4;
  p.draw_order = 1;
  // "em_b" resolves to its index 2, not to its position in the list, and the order of the
  // description is kept.
  p.emitters = {2, 0};
  Room& r = api.add_room(0, "room_a", 64, 64);
  LayerParticles fx;
  fx.name = "fx";
  fx.asset = 1;
  fx.x = 5;
  fx.y = 6;
  r.add_layer("Fx", 3, LAYER_ASSETS, 10).particles.push_back(fx);
  EXPECT_TRUE(fromText.build() == api.build());
}

// The table of malformed descriptions and the message each must give.
TEST(Description, MalformedDescriptionsAreRejectedWithTheirReason) {
  // The misspellings in the table ("Stepp", "widht") are the point of their cases. Messages name
  // an entry by index and name once both are known; while the index is missing or of the wrong
  // type, they fall back on the position in the array, as in sprites[0]. The nineslice insets fail
  // on width: 4 + 5 = 9 is more than 8.
  struct Case {
    const char* json;
    const char* message;  // after "<file>: "
  } cases[] = {
      {R"({"sprites": [{"index": 0, "name": "spr_a", "width": 8, "height": 8},
                       {"index": 0, "name": "spr_b", "width": 8, "height": 8}]})",
       "sprite 0 \"spr_b\": duplicate index 0 (also sprite \"spr_a\")"},
      {R"({"sprites": [{"index": 0, "name": "spr_a", "image": "nope.png"}]})",
       "sprite 0 \"spr_a\": missing file \"nope.png\""},
      {R"({"code": [{"index": 0, "name": "kwl_A"}, {"index": 1, "name": "kwl_B"}],
           "objects": [{"index": 0, "name": "obj_a", "events": [{"type": "Step", "number": 0, "code": 7}]}]})",
       "object 0 \"obj_a\": event Step 0: code index 7 is beyond the script table (2 rows)"},
      {R"({"code": [{"index": 0, "name": "kwl_A"}],
           "objects": [{"index": 0, "name": "obj_a", "events": [{"type": "Stepp", "code": 0}]}]})",
       "object 0 \"obj_a\": unknown event \"Stepp\""},
      {R"({"code": [{"index": 0, "name": "kwl_A"}],
           "objects": [{"index": 0, "name": "obj_a", "events": [{"type": "Alarm", "number": 12, "code": 0}]}]})",
       "object 0 \"obj_a\": unknown event Alarm 12"},
      {R"({"sprites": [{"index": 0, "name": "spr_a", "width": 0, "height": 16}]})",
       "sprite 0 \"spr_a\": bad size 0 x 16"},
      {R"({"rooms": [{"index": 0, "name": "room_a", "width": 64, "height": -1}]})",
       "room 0 \"room_a\": bad size 64 x -1"},
      {R"({"tilesets": [{"index": 0, "name": "ts", "tiles": 4, "columns": 2}],
           "rooms": [{"index": 0, "name": "room_a", "width": 64, "height": 64,
                      "layers": [{"name": "Tiles", "id": 1, "kind": "tilemap", "tileset": "ts",
                                  "width": 2, "height": 2, "cells": [1, 2, 3]}]}]})",
       "room 0 \"room_a\": layer \"Tiles\": bad size: 3 cells for a 2 x 2 tilemap"},
      {R"({"objects": [{"index": 0, "name": "obj_a", "sprite": "spr_nope"}]})",
       "object 0 \"obj_a\": field \"sprite\" names unknown sprite \"spr_nope\""},
      {R"({"sprites": [{"name": "spr_a", "width": 8, "height": 8}]})", "sprites[0]: missing field \"index\""},
      {R"({"sprites": [{"index": 0, "name": "spr_a", "widht": 8, "height": 8}]})",
       "sprite 0 \"spr_a\": unknown field \"widht\""},
      {R"({"sprites": [{"index": "zero", "name": "spr_a"}]})",
       "sprites[0]: field \"index\" must be an integer, not a text"},
      {R"({"header": {"room_order": ["room_x"]}})", "header: room order entry names unknown room \"room_x\""},
      {R"({"fonts": [{"index": 0, "name": "fnt", "file": "missing.ttf"}]})", "font 0 \"fnt\": missing file \"missing.ttf\""},
      {R"({"scripts": [{"index": 0, "name": "kwl_Script_a", "code": 0}]})",
       "script 0 \"kwl_Script_a\": code index 0 is beyond the script table (0 rows)"},
      {R"({"sounds": [{"index": 0, "name": "snd", "group": 3}]})", "sound 0 \"snd\": unknown audio group 3"},
      {R"({"sprite": []})", "description: unknown field \"sprite\""},
      {R"({"particle_systems": [{"index": 0, "name": "ps", "emitters": ["em_nope"]}]})",
       "particle system 0 \"ps\": emitter names unknown particle emitter \"em_nope\""},
      {R"({"particle_emitters": [{"index": 0, "name": "em", "colours": ["#FF0000"]}]})",
       "particle emitter 0 \"em\": field \"colours\" must hold 3 colours"},
      {R"({"particle_emitters": [{"index": 0, "name": "em", "life": [1]}]})",
       "particle emitter 0 \"em\": field \"life\" must hold 2 numbers"},
      {R"({"objects": [{"index": 0, "name": "obj_a"}],
           "rooms": [{"index": 0, "name": "room_a", "width": 8, "height": 8,
                      "instances": [{"object": "obj_a", "layer": "Nowhere"}]}]})",
       "room 0 \"room_a\": instance 100001: no instance layer \"Nowhere\""},
      {R"({"sprites": [{"index": 0, "name": "spr_a", "width": 8, "height": 8,
                        "placeholder": {"shape": "hexagon"}}]})",
       "sprite 0 \"spr_a\": unknown placeholder shape \"hexagon\""},
      {R"({"sprites": [{"index": 0, "name": "spr_a", "width": 8, "height": 8,
                        "nineslice": {"insets": [4, 2, 5, 2]}}]})",
       "sprite 0 \"spr_a\": nineslice: insets 4, 2, 5, 2 do not fit the 8 x 8 frame"},
      {R"({"sprites": [{"index": 0, "name": "spr_a", "width": 8, "height": 8,
                        "nineslice": {"insets": [2, 2, 2, 2], "modes": ["stretch", "tile", 0, 0, 0]}}]})",
       "sprite 0 \"spr_a\": nineslice: unknown tile mode (stretch, repeat, mirror, single or hide)"},
      {R"({"sprites": [{"index": 0, "name": "spr_a", "width": 8, "height": 8,
                        "vector": [{"polygon": [[0, 0], [8, 0]], "colour": "#FF0000"}]}]})",
       "sprite 0 \"spr_a\": vector frame 0: a polygon needs 3 to 4096 points"},
  };
  std::string dir = BuilderTempDir("bad");
  for (const Case& c : cases) {
    std::string path = Write(dir, "bad.json", c.json);
    BuildOutput out;
    std::string err;
    // EXPECT rather than ASSERT, so one wrong message does not hide the cases after it. The whole
    // text is compared, so rewording a message in the builder means changing its row here.
    EXPECT_FALSE(BuildFromDescription(path, out, err)) << c.message;
    EXPECT_EQ(err, path + ": " + c.message);
  }
}

TEST(Description, InvalidJsonNamesTheLine) {
  GameFileBuilder b;
  std::string err;
  EXPECT_FALSE(LoadDescriptionText("{\n  \"header\": {,\n}", "x.json", "", b, err));
  EXPECT_EQ(err.rfind("x.json: line 2: not valid JSON: ", 0), 0u) << err;
  EXPECT_FALSE(LoadDescriptionText("{\"header\": {}", "x.json", "", b, err));
  EXPECT_EQ(err, "x.json: line 1: not valid JSON: the text ends too early");
  // A complete value followed by a second one is refused, not cut off after the first.
  EXPECT_FALSE(LoadDescriptionText("{} {}", "x.json", "", b, err));
  EXPECT_EQ(err, "x.json: line 1: not valid JSON: text after the end of the description");
}

// ---- the command ------------------------------------------------------------------

namespace {
const std::string kTool = std::string(ORV_BUILD_DIR) + "/orvolith-build";

// The arguments go through the shell unquoted, so paths passed in must hold no spaces or shell
// characters. Standard error is caught in a file beside the test directories, not in them, so it
// never turns up in a Files() listing. The result is the exit status, or -1 when there was no
// normal exit.
int RunTool(const std::string& args, std::string* err_text = nullptr) {
  std::string errf = testing::TempDir() + "orv_builder_stderr_" + std::to_string(getpid());
  int rc = std::system((kTool + " " + args + " >/dev/null 2>" + errf).c_str());
  if (err_text) *err_text = ReadWholeFile(errf);
  std::remove(errf.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
}  // namespace

TEST(Command, WritesTheSameFileAsTheLibraryPlusItsSideFiles) {
  // Without this check a missing binary would show up only as the shell's own exit status.
  ASSERT_EQ(access(kTool.c_str(), X_OK), 0) << kTool;
  std::string dir = BuilderTempDir("cmd_ok");
  std::string desc = Write(dir, "d.json", R"({
    "texture_groups": [{"index": 1, "name": "Far", "load_type": 2, "directory": "pages"}],
    "audio_groups": [{"index": 0, "name": "audiogroup_default"}, {"index": 1, "name": "music", "file": "music.dat"}],
    "sprites": [{"index": 0, "name": "spr_far", "width": 8, "height": 8, "group": "Far"}],
    "sounds": [{"index": 0, "name": "snd_m", "group": 1}]})");
  // The output gets a directory of its own, so the listing below holds what the command wrote and
  // not the description.
  std::string out = dir + "/out/game.unx";
  mkdir((dir + "/out").c_str(), 0777);
  ASSERT_EQ(RunTool(desc + " -o " + out), 0);
  BuildOutput lib;
  std::string err;
  ASSERT_TRUE(BuildFromDescription(desc, lib, err)) << err;
  std::string file = ReadWholeFile(out);
  EXPECT_EQ(file, std::string(lib.data.begin(), lib.data.end()));
  // Audio group 1 names a file and gets music.dat; group 0 names none and adds nothing. The
  // texture group's "directory" puts the page of its sprite under pages, named after the group and
  // the page number.
  EXPECT_EQ(Files(dir + "/out"), (std::vector<std::string>{"game.unx", "music.dat", "pages"}));
  EXPECT_EQ(Files(dir + "/out/pages"), (std::vector<std::string>{"Far_0.png"}));
}

TEST(Command, AFailedBuildLeavesTheOldFileAndNoTemporaryFile) {
  ASSERT_EQ(access(kTool.c_str(), X_OK), 0) << kTool;
  std::string dir = BuilderTempDir("cmd_bad");
  std::string out = dir + "/game.unx";
  std::ofstream(out) << "old contents";
  // Object 0 is the sole object, so parent 4 cannot exist and the build fails after the
  // description has been parsed.
  std::string desc = Write(dir, "d.json", R"({"objects": [{"index": 0, "name": "obj_a", "parent": 4}]})");
  std::string err;
  EXPECT_EQ(RunTool(desc + " -o " + out, &err), 1);
  EXPECT_EQ(err, "orvolith-build: " + desc + ": object 0 \"obj_a\": unknown parent object 4\n");
  EXPECT_EQ(ReadWholeFile(out), "old contents");
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"d.json", "game.unx"}));
  // Called without arguments the command exits with 2, which scripts can tell from the 1 of a
  // failed build.
  EXPECT_EQ(RunTool(""), 2);
}

TEST(Command, WriteFileAtomicReportsAndCleansUpWhenTheTargetCannotBeReplaced) {
  std::string dir = BuilderTempDir("atomic");
  std::string target = dir + "/is_a_dir";
  mkdir(target.c_str(), 0777);
  mkdir((target + "/x").c_str(), 0777);  // rename over a non-empty directory fails
  std::string err;
  EXPECT_FALSE(WriteFileAtomic(target, {1, 2, 3}, err));
  EXPECT_NE(err.find("cannot write \"" + target + "\""), std::string::npos) << err;
  // The listing covers the directory the target is in, so a temporary file left beside the target
  // would appear as a second name.
  EXPECT_EQ(Files(dir), (std::vector<std::string>{"is_a_dir"}));
}
