// The game data file: container checks, pre-scan, chunk dispatch, name resolution,
// RunnerLoadGame and the runner started on a built file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/boot/chunk_dispatch.h"
#include "tests/boot/run_program.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/boot/load_game.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/variable_access.h"
#include "tools/builder/builder.h"
#include "support/loaded_game.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/method_value.h"
#include "runtime/value/string_parse.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Holds the console text of the running test. Capture appends to it once the fixture's SetUp has
// emptied it and installed the hook, and the tests search it to learn which path the loader took,
// since many outcomes show only as a message.
std::string g_log;
void Capture(const char* text) { g_log += text; }

// Copies through memcpy, so `at` needs no alignment. There is no range check: at + 4 must not
// exceed v.size().
uint32_t GetU32(const Bytes& v, size_t at) {
  uint32_t x;
  std::memcpy(&x, v.data() + at, 4);
  return x;
}
// Overwrites four bytes in place and never grows the vector, so a caller that adds data has to
// resize first, as AppendChunk does.
void PutU32(Bytes& v, size_t at, uint32_t x) { std::memcpy(v.data() + at, &x, 4); }

// Appends a chunk and keeps the FORM length right.
void AppendChunk(Bytes& file, uint32_t tag, const Bytes& data) {
  // The old end of the file is where the new chunk's tag goes, with its length at +4 and its data
  // at +8. One word of data therefore grows the file by 12 bytes.
  size_t at = file.size();
  file.resize(at + 8 + data.size());
  PutU32(file, at, tag);
  PutU32(file, at + 4, static_cast<uint32_t>(data.size()));
  // An empty vector may have a null data pointer, which must not reach memcpy even with a length
  // of 0.
  if (!data.empty()) std::memcpy(file.data() + at + 8, data.data(), data.size());
  // The container length counts everything after the 8 bytes of tag and length. Left stale, it
  // would make the file fail the container check before the new chunk was looked at.
  PutU32(file, 4, static_cast<uint32_t>(file.size() - 8));
}

Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes out(words.size() * 4);
  size_t i = 0;
  for (uint32_t w : words) PutU32(out, 4 * i++, w);
  return out;
}

// The search resumes one character after a match, not after its end, so overlapping matches would
// count separately.
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The undamaged file that most tests here start from, changing a copy of its bytes. String 0 has
// to stay "hello", because a test reads it back by index.
Bytes ValidFile() {
  orvbuild::GameFileBuilder b;
  b.header().project = "FileTest";
  b.add_code("kwl_Script_a");
  b.add_string(0, "hello");
  b.add_variable(0, "score_total");
  b.add_room(0, "room_a", 64, 64);
  return b.build();
}

// The loader works on process-wide state, so this fixture sets the globals it reads before a test
// and clears what it left behind afterwards. Tests pass their own byte vectors to the loader and
// keep them alive for as long as they use the tables.
class GameFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_CommandLine.headless = true;
    g_CodeErrorAbort = false;
    g_log.clear();
    Console_EnableDebugOutput();
    g_ConsoleLogHook = Capture;
  }
  void TearDown() override {
    g_ConsoleLogHook = nullptr;
    g_CodeErrorAbort = false;
    // The loader remembers the block it was given by address, and the test's local vector is
    // already destroyed here. The tables have to be dropped before another test looks anything up
    // in them.
    GameData_ForgetTables();
    GameHeader_Free();
  }
};

TEST_F(GameFileTest, SyntheticFilesTable) {
  const Bytes valid = ValidFile();
  // Offset of the last chunk (for damaging its length).
  uint32_t lastChunk = 8;
  // Steps from chunk to chunk by 8 header bytes plus the stored length, starting after the
  // container's own 8 bytes. When the loop ends, lastChunk is the offset of the final chunk's tag.
  for (uint32_t at = 8; at < valid.size(); at += 8 + GetU32(valid, at + 4)) lastChunk = at;

  // The two flags are the expected results of the two passes, which differ on purpose. An unknown
  // chunk passes the pre-scan and fails processing, while a code table too large for its chunk is
  // reported and still lets both succeed. The number in the ZZZZ message is the tag as an integer:
  // four bytes of 0x5A give 1515870810.
  const struct {
    const char* name;
    std::function<Bytes()> make;
    bool preScan;
    bool process;
    const char* message;  // expected in the console text ("" for none)
  } cases[] = {
      {"valid", [&] { return valid; }, true, true, ""},
      {"only the container", [] { return Words({gamedata::TAG_FORM, 0}); }, true, true, ""},
      {"truncated", [&] { return Bytes(valid.begin(), valid.end() - 10); }, false, false,
       "Error attempting to load wad file with unexpected size"},
      {"wrong FORM length", [&] { Bytes f = valid; PutU32(f, 4, GetU32(f, 4) + 4); return f; }, false, false,
       "szFORM"},
      {"shorter than a container", [] { return Bytes{'F', 'O', 'R'}; }, false, false,
       "Error attempting to load wad file with unexpected size 3 szFORM 0"},
      {"unknown chunk", [&] { Bytes f = valid; AppendChunk(f, gamedata::MakeTag('Z', 'Z', 'Z', 'Z'), Words({1})); return f; },
       true, false, "unknown Chunk ZZZZ:1515870810\n"},
      {"chunk past the end", [&] { Bytes f = valid; PutU32(f, lastChunk + 4, GetU32(f, lastChunk + 4) + 64); return f; },
       false, false, "Damaged game data: a chunk runs past the end of the file"},
      {"code table past its chunk", [&] { Bytes f = valid; AppendChunk(f, gamedata::TAG_CODE, Words({1000000, 0})); return f; },
       true, true, "Damaged game data: chunk CODE"},
      {"nine-slice chunk", [&] { Bytes f = valid; AppendChunk(f, gamedata::TAG_NINE, Words({0})); return f; },
       true, true, "Nine-slice resource type not handled yet\n"},
  };
  for (const auto& c : cases) {
    // Without this, a message from an earlier case could satisfy the search for this one.
    g_log.clear();
    g_CodeErrorAbort = false;
    Bytes file = c.make();
    EXPECT_EQ(LoadGameData_PreScan(file.data(), file.size()), c.preScan) << c.name;
    // Processing runs even when the pre-scan has refused the file, so it must reject damaged bytes
    // by itself and not rely on the first pass.
    EXPECT_EQ(LoadGameData_ProcessChunks(file.data(), file.size()), c.process) << c.name;
    if (c.message[0] != '\0') {
      EXPECT_NE(g_log.find(c.message), std::string::npos) << c.name << "\n" << g_log;
    }
    if (c.process) {
      EXPECT_EQ(g_log.find("unknown Chunk"), std::string::npos) << c.name;
    }
    // `file` dies at the end of this iteration, so the tables must let go of it now and not at
    // TearDown.
    GameData_ForgetTables();
  }
}

// Counts the chunks with the plain walker first, then expects the same number of "Process Chunk: "
// lines. A chunk that the dispatcher passed over in silence would make the two differ.
TEST_F(GameFileTest, EveryChunkOfABuiltFileIsDispatched) {
  Bytes file = ValidFile();
  int chunks = 0;
  ASSERT_TRUE(GameData_WalkChunks(file.data(), file.size(), [&](const GameDataChunk&) { ++chunks; }));
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  // Checked before ProcessChunks runs, which shows that the header and the string table are
  // handled by the pre-scan.
  EXPECT_NE(g_log.find("Get Header Information\n"), std::string::npos);
  EXPECT_NE(g_log.find("ID_STRG\n"), std::string::npos);
  ASSERT_TRUE(LoadGameData_ProcessChunks(file.data(), file.size()));
  EXPECT_EQ(CountOf(g_log, "Process Chunk: "), chunks);
  EXPECT_NE(g_log.find("Process Chunk: GEN8   "), std::string::npos);
  EXPECT_NE(g_log.find("Process Chunk: ROOM"), std::string::npos);
  EXPECT_GE(g_GameData.stringCount, 1);
  EXPECT_STREQ(GameData_GetString(0), "hello");
  EXPECT_EQ(GameData_GetString(-1), nullptr);
  EXPECT_TRUE(GameData_Contains(file.data() + 8));
  // The block's range is half open: the address one past the last byte does not belong to it.
  EXPECT_FALSE(GameData_Contains(file.data() + file.size()));
}

// An embedder may make the global object before the game loads: the game keeps
// it, and the collector's roots still hang on it.
TEST_F(GameFileTest, AGlobalObjectMadeBeforeTheGameStillHoldsTheRoots) {
  // The roots are shared by the whole process. Releasing them first keeps a container made by an
  // earlier test from passing for the one this load should attach.
  GC_ReleaseRoots();
  Variable_CreateGlobalObject(8);
  QkObjectBase* const global = g_GlobalObject;
  Bytes file = ValidFile();
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  ASSERT_TRUE(LoadGameData_ProcessChunks(file.data(), file.size()));
  // Compares pointers, not contents: a load that replaced the object with an equal one would leave
  // the embedder holding a stale pointer.
  EXPECT_EQ(g_GlobalObject, global);
  ASSERT_NE(g_GCRootContainer, nullptr);
  const RValue* roots = global->FindMember("@@ObjectContainer@@");
  ASSERT_NE(roots, nullptr);
  EXPECT_EQ(roots->obj, g_GCRootContainer);
  GC_ReleaseRoots();
}

// What the engine rooted before the game loaded (a root container made then)
// hangs on the game's global object with the rest of the roots.
TEST_F(GameFileTest, WhatWasRootedBeforeTheGameHangsOnItsGlobalObject) {
  GC_ReleaseRoots();
  QkObjectBase* kept = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  // With the roots just released, this call makes the root container before any game exists. The
  // load then has to attach what it finds instead of starting with an empty container.
  GCRootContainer_Add(kept);
  Bytes file = ValidFile();
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  ASSERT_TRUE(LoadGameData_ProcessChunks(file.data(), file.size()));
  ASSERT_NE(g_GCRootContainer, nullptr);
  const RValue* roots = g_GlobalObject->FindMember("@@ObjectContainer@@");
  ASSERT_NE(roots, nullptr);
  EXPECT_EQ(roots->obj, g_GCRootContainer);
  // The member pointing at a container is not enough: a fresh container would pass the checks
  // above but would have lost `kept`.
  EXPECT_TRUE(g_GCRootContainer->Contains(kept));
  GC_ReleaseRoots();
}

// A global object kept from one load to the next (the variable ids are made
// anew at each) holds the roots under the member's id of the new load: its old
// id may now name a game's global, and writing that global drops nothing.
TEST_F(GameFileTest, AGlobalObjectKeptAcrossLoadsHoldsTheRootsUnderTheNewIds) {
  GC_ReleaseRoots();
  Bytes file = ValidFile();
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  ASSERT_TRUE(LoadGameData_ProcessChunks(file.data(), file.size()));
  QkObjectBase* const global = g_GlobalObject;
  const int32_t before = Variable_FindId("@@ObjectContainer@@");
  ASSERT_GE(before, 0);
  // The second load uses the same bytes without unloading, so the global object survives while the
  // variable ids are assigned again.
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  ASSERT_TRUE(LoadGameData_ProcessChunks(file.data(), file.size()));
  ASSERT_EQ(g_GlobalObject, global);
  // FindMember goes by name and so through the new load's id. It would find nothing if the roots
  // were still filed only under an id that no longer belonged to this name.
  const RValue* roots = global->FindMember("@@ObjectContainer@@");
  ASSERT_NE(roots, nullptr);
  EXPECT_EQ(roots->obj, g_GCRootContainer);
  GC_ReleaseRoots();
}

TEST_F(GameFileTest, UnknownAndEmptyChunksDoNotStopTheWalk) {
  Bytes file = ValidFile();
  AppendChunk(file, gamedata::MakeTag('Q', 'Q', 'Q', '1'), Words({7}));
  AppendChunk(file, gamedata::TAG_SPRT, {});  // length 0: its reader is not called
  AppendChunk(file, gamedata::MakeTag('Q', 'Q', 'Q', '2'), Words({7}));
  AppendChunk(file, gamedata::TAG_ROOM, Words({0}));
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  // The result is false because of the two unknown chunks, yet the walk goes on to the end. The
  // counts below prove it, since the second ROOM chunk lies behind both of them.
  EXPECT_FALSE(LoadGameData_ProcessChunks(file.data(), file.size()));
  EXPECT_EQ(CountOf(g_log, "unknown Chunk QQQ"), 2);
  EXPECT_EQ(CountOf(g_log, "SPRT_Load:"), 0);
  EXPECT_EQ(CountOf(g_log, "Process Chunk: ROOM"), 2);  // the built one and the one after the unknowns
}

TEST_F(GameFileTest, FeatureListKeepsTextsAndSkipsBadOffsets) {
  Bytes file = ValidFile();
  // The feature texts go after the chunk: offsets are from the start of the file.
  size_t chunkAt = file.size();
  // The chunk's data is a count of 3, three offsets to be filled in below, and then the text at
  // byte 16 of the data. The zeros after "wide" give it its terminator.
  Bytes feat = Words({3, 0, 0, 0});
  feat.insert(feat.end(), {'w', 'i', 'd', 'e', 0, 0, 0, 0});
  AppendChunk(file, gamedata::TAG_FEAT, feat);
  // chunkAt + 8 is the start of the data and + 16 skips the count and the three offsets, which
  // lands on the "w".
  PutU32(file, chunkAt + 8 + 4, static_cast<uint32_t>(chunkAt + 8 + 16));  // "wide"
  PutU32(file, chunkAt + 8 + 8, 0x7FFFFFF0u);                              // outside the file
  // The last valid offset of the file. It is an empty text, terminated inside the block, and so
  // tests the upper edge of the range check.
  PutU32(file, chunkAt + 8 + 12, static_cast<uint32_t>(file.size() - 1));  // last byte: a NUL
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  ASSERT_TRUE(LoadGameData_ProcessChunks(file.data(), file.size()));
  EXPECT_TRUE(LoadGameData_HasFeature("wide"));
  EXPECT_FALSE(LoadGameData_HasFeature("narrow"));
  // A bad offset leaves a null entry and does not shorten the list, so code that goes through the
  // features has to expect null between valid texts.
  EXPECT_EQ(g_GameData.featureCount, 3);
  EXPECT_EQ(g_GameData.features[1], nullptr);
}

TEST_F(GameFileTest, ProjectNameOffsetOutsideTheBlockIsNoName) {
  Bytes file = ValidFile();
  uint32_t gen8 = 8;
  // The patch below relies on the header being the first chunk, so this stops the test if the
  // builder ever changes that order.
  ASSERT_EQ(GetU32(file, gen8), gamedata::TAG_GEN8);
  PutU32(file, gen8 + 8 + gamedata::GEN8_PROJECT_NAME, 0xFFFFFF00u);
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  // The offset is dropped without failing the pre-scan, which leaves the name null. Readers of the
  // header must allow for that.
  EXPECT_EQ(g_GameHeader.projectName, nullptr);
}

// Exists to give the registry something to resolve to. The tests load references to it and never
// call it.
void NoOpBuiltin(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(GameFileTest, FunctionReferencesResolveThroughTheRegistry) {
  // The registry outlives a single test and three tests use this name, so it is added only if none
  // of them has done so yet.
  if (Function_FindBuiltin("gamefile_test_builtin") < 0) Function_Add("gamefile_test_builtin", NoOpBuiltin, 0, false);
  orvbuild::GameFileBuilder b;
  b.add_function(0, "gamefile_test_builtin");
  Bytes file = b.build();
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  EXPECT_TRUE(LoadGameData_ProcessChunks(file.data(), file.size()));
}

TEST_F(GameFileTest, AFunctionReferencePatchesItsOccurrences) {
  if (Function_FindBuiltin("gamefile_test_builtin") < 0) Function_Add("gamefile_test_builtin", NoOpBuiltin, 0, false);
  const int32_t id = Function_FindBuiltin("gamefile_test_builtin");
  orvbuild::GameFileBuilder b;
  b.add_function(0, "gamefile_test_builtin");
  Bytes file = b.build();
  // Two call sites in a code run appended after the chunks: {instruction, operand}
  // twice; the operand words chain by their byte distance.
  size_t runAt = file.size() + 8;
  // The first call site is a pushref (the break word with sub-code 0xFFF5).
  AppendChunk(file, gamedata::MakeTag('D', 'A', 'F', 'L'), Words({0xFF00FFF5u, 8, 0x12340000u, 0}));
  // Looks for the function chunk by its tag. The loop has no end test, so it depends on the
  // builder having written that chunk, which add_function above asks for.
  uint32_t funcAt = 8;
  while (GetU32(file, funcAt) != gamedata::TAG_FUNC) funcAt += 8 + GetU32(file, funcAt + 4);
  // Past the 8 header bytes come a 4-byte count and then the entry: name at +0, number of
  // occurrences at +4, offset of the first operand at +8.
  PutU32(file, funcAt + 8 + 4 + 4, 2);                                       // occurrences
  PutU32(file, funcAt + 8 + 4 + 8, static_cast<uint32_t>(runAt + 4));      // first operand
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  ASSERT_TRUE(LoadGameData_ProcessChunks(file.data(), file.size()));
  // An operand first holds the distance to the next one: 8 at runAt + 4 leads to runAt + 12. The
  // loader must read that link before it writes the id over it. The word in front decides the
  // form, so this operand gets the extra bits while the second gets the bare id.
  EXPECT_EQ(GetU32(file, runAt + 4), static_cast<uint32_t>(id) | 0x5000000u);  // after a 0xFFF5 word
  EXPECT_EQ(GetU32(file, runAt + 12), static_cast<uint32_t>(id));
  EXPECT_EQ(GetU32(file, runAt + 8), 0x12340000u);  // instructions untouched
}

TEST_F(GameFileTest, AnOccurrenceChainLeavingTheFileStopsThere) {
  if (Function_FindBuiltin("gamefile_test_builtin") < 0) Function_Add("gamefile_test_builtin", NoOpBuiltin, 0, false);
  orvbuild::GameFileBuilder b;
  b.add_function(0, "gamefile_test_builtin");
  Bytes file = b.build();
  size_t runAt = file.size() + 8;
  // The single operand claims that the next one lies 0x7FFFFFF0 bytes further on, far outside the
  // file. Together with the huge count below, this makes the chain leave the block at its second
  // step.
  AppendChunk(file, gamedata::MakeTag('D', 'A', 'F', 'L'), Words({0, 0x7FFFFFF0u}));
  uint32_t funcAt = 8;
  while (GetU32(file, funcAt) != gamedata::TAG_FUNC) funcAt += 8 + GetU32(file, funcAt + 4);
  PutU32(file, funcAt + 8 + 4 + 4, 1000000);  // far more occurrences than words
  PutU32(file, funcAt + 8 + 4 + 8, static_cast<uint32_t>(runAt + 4));
  ASSERT_TRUE(LoadGameData_PreScan(file.data(), file.size()));
  // A broken chain is reported but does not fail the load, so the return value alone does not tell
  // a caller that the file was damaged.
  ASSERT_TRUE(LoadGameData_ProcessChunks(file.data(), file.size()));
  EXPECT_NE(g_log.find("Damaged game data: chunk FUNC"), std::string::npos) << g_log;
}

using GameFileDeathTest = GameFileTest;

TEST_F(GameFileDeathTest, AnUnresolvableFunctionEndsTheProcessWithStatus1) {
  // In this style the child runs the test binary afresh up to the EXPECT_EXIT instead of
  // continuing from a fork, so threads in the parent cannot disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  orvbuild::GameFileBuilder b;
  b.add_function(0, "no_such_builtin_anywhere");
  Bytes file = b.build();
  // The expected text is matched against the child's stderr, so the hook is pointed there: text
  // gathered in g_log would be lost with the child. The return values are ignored because the
  // process should end inside the calls, and if it does not, the check fails.
  EXPECT_EXIT(
      {
        g_ConsoleLogHook = [](const char* text) { std::fputs(text, stderr); };
        LoadGameData_PreScan(file.data(), file.size());
        LoadGameData_ProcessChunks(file.data(), file.size());
      },
      ::testing::ExitedWithCode(1), "Error on load\nUnable to find function no_such_builtin_anywhere");
}

TEST_F(GameFileDeathTest, AMissingGameFileEndsTheProcessWithStatus1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both the bundle root and the save area point at directories that do not exist, so neither
  // place the loader looks in can supply the file.
  EXPECT_EXIT(
      {
        g_ConsoleLogHook = [](const char* text) { std::fputs(text, stderr); };
        LoadSave_SetBundleRoot("/nonexistent-orv/");
        LoadSave_SetSaveArea("/nonexistent-orv-save/");
        EngineString_Set(g_CommandLine.gamePath, "/nonexistent-orv/missing.unx", __FILE__, __LINE__);
        RunnerLoadGame();
      },
      ::testing::ExitedWithCode(1), "FAILED to load File");
  // The second case has no game path at all. The empty pattern matches any output, so just the
  // exit status is tested. The roots set in the first child do not carry over, as each statement
  // runs in its own process.
  EXPECT_EXIT(
      {
        EngineString_Free(g_CommandLine.gamePath);
        RunnerLoadGame();
      },
      ::testing::ExitedWithCode(1), "");
}

// Adds a temporary directory that serves as the bundle root, with the save area in its save/
// folder, so that RunnerLoadGame can be run on real files. Tests put their files there with Write
// before they call it.
class RunnerLoadGameTest : public GameFileTest {
 protected:
  void SetUp() override {
    GameFileTest::SetUp();
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/orv_gamefile_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // Copied into a string before the root is changed, so that TearDown can put the old one back
    // whatever happens to the returned pointer.
    old_bundle_ = LoadSave_GetBundleRoot();
    LoadSave_SetBundleRoot((root_ + "/").c_str());
    LoadSave_SetSaveArea((root_ + "/save/").c_str());
    LoadSave_SetWorkingDirectoryFromPath(nullptr);
  }
  void TearDown() override {
    // The loaded game goes first, while its path and directories are still set. The base class
    // clears the tables and the header last, in the reverse order of SetUp.
    UnloadGameData();
    EngineString_Free(g_CommandLine.gamePath);
    LoadSave_SetBundleRoot(old_bundle_.c_str());
    LoadSave_SetSaveArea(nullptr);
    LoadSave_SetWorkingDirectoryFromPath(nullptr);
    fs::remove_all(root_);
    GameFileTest::TearDown();
  }
  void Write(const std::string& path, const Bytes& bytes) {
    // Creates missing parent folders, which is how the save folder comes to exist, as SetUp makes
    // just the root.
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary, so it is flushed and closed when this statement ends, and the
    // loader that runs next sees the complete file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  std::string root_, old_bundle_;
};

TEST_F(RunnerLoadGameTest, ReadsTheFileOptionsAndSideFile) {
  Bytes file = ValidFile();
  Write(root_ + "/My Game.unx", file);
  std::ofstream(root_ + "/options.ini") << "[Linux]\nDisplayName=Ini Name\n";
  // A side file with a DBGI table: entries {1, 0}, offsets {x, y}.
  Bytes side = Words({gamedata::TAG_FORM, 0});
  // The data is two lists with their counts: 2 entries {1, 0} and 2 offsets {40, 44}. The side
  // file is 8 + 8 + 24 = 40 bytes long at this point, so offset 40 is the first byte after the
  // chunk.
  AppendChunk(side, gamedata::MakeTag('D', 'B', 'G', 'I'), Words({2, 1, 0, 2, 40, 44}));
  side.resize(side.size() + 16, 0);  // data the offsets point at lie in the block
  // The resize went round AppendChunk, so the container length must be corrected by hand: 56 bytes
  // in all, less 8, is 48.
  PutU32(side, 4, static_cast<uint32_t>(side.size() - 8));
  // The name differs from "My Game.unx" on purpose. The loader has to turn it into lower case and
  // put an underscore for the space to find this file.
  Write(root_ + "/my_game.qkdebug", side);
  EngineString_Set(g_CommandLine.gamePath, (root_ + "/My Game.unx").c_str(), __FILE__, __LINE__);
  RunnerLoadGame();
  ASSERT_NE(GameData_Block(), nullptr);
  EXPECT_EQ(GameData_Size(), file.size());
  EXPECT_EQ(std::string(LoadSave_GetWorkingDirectory()), root_ + "/");
  EXPECT_NE(g_log.find("INI DisplayName=Ini Name\n"), std::string::npos) << g_log;
  EXPECT_EQ(g_log.find("not in bundle"), std::string::npos);
  // The side file was looked up as the bundle spells it.
  EXPECT_NE(g_log.find("Process Chunk: DBGI   24\n"), std::string::npos) << g_log;
  ASSERT_NE(LoadGameData_GetDebugInfo(0), nullptr);
  // Lookups go through the entry list: 0 picks offset 44 and 1 picks offset 40, hence 4 bytes
  // lower. Using the index directly on the offsets would give the opposite sign. Index 2 is past
  // the two entries and gives null.
  EXPECT_EQ(LoadGameData_GetDebugInfo(1), LoadGameData_GetDebugInfo(0) - 4);
  EXPECT_EQ(LoadGameData_GetDebugInfo(2), nullptr);
  // The header is read here, after RunnerLoadGame has taken in the options file, and the name from
  // that file is the one that ends up in it.
  ASSERT_TRUE(LoadGameData_PreScan(GameData_Block(), GameData_Size()));
  EXPECT_STREQ(g_GameHeader.displayName, "Ini Name");
  EXPECT_TRUE(LoadGameData());
}

TEST_F(RunnerLoadGameTest, AFileOnlyInTheSaveAreaIsReadFromThere) {
  Bytes file = ValidFile();
  Write(root_ + "/save/saved.unx", file);
  // A bare file name, not a full path: the bundle is tried first, and the message checked below
  // shows that the lookup then fell back to the save area.
  EngineString_Set(g_CommandLine.gamePath, "saved.unx", __FILE__, __LINE__);
  RunnerLoadGame();
  EXPECT_NE(g_log.find("not in bundle\n"), std::string::npos);
  EXPECT_EQ(GameData_Size(), file.size());
  // A path without a separator looks for no options file.
  EXPECT_EQ(g_log.find("Checking if INIFile exists"), std::string::npos);
}

// Runs the built runner as a separate program, so it covers the start-up and the exit status that
// the calls inside this process cannot show. It is skipped where the binary or a display is
// absent.
TEST(RunnerProgram, StartsOnABuiltFileAndFailsOnAMissingOne) {
  char pattern[] = "/tmp/orv_gamefile_run.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string root = pattern;
  orvbuild::GameFileBuilder b;
  // No room: the game ends as soon as it starts, so the runner returns by itself.
  b.header().project = "RunTest";
  Bytes bytes = b.build();
  std::ofstream(root + "/game.unx", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  auto run = [&](const std::string& game, std::string* output) { return RunProgram("-headless -game " + game, output); };
  if (!fs::exists(std::string(ORV_BUILD_DIR) + "/orvolith")) GTEST_SKIP() << "runner not built";
  if (!HaveDisplay()) GTEST_SKIP() << "needs a display (scripts/test-env)";
  std::string out;
  EXPECT_EQ(run(root + "/game.unx", &out), 0) << out;
  EXPECT_NE(out.find("QkC lookup took"), std::string::npos) << out;
  EXPECT_NE(out.find("Run_Start"), std::string::npos) << out;
  EXPECT_EQ(out.find("Failed to load the game"), std::string::npos) << out;
  // Emptied so that text from the successful run cannot satisfy the check on the failing one.
  out.clear();
  EXPECT_EQ(run(root + "/missing.unx", &out), 1) << out;
  EXPECT_NE(out.find("FAILED to load File"), std::string::npos) << out;
  fs::remove_all(root);
}

}  // namespace

namespace {

// The options chunk sets the language options the game was made with: arrays
// copy on write (bit 29 set), lenient numbers (bit 31 set) and a bound method's
// other kept as the caller's other (bit 32 set).
TEST(GameOptions, OptionBitsSetTheLanguageOptions) {
  // Two of the columns are the inverse of their bit: strictNumbers is false when bit 31 is set,
  // and methodOther is false when bit 32 is set. The second row sets both and leaves out bit 29,
  // so all three come out false. The third has bits 29 and 31, which gives true, false, true.
  const struct {
    uint64_t bits;
    bool copyOnWrite, strictNumbers, methodOther;
  } cases[] = {
      {gamedata::OPTION_DEFAULT_BITS, true, true, true},
      {(1ull << 4) | (1ull << 31) | (1ull << 32), false, false, false},
      {(1ull << 29) | (1ull << 31), true, false, true},
  };
  g_CommandLine.headless = true;
  for (const auto& c : cases) {
    orvbuild::GameFileBuilder b;
    b.header().project = "OptionTest";
    b.options().bits = c.bits;
    b.add_room(0, "room_a", 64, 64);
    // Run before each load, as both tests of this suite do, so every pass goes through the same
    // start as a fresh game.
    Boot_StartAreas();
    LoadedGame game;
    ASSERT_TRUE(game.Load(b.build()));
    EXPECT_EQ(g_ArrayCopyOnWrite, c.copyOnWrite) << std::hex << c.bits;
    EXPECT_EQ(g_StrictNumberParse, c.strictNumbers) << std::hex << c.bits;
    EXPECT_EQ(g_MethodCallOther, c.methodOther) << std::hex << c.bits;
    game.EndPass();
  }
  // These globals outlive the test and the last row leaves strict numbers off, so they are set
  // back to the values of the default row.
  g_ArrayCopyOnWrite = g_StrictNumberParse = g_MethodCallOther = true;
}

// A restart into a game whose options chunk is of another version (read as no
// chunk at all) runs with the defaults, except the options of bits 27 to 36:
// the inclusive collision and the language options stay as the first game set
// them.
TEST(GameOptions, ARestartKeepsTheOptionsOfBits27To36) {
  g_CommandLine.headless = true;
  orvbuild::GameFileBuilder first;
  first.header().project = "OptionTest";
  // Bits 27, 31 and 32 lie inside the range that a restart keeps and bit 21 lies outside it. The
  // colour below is not part of the bits at all, so both sides of the rule are covered.
  first.options().bits = (1ull << 27) | (1ull << 31) | (1ull << 32) | (1ull << 21);
  first.options().window_colour = 0x123456;
  first.add_room(0, "room_a", 64, 64);
  Boot_StartAreas();
  {
    LoadedGame game;
    ASSERT_TRUE(game.Load(first.build()));
    game.EndPass();
  }
  orvbuild::GameFileBuilder second;
  second.header().project = "OptionTest";
  second.add_room(0, "room_a", 64, 64);
  std::vector<uint8_t> bytes = second.build();
  const uint8_t tag[] = {'O', 'P', 'T', 'N'};
  // Finds the chunk by the bytes of its tag instead of walking the file, and takes the first
  // match.
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(tag), std::end(tag));
  ASSERT_NE(at, bytes.end());
  // Tag, length and marker take 4 bytes each, which puts the version at byte 12. Changing it makes
  // the loader pass over the whole chunk.
  at[12] = 1;  // the version word after the tag, the length and the marker
  Boot_StartAreas();
  LoadedGame game;
  ASSERT_TRUE(game.Load(std::move(bytes)));
  // Bit 27 and the two cleared language options come from the first game, since the second game's
  // chunk was not read. The cursor, the error display and the colour show the defaults: 0x123456
  // has given way to 0xFFFFFF.
  EXPECT_TRUE(Options_Flag(kOptionCollisionMode));
  EXPECT_FALSE(g_StrictNumberParse);
  EXPECT_FALSE(g_MethodCallOther);
  EXPECT_TRUE(Options_Flag(kOptionShowCursor));
  EXPECT_FALSE(Options_Flag(kOptionShowErrors));
  EXPECT_EQ(g_Options.windowColour, 0xFFFFFFu);
  game.EndPass();
  // The kept bits would otherwise reach later tests in this process in the same way as they
  // survived the restart here.
  g_Options.bits = 0;
  g_ArrayCopyOnWrite = g_StrictNumberParse = g_MethodCallOther = true;
}

}  // namespace
