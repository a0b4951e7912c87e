// The client object's first values, message building, the bounded read, the
// two value-cleaning helpers and joining an address.
#include "game/net/net_fixture.h"

#include <cmath>
#include <limits>

namespace {

using gametest::NetTest;
using gametest::TextOf;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

const kwl::Script sanitize("kwl_Script_net_sanitize_speed");
const kwl::Script unwrap("kwl_Script_net_unwrap_coord");

TEST_F(NetTest, TheClientObjectStartsWithItsFirstValues) {
  const game::NetClient c = Client();
  struct Case {
    const char* name;
    Value value;
    uint32_t kind;
    double number;
  };
  // Kind and number are checked apart because a real 0 and a false both carry the number 0:
  // isReady must be a boolean, while exeId must be a real.
  const Case cases[] = {
      {"isConnected", c.isConnected.value(), VALUE_BOOL, 0}, {"isReady", c.isReady.value(), VALUE_BOOL, 0},
      {"isServerReady", c.isServerReady.value(), VALUE_BOOL, 0}, {"nid", c.nid.value(), VALUE_REAL, -1},
      {"want_lobby", c.want_lobby.value(), VALUE_REAL, -1}, {"port", c.port.value(), VALUE_REAL, 8606},
      {"base_port", c.base_port.value(), VALUE_REAL, 8606}, {"udp_timeout", c.udp_timeout.value(), VALUE_REAL, 300},
      {"state", c.state.value(), VALUE_REAL, -1}, {"sendTimeout", c.sendTimeout.value(), VALUE_REAL, 60},
      {"isInit", c.isInit.value(), VALUE_BOOL, 0}, {"exeId", c.exeId.value(), VALUE_REAL, 0},
      {"lvlId", c.lvlId.value(), VALUE_REAL, -1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.value.kindOf(), k.kind) << k.name;
    EXPECT_EQ(k.value.real, k.number) << k.name;
  }
  EXPECT_EQ(TextOf(c.ip.value()), "");
  EXPECT_EQ(kwl::Call(kwl::kFn<"buffer_get_size">, c.buffer.value()).num().real(), 256);
  const Value free = c.avCharacters.value();
  ASSERT_EQ(free.kindOf(), uint32_t(VALUE_ARRAY));
  ASSERT_EQ(free.arr->length, 7);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(kwl::array_get(free, k).truthy(), k != 0) << k;
}

TEST_F(NetTest, AMessageStartsWithItsFlagAndIdAndDiscardsTheOneBefore) {
  Run([&] {
    game::cpacket_tcp(125, true);
    EXPECT_EQ(Message(TcpBuffer()), (ByteList{1, 125}));
    game::cpacket_tcp(123);  // flag left out: 0, and the first message is gone
    EXPECT_EQ(Message(TcpBuffer()), (ByteList{0, 123}));
    game::cpacket_udp(109, false);
    EXPECT_EQ(Message(UdpBuffer()), (ByteList{0, 109}));
    EXPECT_EQ(Message(TcpBuffer()), (ByteList{0, 123}));  // the channels do not share a buffer
    return Value();
  });
}

TEST_F(NetTest, TheBoundedReadRefusesAReadPastTheBuffersEnd) {
  struct Case {
    int position, type;
    double expected;  // -1: refused
    int positionAfter;
  };
  // The buffer holds 256 bytes. Two bytes at 255 would need offset 256, so the read gives -1 and
  // the position stays at 255; two bytes at 254 end exactly at 256 and are let through. Four bytes
  // fit from 252 but not from 253.
  const Case cases[] = {
      {255, game::buf::kU16, -1, 255}, {254, game::buf::kU16, 0x0201, 256}, {255, game::buf::kU8, 1, 256},
      {253, game::buf::kU32, -1, 253}, {252, game::buf::kU32, double(0x04030201), 256},
  };
  const Value b = Client().buffer.value();
  const Value address = kwl::Call(kwl::kFn<"buffer_get_address">, b);
  for (const Case& c : cases) {
    auto* p = static_cast<uint8_t*>(address.ptr);
    std::memset(p, 0, 256);
    // The bytes count up from 1 at the tested position, so the result shows both where the read
    // began and its byte order: at 252 they are 1, 2, 3, 4, which little-endian gives 0x04030201.
    for (int k = c.position, v = 1; k < 256; ++k, ++v) p[k] = uint8_t(v);
    kwl::Call(kwl::kFn<"buffer_seek">, b, 0, c.position);
    const Value got = Run([&] { return game::buffer_read_s(b, c.type); });
    EXPECT_EQ(got.num().real(), c.expected) << c.position << " type " << c.type;
    EXPECT_EQ(kwl::Call(kwl::kFn<"buffer_tell">, b).num().real(), c.positionAfter) << c.position;
  }
}

TEST_F(NetTest, SpeedsAreCleanedAndCoordinatesUnwrapped) {
  const double inf = std::numeric_limits<double>::infinity();
  // Speeds are held within -64 and 64 with fractions kept, so 100 becomes 64 and 3.5 passes.
  // Infinity goes to 0, not to the limit, and so does NaN.
  const double speeds[][2] = {{100, 64}, {-100, -64}, {3.5, 3.5}, {64, 64}, {std::nan(""), 0}, {inf, 0}, {-inf, 0}};
  for (const auto& s : speeds) EXPECT_EQ(sanitize(s[0]).num().real(), s[1]) << s[0];
  // Values from 61440 up stand for negatives: 65536 is taken off, so 61440 gives -4096 and 65535
  // gives -1. 61439 is the largest that stays as it is.
  const double coords[][2] = {{0, 0}, {61439, 61439}, {61440, -4096}, {65535, -1}, {400, 400}};
  for (const auto& c : coords) EXPECT_EQ(unwrap(c[0]).num().real(), c[1]) << c[0];
}

TEST_F(NetTest, JoiningTakesThePortAfterTheLastColonWhenItIsOne) {
  struct Case {
    const char* address;
    double lobby;  // -2: left out
    const char* ip;
    double port, basePort, wantLobby;
  };
  // A port counts only as digits from 1 to 65535; otherwise, as with 0, 65536, 90a0 or nothing
  // after the colon, the whole text stays the host and base_port supplies the port. A lobby given
  // takes the place of the port but leaves base_port to the address: with 9000 and lobby 7000,
  // port is 7000 and base_port 9000.
  const Case cases[] = {
      {"example.org:9000", -2, "example.org", 9000, 9000, -1},
      {"example.org", -2, "example.org", 8606, 8606, -1},
      {"example.org:", -2, "example.org:", 8606, 8606, -1},
      {"example.org:0", -2, "example.org:0", 8606, 8606, -1},
      {"example.org:65536", -2, "example.org:65536", 8606, 8606, -1},
      {"example.org:65535", -2, "example.org", 65535, 65535, -1},
      {"example.org:90a0", -2, "example.org:90a0", 8606, 8606, -1},
      {"::1:7001", -2, "::1", 7001, 7001, -1},
      {"example.org", 7000, "example.org", 7000, 8606, 7000},
      {"example.org:9000", 7000, "example.org", 7000, 9000, 7000},
  };
  for (const Case& c : cases) {
    const game::NetClient client = Client();
    // An address without a port falls back on base_port, which a join also writes. Without this
    // reset the first case would leave 9000 for the second, which expects 8606.
    client.base_port = 8606;
    g_NewRoom = ROOM_PENDING_NONE;
    const Value result = Run([&] {
      // The -2 never reaches net_join: it picks the call without a lobby, which must end with
      // want_lobby at -1.
      return c.lobby == -2 ? game::net_join(c.address) : game::net_join(c.address, c.lobby);
    });
    EXPECT_TRUE(result.truthy()) << c.address;
    EXPECT_EQ(TextOf(client.ip.value()), c.ip) << c.address;
    EXPECT_EQ(client.port.num().real(), c.port) << c.address;
    EXPECT_EQ(client.base_port.num().real(), c.basePort) << c.address;
    EXPECT_EQ(client.want_lobby.num().real(), c.wantLobby) << c.address;
    EXPECT_EQ(g_NewRoom, game::room::room_connecting) << c.address;
  }
}

TEST_F(NetTest, ABareHostJoinsThePortTheLastAddressCarried) {
  Run([&] { return game::net_join("example.org:9000"); });
  Run([&] { return game::net_join("example.org"); });
  // The second address has no port, so the 9000 that the first join stored in base_port is used
  // instead of the initial 8606.
  EXPECT_EQ(Client().port.num().real(), 9000);
}

TEST_F(NetTest, JoiningWhileConnectedStoresTheAddressButStays) {
  Client().isConnected = true;
  const Value result = Run([&] { return game::net_join("other.org:7100"); });
  EXPECT_EQ(result.kindOf(), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(TextOf(Client().ip.value()), "other.org");
  EXPECT_EQ(Client().port.num().real(), 7100);
  // Nothing in this test sets g_NewRoom, so the check relies on starting with no room change
  // pending.
  EXPECT_EQ(g_NewRoom, ROOM_PENDING_NONE);
}

}  // namespace

TEST_F(NetTest, TheIdentityCarriesProtocolLobbyNicknameDeviceAndCosmetics) {
  struct Case {
    double wantLobby, icon, pet;
  };
  const Case cases[] = {{-1, 3, -1}, {7000, 0, 9}};
  for (const Case& c : cases) {
    Client().want_lobby = c.wantLobby;
    SetCosmetics(c.icon, c.pet);
    game::global.nickname = "Ana";
    Run([&] { return game::net_identity(); });
    const std::vector<uint8_t> m = Message(TcpBuffer());
    // The least size: flag and id 2, protocol 2, lobby 4, "Ana" with its zero 4, "mod-" with its
    // zero 5, icon 1, pet 1 and 16 closing bytes, 35 in all. It must hold before the fixed offsets
    // below are read.
    ASSERT_GE(m.size(), 2u + 2 + 4 + 4 + 5 + 1 + 1 + 16);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[2] | (m[3] << 8), 1101);
    int32_t lobby;
    std::memcpy(&lobby, &m[4], 4);
    EXPECT_EQ(lobby, int32_t(c.wantLobby));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[8])), "Ana");
    // Offset 12 is right only for a three-letter nickname: the text starts at 8 and takes 4 bytes
    // with its zero.
    const std::string device(reinterpret_cast<const char*>(&m[12]));
    EXPECT_EQ(device.rfind("mod-", 0), 0u) << device;
    const size_t after = 12 + device.size() + 1;
    ASSERT_EQ(m.size(), after + 2 + 16);
    EXPECT_EQ(int8_t(m[after]), c.icon);
    // Read as signed, since a pet of -1 travels as the byte 255.
    EXPECT_EQ(int8_t(m[after + 1]), c.pet);
    for (size_t k = after + 2; k < m.size(); ++k) EXPECT_EQ(m[k], 0) << k;
  }
}

// The runner's game has no chosen cosmetics until the unlockables are loaded
// (and no unlockables object at all in some rooms): the identity still goes
// out, with no lobby icon chosen (0) and no pet (-1).
TEST_F(NetTest, TheIdentityGoesOutWithoutChosenCosmetics) {
  struct Case {
    const char* name;
    bool destroy;
  };
  // Destroying the object is not undone inside the loop, so that case has to come last.
  const Case cases[] = {{"cosmetics never set", false}, {"no unlockables object", true}};
  for (const Case& c : cases) {
    if (c.destroy) kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(game::object::obj_unlockables));
    game::global.nickname = "Ana";
    Run([&] { return game::net_identity(); });
    const std::vector<uint8_t> m = Message(TcpBuffer());
    ASSERT_GE(m.size(), 12u) << c.name;
    const std::string device(reinterpret_cast<const char*>(&m[12]));
    const size_t after = 12 + device.size() + 1;
    ASSERT_EQ(m.size(), after + 2 + 16) << c.name;
    EXPECT_EQ(int8_t(m[after]), 0) << c.name;
    EXPECT_EQ(int8_t(m[after + 1]), -1) << c.name;
  }
}
