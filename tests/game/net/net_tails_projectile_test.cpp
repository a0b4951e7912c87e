// The tails projectile as the server drives it (message 44): made once on
// every machine with the shooter's values (owned where the owner id is ours),
// broken everywhere on the server's word, moved by the unreliable stream while
// it flies; flags, other actions and messages cut short change nothing.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/net/net_fixture.h"
#include "game/script_double.h"
#include "runtime/value/instance_lists.h"

namespace {

using gametest::NetTest;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

constexpr int32_t kShotObject = 270;
// SetUp gives this id to the client, so a shot whose message names owner 7 is ours; the owner 9
// used below stands for another player.
constexpr int kOwnNid = 7;

// _destroy holds a method of the shot; the stream test calls it to put a shot into its breaking
// state without a message.
struct Shot : kwl::View {
  using View::View;
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"charge"> charge{*this};
  Field<"dir"> dir{*this};
  Field<"dmg"> dmg{*this};
  Field<"isExe"> isExe{*this};
  Field<"isOwner"> isOwner{*this};
  Field<"isBreaking"> isBreaking{*this};
  Field<"_destroy"> _destroy{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

double Num(const kwl::Num& n) { return n.real(); }
int Shots() {
  kwl::Frame frame("test", nullptr, nullptr);
  return kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(kShotObject)).integer();
}
// Every shot removed, as the end of a frame removes destroyed instances.
void ClearShots() {
  kwl::Frame frame("test", nullptr, nullptr);
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kShotObject));
  g_RunRoom->RemoveDestroyedInstances(true);
}

class TailsProjectileNetTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = kOwnNid;
    // A new recorder for each test, so that Breaks() counts only what this test caused to be sent.
    m_recorder = std::make_unique<gametest::MessageRecorder>();
  }
  void TearDown() override {
    m_recorder.reset();
    ClearShots();
    NetTest::TearDown();
  }
  // Message 44 action 0 at (300, 200): owner, dir, dmg, isExe, charge.
  static ByteList Create(int owner, int8_t dir, int dmg, bool exe, int charge, int flag = 0) {
    // The bytes lie at fixed places which the checks use later: flag 0, id 1, action 2, x 3 and 4,
    // y 5 and 6, owner 7 and 8, dir 9, dmg 10, isExe 11, charge 12. A dir of -1 travels as 255.
    return Join({{uint8_t(flag), 44, 0}, U16(300), U16(200), U16(owner),
                 {uint8_t(dir), uint8_t(dmg), uint8_t(exe ? 1 : 0), uint8_t(charge)}});
  }
  // Feeds the unreliable handler directly, where Deliver serves the reliable messages. The whole
  // buffer is zeroed first, so no bytes of an earlier message can be read, and then rewound to the
  // start. The message must not be longer than kMessageSize.
  void Receive(const ByteList& message) {
    const Value buffer = Client().buffer.value();
    auto* p = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    std::memset(p, 0, game::buf::kMessageSize);
    std::memcpy(p, message.data(), message.size());
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    Run([&] { return game::net_udpprocess(buffer); });
  }
  // Counts the recorded messages that are exactly the two bytes 0 and 82, which each shot sends
  // when it begins to break; comparing gives 0 or 1 to add.
  static size_t Breaks() {
    size_t n = 0;
    for (const auto& m : gametest::Recorded().messages) n += m == std::vector<int>{0, 82};
    return n;
  }
  std::unique_ptr<gametest::MessageRecorder> m_recorder;
};

TEST_F(TailsProjectileNetTest, AnActionZeroMakesTheShotOnce) {
  struct Case {
    const char* what;
    ByteList message;
    int shots;
    bool owner;
  };
  const Case cases[] = {
      {"ours", Create(kOwnNid, -1, 3, false, 2), 1, true},
      {"another player's", Create(9, 1, 40, true, 5), 1, false},
      {"a set flag", Create(kOwnNid, 1, 3, false, 2, 1), 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClearShots();
    EXPECT_FALSE(Deliver(k.message));
    ASSERT_EQ(Shots(), k.shots);
    // The flagged message made no shot, so there is no instance whose fields could be read.
    if (k.shots == 0) continue;
    const Shot s(Instance_Resolve(kShotObject));
    const auto& m = k.message;
    EXPECT_EQ(Num(s.x), 300);
    EXPECT_EQ(Num(s.y), 200);
    // The byte has to be read as signed again: 255 is -1, and the shot is also mirrored by the
    // same value.
    EXPECT_EQ(Num(s.dir), int8_t(m[9]));
    EXPECT_EQ(Num(s.image_xscale), int8_t(m[9]));
    EXPECT_EQ(Num(s.dmg), m[10]);
    EXPECT_EQ(bool(s.isExe), m[11] == 1);
    EXPECT_EQ(Num(s.charge), m[12]);
    // The charge is kept twice, as a value and as the picture shown.
    EXPECT_EQ(Num(s.image_index), m[12]);
    EXPECT_EQ(bool(s.isOwner), k.owner);
    EXPECT_FALSE(s.isBreaking);
  }
  // While one exists a second is dropped.
  ASSERT_FALSE(Deliver(Create(9, 1, 40, true, 5)));
  EXPECT_FALSE(Deliver(Create(9, 1, 6, false, 4)));
  EXPECT_EQ(Shots(), 1);
  // The damage of 40 belongs to the first shot; the dropped message carried 6, so the existing
  // shot was neither replaced nor updated.
  EXPECT_EQ(Num(Shot(Instance_Resolve(kShotObject)).dmg), 40);
}

TEST_F(TailsProjectileNetTest, AnActionTwoBreaksEveryShotOnce) {
  // No shot: nothing, and nothing sent.
  EXPECT_FALSE(Deliver({0, 44, 2}));
  EXPECT_EQ(Breaks(), 0u);
  Deliver(Create(kOwnNid, 1, 2, false, 1));
  // A second copy (made past the handler's limit) breaks too.
  Instance_CreateDepth(kShotObject, 0, nullptr, nullptr, 10, 10);
  EXPECT_FALSE(Deliver({1, 44, 2})) << "a set flag";
  EXPECT_EQ(Breaks(), 0u);
  EXPECT_FALSE(Deliver({0, 44, 2}));
  // One message for each of the two shots, so the handler reaches all of them and not just the
  // first.
  EXPECT_EQ(Breaks(), 2u);
  kwl::Frame frame("test", nullptr, nullptr);
  kwl::With(kwl::ObjectRef(kShotObject), [](CInstance* i) {
    EXPECT_TRUE(Shot(i).isBreaking);
    return true;
  });
  EXPECT_EQ(Num(Shot(Instance_Resolve(kShotObject)).x), 300) << "a break does not move it";
  // Breaking already: a second break sends nothing.
  EXPECT_FALSE(Deliver({0, 44, 2}));
  EXPECT_EQ(Breaks(), 2u);
}

TEST_F(TailsProjectileNetTest, OddActionsShortMessagesAndUnknownIdsAreHarmless) {
  const ByteList messages[] = {
      {0, 44, 7}, {0, 44, 1, 5, 0, 5, 0}, {0, 44}, {0, 44, 0}, {0, 44, 0, 255}, {0, 44, 0, 1, 0, 2, 0, 7, 0, 128},
      {0, 250},
  };
  for (const ByteList& m : messages) {
    SCOPED_TRACE(std::to_string(m.size()) + " bytes");
    ClearShots();
    Deliver(m);
    // A message of two bytes reads its missing action as 0 and so makes a shot. The size is tested
    // before m[2], which such a message does not have, and the id before both, which rules out
    // 250.
    const bool creates = m[1] == 44 && (m.size() == 2 || m[2] == 0);
    EXPECT_EQ(Shots(), creates ? 1 : 0);
  }
  // The fields of a message cut short read as zeros: a shot at (0, 0), facing 0.
  ClearShots();
  Deliver({0, 44, 0});
  const Shot s(Instance_Resolve(kShotObject));
  EXPECT_EQ(Num(s.x), 0);
  EXPECT_EQ(Num(s.dmg), 0);
  // The missing owner reads as 0, which is not our id 7.
  EXPECT_FALSE(s.isOwner);
}

TEST_F(TailsProjectileNetTest, TheStreamMovesTheFirstFlyingShot) {
  struct Case {
    const char* what;
    ByteList message;
    int state;
    bool moves;
  };
  const Case cases[] = {
      {"kind 1", Join({{0, 44, 1}, U16(640), U16(70)}), 3, true},
      {"kind 0", Join({{0, 44, 0}, U16(640), U16(70)}), 3, false},
      {"kind 2", Join({{0, 44, 2}, U16(640), U16(70)}), 3, false},
      {"a set flag", Join({{1, 44, 1}, U16(640), U16(70)}), 3, false},
      {"out of the match", Join({{0, 44, 1}, U16(640), U16(70)}), 4, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClearShots();
    // The shot can only be made in the match, so the state is put back to 3 here and the row's own
    // state is set after both shots exist.
    Client().state = 3;
    Deliver(Create(kOwnNid, 1, 2, false, 1));
    CInstance* breaking = Instance_Resolve(kShotObject);
    {
      kwl::Frame frame("test", breaking, breaking);
      // Breaks the first shot by its own method, with the shot as self and other. It stays in the
      // room at x 300, ahead of the flying one, so the handler has to pass over it.
      kwl::CallMethodOn(breaking, Shot(breaking)._destroy.value());
    }
    // Made directly, since a second create message would be dropped while the breaking shot
    // exists. It starts at (10, 10), the place it must keep in the rows that move nothing.
    CInstance* flying = Instance_CreateDepth(kShotObject, 0, nullptr, nullptr, 10, 10);
    Client().state = k.state;
    Receive(k.message);
    EXPECT_EQ(Num(Shot(breaking).x), 300) << "a breaking shot stays";
    EXPECT_EQ(Num(Shot(flying).x), k.moves ? 640 : 10);
    EXPECT_EQ(Num(Shot(flying).y), k.moves ? 70 : 10);
  }
  // No shot at all: nothing to move.
  ClearShots();
  Client().state = 3;
  // With no shot in the room the stream must not make one: only the reliable message creates.
  Receive(Join({{0, 44, 1}, U16(640), U16(70)}));
  EXPECT_EQ(Shots(), 0);
}

}  // namespace
