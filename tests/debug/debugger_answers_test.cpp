// The debugger's read commands over the link: a scripted client asks for the
// update and the state, alone and batched, and for the game-data and
// debug-information packets, and reads every field back.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "debugger_client.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_tables.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/debugger_answers.h"
#include "runtime/debug/debugger_game_data.h"
#include "runtime/debug/debugger_out.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/debug/debugger_link_status.h"
#include "runtime/debug/debugger_values.h"
#include "runtime/debug/profiler.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/run/frame.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_link.h"
#include "runtime/script/variable_access.h"
#include "runtime/ui/layer/uilr_reader.h"
#include "runtime/value/instance.h"
#include "runtime/value/variable_ids.h"
#include "support/capture_console.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

namespace {

class DebuggerAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    port = FreePort();
    ASSERT_TRUE(DebugLink_Start(port, false));
    client = std::make_unique<DebuggerClient>(port);
    ASSERT_TRUE(client->Login());
    ASSERT_TRUE(TickUntil([] { return Debug_IsConnected(); }));
  }
  void TearDown() override {
    client.reset();
    DebugLink_Stop();
    g_RunTiming.pacingEnabled = true;
    g_DebugNameLimit = 100000;
  }
  // Reads the header of an answer and checks it.
  Reader Answer(uint32_t command) {
    const std::string bytes = client->Answer();
    Reader r(bytes);
    EXPECT_EQ(r.U32(), 0xBE11C0DEu);
    EXPECT_EQ(r.U32(), uint32_t(bytes.size()));
    EXPECT_EQ(r.U32(), command);
    return r;
  }
  // The rest of an update body after its sequence number.
  void ReadUpdateAfterSequence(Reader& r, std::vector<std::pair<int, std::string>>* events, std::string* text) {
    const uint32_t samples = r.U32();
    for (uint32_t i = 0; i < samples; i++) r.F32();
    r.S32();  // fps
    r.U32();  // used memory
    r.U64();  // free memory
    const uint16_t count = r.U16();
    for (uint16_t i = 0; i < count; i++) {
      const int kind = r.U16();
      events->emplace_back(kind, r.String());
    }
    *text = r.String();
    EXPECT_EQ(r.S32(), 0);  // the profiler is off: no frame data
  }
  void ReadStateRunning(Reader& r, uint32_t* globals, uint32_t* instances) {
    EXPECT_EQ(r.U32(), 0u);  // not paused
    *globals = r.U32();
    for (uint32_t i = 0; i < *globals; i++) {
      if (r.S32() == -1) r.String();
      r.U32();  // kind of a real
      r.F64();
    }
    for (int i = 0; i < 6; i++) r.U32();
    *instances = r.U32();
  }

  int port = 0;
  std::unique_ptr<DebuggerClient> client;
  CaptureConsole console;
};

TEST_F(DebuggerAnswers, UpdateCarriesEventsConsoleTextAndAppliesItsFlags) {
  Debug_AddEvent(2, "Room switch from %s to %s", "rm_a", "rm_b");
  g_ConsoleLogHook("hello debugger\n");  // as the console hands every text on
  client->Packet(1, {77, 2});  // sequence 77, frame-rate limit off
  Reader r = Answer(1);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 77u);
  std::vector<std::pair<int, std::string>> events;
  std::string text;
  ReadUpdateAfterSequence(r, &events, &text);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.Left(), 0u);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, 2);
  EXPECT_EQ(events[0].second, "Room switch from rm_a to rm_b");
  EXPECT_NE(text.find("hello debugger\n"), std::string::npos);
  EXPECT_FALSE(g_RunTiming.pacingEnabled);
  EXPECT_EQ(Debug_EventCount(), 0);  // handed over
  // A second update turns the limit on again and has no events left.
  client->Packet(1, {78, 0});
  Reader again = Answer(1);
  again.U32();
  EXPECT_EQ(again.U32(), 78u);
  events.clear();
  ReadUpdateAfterSequence(again, &events, &text);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(g_RunTiming.pacingEnabled);
}

TEST_F(DebuggerAnswers, StateOfARunningGameWithoutFlagsIsItsCounts) {
  client->Packet(11, {0});
  const std::string bytes = client->Answer();
  EXPECT_EQ(bytes.size(), 12u + 4 + 4 + 24 + 4);
  Reader r(bytes.substr(12));
  uint32_t globals = 0, instances = 0;
  ReadStateRunning(r, &globals, &instances);
  EXPECT_EQ(globals, 0u);
  EXPECT_EQ(instances, 0u);
}

TEST_F(DebuggerAnswers, GlobalsAreSentWithTheirNamesUnlessTheDebuggerKnowsThem) {
  if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(16);
  const int32_t id = Variable_GetOrAddId("debugger_test_lives");
  RValue three;
  RValue_SetReal(&three, 3);
  g_GlobalObject->AddValueMember("debugger_test_lives", &three, 0);
  client->Packet(11, {0x08});
  Reader r = Answer(11);
  EXPECT_EQ(r.U32(), 0u);
  const uint32_t count = r.U32();
  bool found = false;
  for (uint32_t i = 0; i < count; i++) {
    const int32_t ref = r.S32();
    std::string name;
    if (ref == -1) name = r.String();
    const uint32_t kind = r.U32();
    EXPECT_EQ(kind, 0u);
    const double value = r.F64();
    if (name == "debugger_test_lives") {
      found = true;
      EXPECT_EQ(value, 3.0);
    }
  }
  EXPECT_TRUE(found);
  // Once the game data named it, only its number goes.
  g_DebugNameLimit = id + 1;
  client->Packet(11, {0x08});
  Reader known = Answer(11);
  known.U32();
  const uint32_t again = known.U32();
  bool numbered = false;
  for (uint32_t i = 0; i < again; i++) {
    const int32_t ref = known.S32();
    if (ref == -1) known.String();
    known.U32();
    known.F64();
    numbered = numbered || ref == id - 100000;
  }
  EXPECT_TRUE(numbered);
}

TEST_F(DebuggerAnswers, StateWhilePausedWithoutInterpretedCode) {
  client->Command(kDebugCmdPause);
  ASSERT_TRUE(TickUntil([] { return Debug_IsPaused(); }));
  client->Packet(11, {0x01 | 0x02 | 0x04});
  Reader r = Answer(11);
  EXPECT_EQ(r.U32(), 1u);
  r.U32();
  r.U64();  // memory
  EXPECT_EQ(r.U64(), ~uint64_t(0));  // no interpreter frame
  EXPECT_EQ(r.U32(), 0u);            // globals not asked for
  r.String();                        // console text
  for (int i = 0; i < 6; i++) r.U32();
  EXPECT_EQ(r.U32(), 0u);   // no room: no instances
  EXPECT_EQ(r.U32(), 40u);  // render state
  for (int i = 0; i < 40; i++) r.U32();
  const uint32_t textures = r.U32(), surfaces = r.U32();
  for (uint32_t i = 0; i < textures; i++) r.S32();
  for (uint32_t i = 0; i < surfaces; i++) {
    r.S32();
    r.S32();
  }
  EXPECT_EQ(r.String(), "");  // no error waiting
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebuggerAnswers, ABatchAnswersEachItemAfterItsCommand) {
  client->Packet(19, {2, 1, 5, 0, 11, 0});
  Reader r = Answer(19);
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 5u);
  std::vector<std::pair<int, std::string>> events;
  std::string text;
  ReadUpdateAfterSequence(r, &events, &text);
  EXPECT_EQ(r.U32(), 11u);
  uint32_t globals = 0, instances = 0;
  ReadStateRunning(r, &globals, &instances);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.Left(), 0u);
  // A batch that claims more items than it holds answers those it holds.
  client->Packet(19, {1000000, 15});
  Reader big = Answer(19);
  EXPECT_EQ(big.U32(), 1u);
  EXPECT_EQ(big.U32(), 15u);
  EXPECT_EQ(big.U32(), 0xFFFFFFFFu);
}

TEST_F(DebuggerAnswers, WithoutASideFileTheDebugInformationIsEmpty) {
  client->Packet(21, {});
  const std::string bytes = client->Answer();
  ASSERT_EQ(bytes.size(), 12u);
  Reader r(bytes);
  EXPECT_EQ(r.U32(), 0xBE11C0DEu);
  EXPECT_EQ(r.U32(), 12u);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_NE(console.text.find("Debug_SendQkDebug: packet size 12\n"), std::string::npos);
}

void NoCode(CInstance*, CInstance*) {}

TEST_F(DebuggerAnswers, GameDataListsTheGamesCodeObjectsRoomsAndNames) {
  static ScriptTableRow rows[] = {KwlRow("kwl_Object_obj_ball_Step_0", NoCode, nullptr),
                                  KwlRow("kwl_Object_obj_ball_Create_0", NoCode, nullptr)};
  static CompiledCodeModule module = {nullptr, 0, 0, 0, 2, nullptr, nullptr, rows, nullptr};
  g_CommandLine.headless = true;
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  CompiledCode_SetModule(&module);
  orvbuild::GameFileBuilder b;
  b.header().project = "DebuggerGameData";
  const int step = b.add_code("kwl_Object_obj_ball_Step_0");
  const int create = b.add_code("kwl_Object_obj_ball_Create_0");
  orvbuild::Object& ball = b.add_object(0, "obj_ball");
  ball.on(gamedata::EV_STEP, 0, step).on(gamedata::EV_CREATE, 0, create);
  ball.solid = true;
  b.add_object(1, "obj_plain");
  b.add_room(0, "room_one", 320, 240).place(0, 16, 16);
  LoadedGame game;
  ASSERT_TRUE(game.Load(b.build()));

  client->Packet(2, {});
  Reader r = Answer(2);
  auto tag = [&](const char* text) {
    EXPECT_EQ(r.U32(), uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
                           uint32_t(uint8_t(text[2])) << 8 | uint8_t(text[3]))
        << text;
  };
  tag("VER_");
  EXPECT_EQ(r.U32(), 22u);
  EXPECT_EQ(r.U32(), 6u);
  tag("CODE");
  const uint32_t units = r.U32();
  std::vector<std::string> unitNames;
  for (uint32_t i = 0; i < units; i++) {
    r.U32();
    unitNames.push_back(r.String());
  }
  EXPECT_NE(std::find(unitNames.begin(), unitNames.end(), "kwl_Object_obj_ball_Step_0"), unitNames.end());
  tag("OBJ_");
  const uint32_t objects = r.U32();
  ASSERT_EQ(objects, 2u);
  for (uint32_t o = 0; o < objects; o++) {
    const uint32_t index = r.U32();
    const uint32_t flags = r.U32();
    r.U32();
    r.U32();
    r.U32();
    r.U32();
    const std::string name = r.String();
    uint32_t eventsWithCode = 0;
    for (int type = 0; type < 15; type++) {
      const uint32_t count = r.U32();
      for (uint32_t e = 0; e < count; e++) {
        const uint32_t number = r.U32();
        r.U32();
        EXPECT_EQ(r.U64(), 0u);  // compiled code has no bytecode
        const std::string code = r.String();
        EXPECT_EQ(number, 0u);
        EXPECT_EQ(code, type == 3 ? "kwl_Object_obj_ball_Step_0" : "kwl_Object_obj_ball_Create_0");
      }
      eventsWithCode += count;
    }
    if (index == 0) {
      EXPECT_EQ(name, "obj_ball");
      EXPECT_EQ(flags & 1u, 1u);
      EXPECT_EQ(eventsWithCode, 2u);
    } else {
      EXPECT_EQ(name, "obj_plain");
      EXPECT_EQ(eventsWithCode, 0u);  // fifteen zero counts
    }
  }
  tag("SCRT");
  const uint32_t scripts = r.U32();
  for (uint32_t s = 0; s < scripts; s++) {
    if (r.U32() != 0xFFFFFFFFu) {
      r.U64();
      r.U64();
    }
    r.String();
  }
  tag("FUNC");
  const uint32_t builtins = r.U32();
  EXPECT_GT(builtins, 1000u);
  for (uint32_t f = 0; f < builtins; f++) r.String();
  const uint32_t names = r.U32();
  for (uint32_t n = 0; n < names; n++) {
    EXPECT_GE(r.S32(), 100000);
    r.String();
  }
  tag("CCOD");
  EXPECT_EQ(r.U32(), 1u);
  EXPECT_EQ(r.String(), "room_one");
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // no creation code
  EXPECT_EQ(r.U32(), 0u);           // no instance creation code
  tag("UICC");
  EXPECT_EQ(r.U32(), 0u);
  tag("TMLN");
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.Left(), 0u);
  EXPECT_GE(g_DebugNameLimit, 100000);
  game.Unload();
  CompiledCode_SetModule(nullptr);
}

}  // namespace

namespace {

// The UI layers' section of the game data: the instance records in chunk order
// (a panel's where it stands), those with an object and creation code, each
// with its object index.
TEST_F(DebuggerAnswers, GameDataListsUILayerInstanceCodeInChunkOrder) {
  static ScriptTableRow rows[] = {KwlRow("kwl_UILayer_a_Create", NoCode, nullptr),
                                  KwlRow("kwl_UILayer_b_Create", NoCode, nullptr)};
  static CompiledCodeModule module = {nullptr, 0, 0, 0, 2, nullptr, nullptr, rows, nullptr};
  g_CommandLine.headless = true;
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  CompiledCode_SetModule(&module);
  orvbuild::GameFileBuilder b;
  b.header().project = "DebuggerUiCode";
  const int a = b.add_code("kwl_UILayer_a_Create");
  const int c = b.add_code("kwl_UILayer_b_Create");
  b.add_object(0, "obj_zero");
  b.add_object(1, "obj_one");
  b.add_room(0, "room_one", 320, 240);
  const auto instance = [](int32_t object, int32_t id, int32_t code) {
    orvbuild::UilrNode n;
    n.type = 3;
    n.asset = object;
    n.instanceId = id;
    n.creationCode = code;
    return n;
  };
  orvbuild::UilrNode panel;
  panel.type = 1;
  panel.children = {instance(1, 100020, c)};
  orvbuild::UilrNode layer;
  layer.name = "hud";
  // An instance without an id still lists; one without an object does not.
  layer.children = {instance(0, -1, a), panel, instance(-1, 100030, a), instance(1, 100040, a)};
  b.add_ui_layer(layer);
  LoadedGame game;
  ASSERT_TRUE(game.Load(b.build()));

  client->Packet(2, {});
  const std::string bytes = client->Answer();
  // The section after its tag (a u32 written little-endian).
  const size_t at = bytes.find("CCIU");
  ASSERT_NE(at, std::string::npos);
  Reader all(bytes.substr(at + 4));
  ASSERT_EQ(all.U32(), 3u);
  const struct {
    int code;
    uint32_t object;
  } expect[] = {{a, 0}, {c, 1}, {a, 1}};
  for (const auto& e : expect) {
    EXPECT_EQ(all.U32(), uint32_t(e.code));
    EXPECT_EQ(all.U64(), 0u);
    EXPECT_EQ(all.String(), "<null>");  // no side file
    EXPECT_EQ(all.U32(), e.object);
  }
  EXPECT_EQ(all.U32(), 0x544D4C4Eu);  // the time lines follow
  game.Unload();
  UILR_Forget();  // the UI layers' chunk lived in the game's file
  CompiledCode_SetModule(nullptr);
}

// The rooms' section writer answers how many instance-code names it used, so
// the UI layers' section goes on from there; each writer puts its tag first.
TEST_F(DebuggerAnswers, TheRoomsWriterTellsTheNamesItUsed) {
  static ScriptTableRow rows[] = {KwlRow("kwl_Room_a_Instance", NoCode, nullptr)};
  static CompiledCodeModule module = {nullptr, 0, 0, 0, 1, nullptr, nullptr, rows, nullptr};
  g_CommandLine.headless = true;
  if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  CompiledCode_SetModule(&module);
  orvbuild::GameFileBuilder b;
  b.header().project = "DebuggerRooms";
  const int code = b.add_code("kwl_Room_a_Instance");
  b.add_object(0, "obj_any");
  orvbuild::Room& first = b.add_room(0, "room_a", 64, 64);
  first.place(0, 0, 0).creation_code = code;
  first.place(0, 8, 0).creation_code = code;
  orvbuild::Room& second = b.add_room(1, "room_b", 64, 64);
  second.place(0, 0, 0);
  second.place(0, 8, 8).creation_code = code;
  LoadedGame game;
  ASSERT_TRUE(game.Load(b.build()));
  DebugOut out;
  EXPECT_EQ(Debug_WriteRooms(out), 3);
  Debug_WriteUILayerCode(out, 3);
  Debug_WriteTimelines(out);
  Reader r(std::string(reinterpret_cast<const char*>(out.Data()), out.Position()));
  EXPECT_EQ(r.U32(), 0x43434F44u);
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_EQ(r.String(), "room_a");
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
  EXPECT_EQ(r.U32(), 2u);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(r.U32(), uint32_t(code));
    r.U64();
    EXPECT_EQ(r.String(), "<null>");
    r.U32();
  }
  EXPECT_EQ(r.String(), "room_b");
  EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
  EXPECT_EQ(r.U32(), 1u);
  r.Skip(4 + 8);
  r.String();
  r.U32();
  EXPECT_EQ(r.U32(), 0x55494343u);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 0x544D4C4Eu);
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.Left(), 0u);
  game.Unload();
  CompiledCode_SetModule(nullptr);
}

TEST_F(DebuggerAnswers, AMegabyteAnswerIsCopiedAFewTimesAtMost) {
  // All 1024 pages of a 1 MiB buffer in one request: the answer is written in
  // some ten thousand small pieces, each of which used to copy everything
  // written before it (gigabytes in all, seconds of work). The bytes the
  // answer's growth moves are counted.
  constexpr int32_t kPages = 1024;
  const int32_t buffer = Buffer_Create(kPages * 1024, 0, 1);
  ASSERT_GE(buffer, 0);
  for (int32_t i = 0; i < kPages * 1024; i++) Buffer_Get(buffer)->data[i] = uint8_t(i * 7);
  Args request;
  request.U32(uint32_t(kPages));
  for (int32_t page = 0; page < kPages; page++) request.U32(uint32_t(buffer)).U32(uint32_t(page));
  // The answer is read on a thread of its own while the link is ticked, as the
  // debugger program reads it while the game runs.
  std::string answer;
  std::atomic<bool> whole{false};
  std::thread reader([&] {
    char chunk[65536];
    uint32_t size = 0;
    while (answer.size() < 8 || answer.size() < size) {
      const ssize_t got = recv(client->fd(), chunk, sizeof chunk, 0);
      if (got <= 0) break;
      answer.append(chunk, size_t(got));
      if (answer.size() >= 8) std::memcpy(&size, answer.data() + 4, 4);
    }
    whole = true;
  });
  const uint64_t movedBefore = g_BufferBytesMoved.load();
  const auto start = std::chrono::steady_clock::now();
  client->Send(kDebugReadBufferPages, request);
  // A bound for a link that never answers.
  while (!whole && Debug_IsConnected() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
    Debug_Tick();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  reader.join();
  const uint64_t moved = g_BufferBytesMoved.load() - movedBefore;
  std::printf("a %zu-byte answer took %lld ms; its growth moved %llu bytes\n", answer.size(),
              static_cast<long long>(took.count()), static_cast<unsigned long long>(moved));
  ASSERT_GT(answer.size(), size_t(kPages) * 1024);
  // A block that doubles moves less than the answer twice over.
  EXPECT_LT(moved, 4 * uint64_t(answer.size()));
  Reader r(answer);
  EXPECT_EQ(r.U32(), 0xBE11C0DEu);
  EXPECT_EQ(r.U32(), uint32_t(answer.size()));
  EXPECT_EQ(r.U32(), uint32_t(kDebugReadBufferPages));
  EXPECT_EQ(r.U32(), uint32_t(kPages));
  // The last page, whole.
  const std::string last = answer.substr(answer.size() - 1024);
  for (int32_t i = 0; i < 1024; i++) ASSERT_EQ(uint8_t(last[size_t(i)]), uint8_t((1023 * 1024 + i) * 7)) << i;
  Buffer_Delete(buffer);
}

}  // namespace
