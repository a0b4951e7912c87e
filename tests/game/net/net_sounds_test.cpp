// Networked sounds: message 108 names a sound by its index in the fixed table,
// at the local player or another one, and the invisible killer stays silent.
#include "game/net/net_fixture.h"

namespace {

using gametest::NetTest;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

const kwl::Script net_sound_emit("kwl_Script_net_sound_emit");
const kwl::Script net_sound_emit_at("kwl_Script_net_sound_emit_at");

// Views an instance only for its invisTimer; the test lays it over the local player whatever the
// character is, so a survivor can carry a running timer too.
struct Killer : kwl::View {
  using View::View;
  Field<"invisTimer"> invisTimer{*this};
};

TEST_F(NetTest, ASoundGoesOutAsItsIndexInTheTable) {
  struct Case {
    const char* what;
    int character;
    double invisTimer;
    int sound;
    int at;  // -1: at the local player, else that player id
    ByteList sent;  // empty: nothing sent
  };
  // In the expected bytes, the third is the player id (5 from nid, or the id passed in), the fifth
  // the table index, or 255 when the sound isn't found, and the last is 1 only for a sound at
  // another player. Silence needs both character 0 and a running invisTimer.
  const Case cases[] = {
      {"survivor, sound 85", 2, 0, 85, -1, {1, 108, 5, 0, 1, 0}},
      {"sound 109 stands twice: the first index", 2, 0, 109, -1, {1, 108, 5, 0, 31, 0}},
      {"at player 7", 2, 0, 105, 7, {1, 108, 7, 0, 47, 1}},
      {"not in the table", 2, 0, 1, -1, {1, 108, 5, 0, 255, 0}},
      {"invisible killer", 0, 30, 100, -1, {}},
      {"invisible killer, the one sound still sent", 0, 30, 197, -1, {1, 108, 5, 0, 8, 0}},
      {"invisible killer, at another player", 0, 30, 100, 7, {}},
      {"visible killer", 0, 0, 100, -1, {1, 108, 5, 0, 13, 0}},
      {"a survivor is never silenced", 3, 30, 100, -1, {1, 108, 5, 0, 13, 0}},
  };
  CInstance* local = Instance_CreateDepth(game::object::obj_tails, 0, nullptr, nullptr, 0, 0);
  game::global.player = Value(double(local->i_id));
  Client().nid = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game::global.character = c.character;
    Killer(local).invisTimer = c.invisTimer;
    // Without the marker, a case that sends nothing would still see the previous case's message in
    // the buffer.
    game::cpacket_tcp(2);  // a marker: replaced only by a send
    Run([&] {
      return c.at < 0 ? net_sound_emit(kwl::SoundRef(c.sound)) : net_sound_emit_at(kwl::SoundRef(c.sound), c.at);
    });
    const ByteList expected = c.sent.empty() ? ByteList{0, 2} : c.sent;
    EXPECT_EQ(Message(TcpBuffer()), expected);
  }
}

// With 104 entries the valid indices are 0 to 103, so 255 can't collide with a real one.
TEST_F(NetTest, TheSoundTableHas104EntriesAndStartsAtNothingLookedUp) {
  struct SoundGlobals : kwl::View {
    SoundGlobals() : View(kwl::Place::Global()) {}
    Field<"net_snds"> net_snds{*this};
    Field<"tmp_sndid"> tmp_sndid{*this};
  };
  const SoundGlobals g;
  EXPECT_EQ(kwl::array_length(g.net_snds.value()).real(), 104);
  EXPECT_EQ(g.tmp_sndid.num().real(), 0);
  EXPECT_TRUE(kwl::Equal(kwl::array_get(g.net_snds.value(), 103), kwl::SoundRef(58)));
}

}  // namespace

namespace {

const kwl::Script net_quick_effect("kwl_Script_net_quick_effect");
const kwl::Script net_tails_spawn_projectile("kwl_Script_net_tails_spawn_projectile");

// Copies the float's bytes in host order; 0.5f gives 0, 0, 0, 63 on a little-endian machine.
ByteList SoundsF32(float f) {
  uint8_t b[4];
  std::memcpy(b, &f, 4);
  return {b[0], b[1], b[2], b[3]};
}

TEST_F(NetTest, AQuickEffectGoesOutWithItsDefaultsAndItsIndex) {
  Run([&] { return net_quick_effect(100, 200, kwl::SpriteRef(228)); });
  const ByteList plain = Join({{1, 125}, U16(100), U16(200), {0, 1, 7, 0, 0}, SoundsF32(0.5f)});
  EXPECT_EQ(Message(TcpBuffer()), plain);
  // Out-of-range arguments wrap and fractions are cut: -5 becomes 65536 - 5 = 65531, 70000 becomes
  // 4464, 2.7 becomes 2 and -3 becomes 253. Both -1 and sprite 423 go out as 255.
  Run([&] { return net_quick_effect(-5, 70000, kwl::SpriteRef(423), true, -1, 2.7, -3, 0.25); });
  const ByteList cut = Join({{1, 125}, U16(65531), U16(70000 - 65536), {1, 255, 255, 2, 253}, SoundsF32(0.25f)});
  EXPECT_EQ(Message(TcpBuffer()), cut);
}

TEST_F(NetTest, AProjectileIsOnlyAskedFor) {
  // 300 needs the 16-bit field; -1 wraps to 255 and false becomes 0.
  Run([&] { return net_tails_spawn_projectile(300, 40, -1, 2, false, 3); });
  const ByteList asked = Join({{0, 81}, U16(300), U16(40), {255, 2, 0, 3}});
  EXPECT_EQ(Message(TcpBuffer()), asked);
}

}  // namespace
