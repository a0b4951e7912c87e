// The client object's silence check and its room start: counters, and the
// textures of the chosen map.
#include <string>
#include <vector>

#include "game/net/net_fixture.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/value/function_registry.h"

// Both events are declared at global scope, because a declaration inside the unnamed namespace
// would name different functions.
void kwl_Object_obj_netclient_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_netclient_Other_4(CInstance* self, CInstance* other);

namespace {

using gametest::NetTest;
using kwl::Value;

class ClientObjectTest : public NetTest {
 protected:
  // Takes the event as a function pointer, so the step and the room start share one way of being
  // run, with the client as self and other.
  void Event(void (*event)(CInstance*, CInstance*)) {
    CInstance* client = Instance_Resolve(game::object::obj_netclient);
    Run([&] {
      event(client, client);
      return Value();
    });
  }
};

// The count falls by one per step. From 300 it lasts exactly 300 steps without a complaint, and
// the next step asks for the message room with error 4.
TEST_F(ClientObjectTest, ASilentRunningMatchEndsOnItsThreeHundredAndFirstStep) {
  const game::NetClient c = Client();
  c.isConnected = true;
  c.isServerReady = true;
  c.gameEnds = false;
  c.udp_timeout = 300;
  // The count runs down only with a level present, the server ready and the match not ended; the
  // next test takes these away one at a time.
  Instance_CreateDepth(game::object::obj_level, 0, nullptr, nullptr, 0, 0);
  for (int step = 1; step <= 300; ++step) Event(kwl_Object_obj_netclient_Step_0);
  // Checked on the last permitted step, so an end that comes one step early is noticed.
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_NONE);
  EXPECT_EQ(game::global.errorCode.num().real(), -1);
  Event(kwl_Object_obj_netclient_Step_0);
  EXPECT_EQ(g_NewRoom, game::room::room_message);
  EXPECT_EQ(game::global.errorCode.num().real(), 4);
}

TEST_F(ClientObjectTest, TheSilenceCountStaysFullOutsideARunningMatch) {
  struct Case {
    const char* what;
    bool level, serverReady, ended;
  };
  const Case cases[] = {
      {"no level", false, true, false}, {"server not ready", true, false, false}, {"match ended", true, true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::NetClient c = Client();
    c.isConnected = true;
    c.isServerReady = k.serverReady;
    c.gameEnds = k.ended;
    // A partly used count. The step must fill it back up to 300 and not merely stop lowering it,
    // which would leave 12.
    c.udp_timeout = 12;
    CInstance* level = k.level ? Instance_CreateDepth(game::object::obj_level, 0, nullptr, nullptr, 0, 0) : nullptr;
    Event(kwl_Object_obj_netclient_Step_0);
    EXPECT_EQ(c.udp_timeout.num().real(), 300);
    // Removed so that each row has no level but its own.
    if (level != nullptr) Instance_Destroy(level);
  }
}

TEST_F(ClientObjectTest, ARoomStartResetsTheCountersWhileConnected) {
  const game::NetClient c = Client();
  // The unconnected round goes first and must leave the 5s alone; the connected one then replaces
  // them with 30 and 300.
  for (bool connected : {false, true}) {
    c.isConnected = connected;
    c.sendTimeout = 5;
    c.udp_timeout = 5;
    c.isInit = true;
    Event(kwl_Object_obj_netclient_Other_4);
    EXPECT_EQ(c.sendTimeout.num().real(), connected ? 30 : 5);
    EXPECT_EQ(c.udp_timeout.num().real(), connected ? 300 : 5);
    // While connected, a room start clears `isInit`. The End Step sends nothing until it is set
    // again.
    EXPECT_EQ(c.isInit.value().truthy(), !connected);
  }
}

// Checks the kind before touching the string. Any other value gives a fixed text, so a wrong
// argument shows up as a failed comparison.
std::string TextOf(const RValue* v) { return RValue_Kind(v) == VALUE_STRING ? v->str->text : "(not a text)"; }

// The texture calls a room start makes, as "name" or "name(argument)".
std::vector<std::string> s_textureCalls;
void NoteFlush(RValue& result, CInstance*, CInstance*, int, RValue*) {
  s_textureCalls.push_back("draw_texture_flush");
  RValue_SetReal(&result, 0);
}
// Notes the group's name along with the call, since the test must tell the map's group from "Game"
// and see which came first.
void NoteGroupLoad(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  s_textureCalls.push_back("texturegroup_load(" + TextOf(&args[0]) + ")");
  RValue_SetReal(&result, 0);
}
// Watched although no expected list contains it: a single prefetch during a room start makes the
// comparison fail.
void NotePrefetch(RValue& result, CInstance*, CInstance*, int, RValue*) {
  s_textureCalls.push_back("texture_prefetch");
  RValue_SetReal(&result, -1);
}

// Entering the chosen map's room flushes the textures and loads that map's
// texture group, then "Game"; any other room leaves the textures alone.
TEST_F(ClientObjectTest, TheChosenMapsRoomLoadsItsTextureGroupAndTheGames) {
  const struct {
    const char* name;
    BuiltinFn fn;
  } watched[] = {{"draw_texture_flush", &NoteFlush}, {"texturegroup_load", &NoteGroupLoad},
                 {"texture_prefetch", &NotePrefetch}};
  // Holds the functions in the order of `watched`, as the loop at the end pairs the two by index.
  std::vector<BuiltinFn> kept;
  for (const auto& w : watched) {
    const char* found = nullptr;
    BuiltinFn fn = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin(w.name), &found, &fn, &argc);
    // The function must be saved before the replacement below; looked up afterwards, it would be
    // the recorder.
    kept.push_back(fn);
    Function_Replace(w.name, w.fn);
  }
  const game::NetClient c = Client();
  // Needed because a room start does its work only while connected.
  c.isConnected = true;
  const int32_t map = 3;
  const kwl::Value entry = kwl::array_get(game::global.levels.value(), map);
  struct Row : kwl::View {
    using View::View;
    Field<"rid"> rid{*this};
    Field<"group"> group{*this};
  };
  // The room and the group name come from the game's own table of levels, so the expected calls
  // follow the table if its entries change.
  const Row row(kwl::Place::Of(entry));
  const int32_t mapRoom = Real_ToInt32(row.rid.num().real());
  const kwl::Value groupName = row.group.value();
  const std::string group = TextOf(&groupName);
  // The current room is global to the runtime, so it is saved here and put back once both rounds
  // are done.
  const int32_t room = g_CurrentRoomIndex;
  for (const bool inTheMap : {false, true}) {
    SCOPED_TRACE(inTheMap ? "the map's room" : "another room");
    s_textureCalls.clear();
    c.lvlId = map;
    // The chosen map is the same in both rounds and only the room differs, so the room decides
    // whether textures are loaded.
    g_CurrentRoomIndex = inTheMap ? mapRoom : game::room::room_lobby;
    Event(kwl_Object_obj_netclient_Other_4);
    const std::vector<std::string> expected =
        inTheMap ? std::vector<std::string>{"draw_texture_flush", "texturegroup_load(" + group + ")",
                                            "texturegroup_load(Game)"}
                 : std::vector<std::string>{};
    // Compares order as well as content: the flush has to come before the loads, or it would act
    // on textures just asked for.
    EXPECT_EQ(s_textureCalls, expected);
  }
  g_CurrentRoomIndex = room;
  // The replaced functions are shared by the whole program, so they are put back for the tests
  // that follow. The check above is an EXPECT, which lets the test get here even when it fails.
  for (size_t i = 0; i < kept.size(); ++i) Function_Replace(watched[i].name, kept[i]);
}

}  // namespace
