// The client object's silence check and its room-start counters.
#include "game/net/net_fixture.h"

void kwl_Object_obj_netclient_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_netclient_Other_4(CInstance* self, CInstance* other);

namespace {

using gametest::NetTest;
using kwl::Value;

class ClientObjectTest : public NetTest {
 protected:
  void Event(void (*event)(CInstance*, CInstance*)) {
    CInstance* client = Instance_Resolve(game::object::obj_netclient);
    Run([&] {
      event(client, client);
      return Value();
    });
  }
};

TEST_F(ClientObjectTest, ASilentRunningMatchEndsOnItsThreeHundredAndFirstStep) {
  const game::NetClient c = Client();
  c.isConnected = true;
  c.isServerReady = true;
  c.gameEnds = false;
  c.udp_timeout = 300;
  Instance_CreateDepth(game::object::obj_level, 0, nullptr, nullptr, 0, 0);
  for (int step = 1; step <= 300; ++step) Event(kwl_Object_obj_netclient_Step_0);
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
    c.udp_timeout = 12;
    CInstance* level = k.level ? Instance_CreateDepth(game::object::obj_level, 0, nullptr, nullptr, 0, 0) : nullptr;
    Event(kwl_Object_obj_netclient_Step_0);
    EXPECT_EQ(c.udp_timeout.num().real(), 300);
    if (level != nullptr) Instance_Destroy(level);
  }
}

TEST_F(ClientObjectTest, ARoomStartResetsTheCountersWhileConnected) {
  const game::NetClient c = Client();
  for (bool connected : {false, true}) {
    c.isConnected = connected;
    c.sendTimeout = 5;
    c.udp_timeout = 5;
    c.isInit = true;
    Event(kwl_Object_obj_netclient_Other_4);
    EXPECT_EQ(c.sendTimeout.num().real(), connected ? 30 : 5);
    EXPECT_EQ(c.udp_timeout.num().real(), connected ? 300 : 5);
    EXPECT_EQ(c.isInit.value().truthy(), !connected);
  }
}

}  // namespace
