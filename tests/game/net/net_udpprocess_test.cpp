// Unreliable messages during a match: the other players' states drive their
// puppets, pings and revival progress are stored, and every message restarts
// the silence limit.
#include <cstring>
#include <functional>

#include "game/net/net_fixture.h"

namespace {

using gametest::NetTest;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

// Named access to a puppet's variables. Reads and writes go to the instance the view was made on,
// so a view made before a message shows what the message changed.
struct Puppet : kwl::View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"character"> character{*this};
  Field<"exeCharacter"> exeCharacter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"isHurt"> isHurt{*this};
  Field<"visible"> visible{*this};
  Field<"slimeMode"> slimeMode{*this};
  Field<"hp"> hp{*this};
  Field<"rings"> rings{*this};
  Field<"sallyShield"> sallyShield{*this};
  Field<"isInactive"> isInactive{*this};
};

constexpr int32_t kRevivalIndicator = 246;

struct Indicator : kwl::View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"progress"> progress{*this};
};

// Puts messages straight into the client's own buffer and runs net_udpprocess on it, so no socket
// is involved.
class UnreliableTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    // 3 is the match. A test that needs another state sets it after this, as the wall test does
    // for each row.
    Client().state = 3;
  }
  // Character 0 is a killer, and `killer` then says which one. For survivors `killer` stays at -1.
  CInstance* MakePuppet(double nid, double character, double killer = -1) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    const Puppet p(i);
    p.master_id = nid;
    p.character = character;
    p.exeCharacter = killer;
    p.isAttacking = -7;  // a value no update writes
    // Marks a puppet that has not been updated: the test tells the two puppets apart by whether
    // this is still 1. No row may therefore send 1 as this coordinate.
    p.x = 1;
    return i;
  }
  // The message must not be longer than kMessageSize, the size of the area cleared before the
  // copy.
  void Receive(const ByteList& message) {
    const Value buffer = Client().buffer.value();
    auto* p = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    // Messages differ in length, so the whole area is cleared first. Otherwise the tail of a
    // longer survivor state could be read as fields of the shorter message after it.
    std::memset(p, 0, game::buf::kMessageSize);
    std::memcpy(p, message.data(), message.size());
    // Reading moves the buffer's position, so it must go back to the start before each message is
    // processed.
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    Run([&] { return game::net_udpprocess(buffer); });
  }
  // Message 106 for nid: x, y, speeds 0, state 0, angle 0, frame 0, facing,
  // then the rest as given.
  static ByteList State(int nid, int x, int facing, ByteList rest) {
    // The layout the End Step sends, with the player's number put in after the id, which moves all
    // that follows by two bytes. `rest` is one flags byte for a killer. For a survivor it is five
    // bytes: {3, 0, 7, 0, 16} gives 3, a byte these rows leave at 0, 7 rings as two bytes with the
    // low one first, and the flags 16.
    return Join({{0, 106}, U16(nid), U16(x), U16(300), {0, 0, 0, 0, 0}, {0, 0}, {0, uint8_t(facing)}, rest});
  }
  // Copies the eight bytes of the double as they lie in memory, the form in which message 113
  // carries its progress.
  static ByteList F64(double v) {
    ByteList bytes(8);
    std::memcpy(bytes.data(), &v, 8);
    return bytes;
  }
};

TEST_F(UnreliableTest, PlayerStatesDriveTheFirstPuppetOfThatPlayer) {
  struct Case {
    const char* what;
    double character, killer;
    ByteList message;
    std::function<void(const Puppet&)> check;
  };
  const Case cases[] = {
      {"killer attacking and hurt, first kind: visible", 0, 0, State(9, 100, 1, {16 | 4}),
       [](const Puppet& p) {
         EXPECT_EQ(p.x.num().real(), 100);
         // The flags byte is 16 | 4 = 20. Each variable receives its own masked bit, so it holds
         // 16 or 4 and not 1.
         EXPECT_EQ(p.isAttacking.num().real(), 16);
         EXPECT_EQ(p.isHurt.num().real(), 4);
         EXPECT_TRUE(p.visible.value().truthy());
         EXPECT_FALSE(p.isInactive.value().truthy());
       }},
      {"killer of the first kind, invisible", 0, 0, State(9, 100, 1, {64}),
       [](const Puppet& p) { EXPECT_FALSE(p.visible.value().truthy()); }},
      {"killer of the second kind, slimed", 0, 1, State(9, 100, 1, {128}),
       [](const Puppet& p) { EXPECT_EQ(p.slimeMode.num().real(), 25); }},
      {"facing 5 is held to 1, a wrapped x unwraps", 2, -1, State(9, 65531, 5, {3, 0, 0, 0, 0}),
       [](const Puppet& p) {
         EXPECT_EQ(p.image_xscale.num().real(), 1);
         // Coordinates arrive as unsigned 16-bit numbers, and the upper range stands for negative
         // ones: 65531 - 65536 = -5.
         EXPECT_EQ(p.x.num().real(), -5);
       }},
      {"facing -3 is held to -1", 2, -1, State(9, 100, uint8_t(-3), {3, 0, 0, 0, 0}),
       [](const Puppet& p) { EXPECT_EQ(p.image_xscale.num().real(), -1); }},
      {"survivor 2 attacking with rings", 2, -1, State(9, 100, 1, {3, 0, 7, 0, 16}),
       [](const Puppet& p) {
         EXPECT_EQ(p.hp.num().real(), 3);
         EXPECT_EQ(p.rings.num().real(), 7);
         EXPECT_EQ(p.isAttacking.num().real(), 16);
       }},
      {"survivor 5 never has its attack changed", 5, -1, State(9, 100, 1, {3, 0, 0, 0, 16}),
       [](const Puppet& p) { EXPECT_EQ(p.isAttacking.num().real(), -7); }},
      {"survivor 6 shielded", 6, -1, State(9, 100, 1, {3, 0, 0, 0, 32}),
       [](const Puppet& p) { EXPECT_EQ(p.sallyShield.num().real(), 32); }},
      {"another player's state", 2, -1, State(10, 100, 1, {3, 0, 0, 0, 0}),
       [](const Puppet& p) {
         // The state names player 10 while both puppets belong to player 9, so the starting marks
         // 1 and -7 must remain.
         EXPECT_EQ(p.x.num().real(), 1);
         EXPECT_EQ(p.isAttacking.num().real(), -7);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* first = MakePuppet(9, c.character, c.killer);
    // A second puppet of the same player, to show that the update stops after one match instead of
    // reaching them all.
    CInstance* second = MakePuppet(9, c.character, c.killer);
    Client().udp_timeout = 7;
    Receive(c.message);
    // Only the first puppet of that player in instance order is updated.
    const bool firstUpdated = Puppet(first).x != 1, secondUpdated = Puppet(second).x != 1;
    EXPECT_FALSE(firstUpdated && secondUpdated);
    // If neither was updated, as in the row for player 10, this falls back to the first puppet,
    // whose starting values are then checked.
    c.check(Puppet(secondUpdated ? second : first));
    // Expected in every row, even where no puppet matches: any message counts as a sign of life.
    EXPECT_EQ(Client().udp_timeout.num().real(), 300);
    // A puppet of player 9 left behind could take the update meant for the next row's pair.
    Instance_Destroy(first);
    Instance_Destroy(second);
  }
}

// Two pings are kept apart: message 34 names a player and goes into the `pings` map under that
// number, while message 40 carries the client's own and goes into `ping`.
TEST_F(UnreliableTest, PingsAreStoredAndEveryMessageRestartsTheSilenceLimit) {
  Client().udp_timeout = 7;
  Receive(Join({{1, 34}, U16(12), U16(80)}));
  EXPECT_EQ(kwl::Call(kwl::kFn<"ds_map_find_value">, Client().pings.value(), 12).num().real(), 80);
  Receive(Join({{0, 40}, U16(55)}));
  EXPECT_EQ(Client().ping.num().real(), 55);
  // The messages before this one have already refilled the counter, so it is lowered again to show
  // that an unknown id refills it too.
  Client().udp_timeout = 7;
  Receive({0, 250});  // an id no one reads
  EXPECT_EQ(Client().udp_timeout.num().real(), 300);
}

// The indicators as their own Create event leaves them (not yet tagged by an
// owner) must be passed over, not read as unset.
TEST_F(UnreliableTest, RevivalProgressReachesTheFirstIndicatorOfThatPlayer) {
  auto make = [](double nid) {
    CInstance* i = Instance_CreateDepth(kRevivalIndicator, 0, nullptr, nullptr, 0, 0);
    // A negative number leaves `master_id` untouched, so the instance stays just as its Create
    // event made it.
    if (nid >= 0) Indicator(i).master_id = nid;
    return Indicator(i);
  };
  // Being the oldest, it is met last. The row for player 99 matches no indicator, so its search
  // goes on as far as this one.
  const Indicator untagged = make(-1);
  // The instance walk meets the newest instance first.
  const Indicator second = make(12);
  const Indicator first = make(12);
  const Indicator other = make(13);
  struct Case {
    const char* what;
    ByteList message;
    // The progress of each indicator after this row. Nothing is reset between rows, so the 0.25
    // from the first one is expected in all that follow.
    double first, second, other;
  };
  const Case cases[] = {
      {"the first of player 12", Join({{0, 113}, U16(12), F64(0.25)}), 0.25, 0, 0},
      {"flag 1 changes nothing", Join({{1, 113}, U16(12), F64(0.75)}), 0.25, 0, 0},
      {"a player with no indicator", Join({{0, 113}, U16(99), F64(0.5)}), 0.25, 0, 0},
      {"player 13", Join({{0, 113}, U16(13), F64(1)}), 0.25, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Receive(c.message);
    EXPECT_EQ(first.progress.num().real(), c.first);
    EXPECT_EQ(second.progress.num().real(), c.second);
    EXPECT_EQ(other.progress.num().real(), c.other);
    EXPECT_EQ(untagged.progress.num().real(), 0);
  }
}

// Act9's walls closing in (59): the first wall of the number given is placed
// by its side, only from an unflagged message during the match.
TEST_F(UnreliableTest, Act9sWallsClosingInArePlacedByTheirSide) {
  struct Wall : kwl::View {
    using View::View;
    Field<"nid"> nid{*this};
    Field<"x"> x{*this};
    Field<"y"> y{*this};
  };
  constexpr int32_t kWall = 8;
  auto make = [](double nid) {
    CInstance* i = Instance_CreateDepth(kWall, 0, nullptr, nullptr, 0, 0);
    const Wall w(i);
    w.nid = nid;
    // 5 and 6 are the marks of a wall that has not been moved, and they appear as such in the
    // expected values.
    w.x = 5;
    w.y = 6;
    return i;
  };
  // The variables are initialised from left to right, so `left` is created after `secondLeft`.
  // Newest instances are met first, which makes `left` the one that wall number 1 must move.
  const Wall above(make(0)), right(make(2)), secondLeft(make(1)), left(make(1));
  const double width = kwl::builtin.room_width.num().real();
  struct Case {
    const char* what;
    ByteList message;
    int state;
    // Positions add up over the rows: a wall once placed is expected to stay there while later
    // messages move another one or nothing.
    double aboveX, aboveY, leftX, leftY, rightX, rightY;
  };
  // Number 0 is above, 1 left, 2 right. Above: 900 - 768 = 132, with the other coordinate at -2240
  // whatever was sent. Left: 2400 - 2240 = 160. Right: the sent 300 is taken from the room's
  // width.
  const Case cases[] = {
      {"above: x fixed, y 768 up", Join({{0, 59, 0}, U16(500), U16(900)}), 3, -2240, 132, 5, 6, 5, 6},
      {"left: 2240 to the left", Join({{0, 59, 1}, U16(2400), U16(50)}), 3, -2240, 132, 160, 50, 5, 6},
      {"right: from the room's right edge", Join({{0, 59, 2}, U16(300), U16(70)}), 3, -2240, 132, 160, 50,
       width - 300, 70},
      {"flag 1 moves nothing", Join({{1, 59, 1}, U16(3000), U16(1)}), 3, -2240, 132, 160, 50, width - 300, 70},
      {"outside the match nothing moves", Join({{0, 59, 1}, U16(3000), U16(1)}), 2, -2240, 132, 160, 50,
       width - 300, 70},
      {"a number no wall has", Join({{0, 59, 7}, U16(3000), U16(1)}), 3, -2240, 132, 160, 50, width - 300, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client().state = c.state;
    Receive(c.message);
    EXPECT_EQ(above.x.num().real(), c.aboveX);
    EXPECT_EQ(above.y.num().real(), c.aboveY);
    EXPECT_EQ(left.x.num().real(), c.leftX);
    EXPECT_EQ(left.y.num().real(), c.leftY);
    EXPECT_EQ(right.x.num().real(), c.rightX);
    EXPECT_EQ(right.y.num().real(), c.rightY);
    // Checked after each row, so no message may move this wall, not even those that carry its
    // number.
    EXPECT_EQ(secondLeft.x.num().real(), 5) << "only the first wall of its number";
  }
}

}  // namespace
