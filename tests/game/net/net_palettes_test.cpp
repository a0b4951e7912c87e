// Palettes between players: what the local client sends for its character and
// pet (messages 131 and 132, byte by byte), and what a remote player's palette
// message leaves on that player's puppet and on the black rings.
#include <cmath>
#include <vector>

#include "game/net/net_fixture.h"
#include "game/puppets/puppet.h"
#include "game/script_double.h"
#include "game/stage/stage.h"

namespace {

using gametest::NetTest;
using gametest::ScriptDouble;
using gametest::TextOf;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

std::vector<ByteList>& Sent() {
  static std::vector<ByteList> sent;
  return sent;
}

// send_server_tcp: the bytes written so far, kept in order.
RValue* CaptureSend(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame(__func__, self, other);
  if (argc < 1) return result;
  const Value buffer = Value::Of(*args[0]);
  const int length = kwl::Call(kwl::kFn<"buffer_tell">, buffer).integer();
  ByteList bytes;
  for (int i = 0; i < length; ++i) bytes.push_back(uint8_t(kwl::Call(kwl::kFn<"buffer_peek">, buffer, i, 1).integer()));
  Sent().push_back(bytes);
  return result;
}

Value List(std::initializer_list<double> components) {
  Value list = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
  int32_t k = 0;
  for (double c : components) kwl::array_set(list, k++, Value(c));
  return list;
}

std::vector<double> Numbers(const Value& list) {
  std::vector<double> out;
  if (!kwl::Call(kwl::kFn<"is_array">, list).truthy()) return {-99};
  const int32_t n = int32_t(kwl::array_length(list).real());
  for (int32_t k = 0; k < n; ++k) out.push_back(kwl::array_get(list, k).num().real());
  return out;
}

struct PaletteGlobals : kwl::View {
  PaletteGlobals() : View(kwl::Place::Global()) {}
  Field<"petPallettes"> petPallettes{*this};
};

struct PaletteUnlockables : kwl::View {
  PaletteUnlockables() : View(kwl::Place::Target(game::object::obj_unlockables)) {}
  Field<"pet"> pet{*this};
  Field<"petPallettes"> petPallettes{*this};
};

class PaletteTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Sent().clear();
    Client().state = game::client_state::kMatch;
    Client().nid = 7;
    game::global.character = 2;
    game::global.palleteName = "blue";
    game::global.palleteFrom = List({1, 0, 0, 1});
    game::global.palleteTo = List({0, 0.5, 1, 1});
    SetCosmetics(0, -1);
  }
  void TearDown() override {
    Sent().clear();
    NetTest::TearDown();
  }
  void SendPalette() {
    ScriptDouble send("kwl_Script_send_server_tcp", &CaptureSend);
    Run([&] { return kwl::Script("kwl_Script_net_send_palette")(); });
  }
  static CInstance* MakePuppet(double nid, double character) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    const game::Puppet p(i);
    p.master_id = nid;
    p.character = character;
    p.palleteName = "none";
    p.fromPallete = List({9});
    p.toPallete = List({9});
    p.petFromPallete = List({9});
    p.petToPallete = List({9});
    return i;
  }
  static CInstance* MakeBlackRing() {
    return Instance_CreateDepth(game::stage::object::obj_blackring, 0, nullptr, nullptr, 0, 0);
  }
  static double SpriteOf(CInstance* ring) { return game::stage::BlackRing(ring).sprite_index.num().real(); }
  // A palette message: flag, id, from, nid, (name for 131), count, bytes.
  static ByteList PaletteMessage(int id, bool from, int nid, const std::string& name, ByteList components,
                                 int count = -1) {
    ByteList m = Join({{1, uint8_t(id), uint8_t(from)}, U16(nid)});
    if (id == 131) m = Join({m, Text(name)});
    m.push_back(uint8_t(count < 0 ? components.size() : size_t(count)));
    return Join({m, components});
  }
};

TEST_F(PaletteTest, TheCharactersPaletteGoesAsTwoMessagesOfBytes) {
  SendPalette();
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[0], Join({{1, 131, 1}, U16(7), Text("blue"), {4, 255, 0, 0, 255}}));
  EXPECT_EQ(Sent()[1], Join({{1, 131, 0}, U16(7), Text("blue"), {4, 0, 127, 255, 255}}));
}

TEST_F(PaletteTest, AComponentsByteIsTheLowByteOfItsIntegerPart) {
  struct Case {
    double component;
    uint8_t byte;
  };
  const Case cases[] = {{0, 0}, {1, 255}, {0.5, 127}, {0.999, 254}, {2, 254}, {-0.5, 129}, {1e300, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    Sent().clear();
    game::global.palleteFrom = List({c.component});
    SendPalette();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0].back(), c.byte);
    EXPECT_EQ(Sent()[0][Sent()[0].size() - 2], 1);  // the count
  }
}

TEST_F(PaletteTest, AListTooLongForItsMessageIsCutAndItsCountSaysSo) {
  Value list = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
  for (int32_t k = 0; k < 300; ++k) kwl::array_set(list, k, Value(1));
  game::global.palleteFrom = list;
  game::global.palleteTo = "not a list";
  SendPalette();
  ASSERT_EQ(Sent().size(), 2u);
  // flag, id, from, nid, "blue" and its zero: 10 bytes; the count; the rest.
  const ByteList& first = Sent()[0];
  ASSERT_EQ(first.size(), 256u);
  EXPECT_EQ(first[10], 256 - 11);
  EXPECT_EQ(Sent()[1], Join({{1, 131, 0}, U16(7), Text("blue"), {0}}));
}

TEST_F(PaletteTest, APetAddsItsSourceAndReplacementColours) {
  Value source = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
  for (int32_t pet = 0; pet < 9; ++pet) kwl::array_set(source, pet, List({pet / 10.0, 1, 1, 1}));
  PaletteGlobals().petPallettes = source;
  const Value records = kwl::Call(kwl::kFn<"ds_map_create">);
  for (int pet : {2, 7}) {
    kwl::Call(kwl::kFn<"ds_map_set">, records, pet,
              kwl::Call(kwl::kFn<"@@NewObject@@">, "to", List({0.2, 0.4, 1, 1}), "name", "x"));
  }
  PaletteUnlockables().petPallettes = records;
  struct Case {
    int pet;
    ByteList replacement;
  };
  // Pets from 7 on send one black colour, whatever their record holds.
  const Case cases[] = {{2, {4, 51, 102, 255, 255}}, {7, {4, 0, 0, 0, 0}}, {8, {4, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pet);
    Sent().clear();
    PaletteUnlockables().pet = c.pet;
    SendPalette();
    ASSERT_EQ(Sent().size(), 4u);
    EXPECT_EQ(Sent()[0][1], 131);
    EXPECT_EQ(Sent()[1][1], 131);
    EXPECT_EQ(Sent()[2], Join({{1, 132, 1}, U16(7), {4, uint8_t(c.pet * 255 / 10), 255, 255, 255}}));
    EXPECT_EQ(Sent()[3], Join({{1, 132, 0}, U16(7), c.replacement}));
  }
  // A pet with no palette record of its own sends an empty replacement list.
  Sent().clear();
  PaletteUnlockables().pet = 4;
  SendPalette();
  ASSERT_EQ(Sent().size(), 4u);
  EXPECT_EQ(Sent()[3], Join({{1, 132, 0}, U16(7), {0}}));
  kwl::Call(kwl::kFn<"ds_map_destroy">, records);
}

// A saved pet number far past any pet (a hand-edited file) is a pet past the
// shop's, one black colour; one far below or not a number sends its four
// messages all the same: none stops the game.
TEST_F(PaletteTest, APetNumberFarOutOfRangeStillSendsThePalette) {
  for (const Value& pet : {Value(1e300), Value(-1e300), Value(std::nan(""))}) {
    SCOPED_TRACE(pet.num().real());
    Sent().clear();
    PaletteUnlockables().pet = pet;
    SendPalette();
    ASSERT_EQ(Sent().size(), 4u);
    if (pet > 0) {
      EXPECT_EQ(Sent()[3], Join({{1, 132, 0}, U16(7), {4, 0, 0, 0, 0}}));
    }
  }
}

TEST_F(PaletteTest, TheServersReadySignalSendsThePalette) {
  ScriptDouble send("kwl_Script_send_server_tcp", &CaptureSend);
  EXPECT_FALSE(Deliver({1, 26}));
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(Deliver({0, 26}));
  ASSERT_EQ(Sent().size(), 2u);
  EXPECT_EQ(Sent()[0][1], 131);
  EXPECT_EQ(Sent()[1][1], 131);
}

TEST_F(PaletteTest, ARemotePlayersPaletteFillsTheFirstPuppetOfThatPlayer) {
  CInstance* first = MakePuppet(5, 2);
  CInstance* second = MakePuppet(5, 2);
  CInstance* other = MakePuppet(6, 3);
  EXPECT_FALSE(Deliver(PaletteMessage(131, true, 5, "sunset", {255, 0, 51})));
  // Only the first puppet of that player in instance order takes it.
  const bool firstTook = Numbers(game::Puppet(first).fromPallete.value()) != std::vector<double>{9};
  const game::Puppet p(firstTook ? first : second), untouched(firstTook ? second : first);
  EXPECT_EQ(TextOf(p.palleteName.value()), "sunset");
  EXPECT_EQ(Numbers(p.fromPallete.value()), (std::vector<double>{1, 0, 0.2}));
  EXPECT_EQ(Numbers(p.toPallete.value()), (std::vector<double>{9}));
  EXPECT_FALSE(Deliver(PaletteMessage(131, false, 5, "sunset", {0, 255})));
  EXPECT_EQ(Numbers(p.toPallete.value()), (std::vector<double>{0, 1}));
  EXPECT_EQ(Numbers(untouched.fromPallete.value()), (std::vector<double>{9}));
  EXPECT_EQ(Numbers(untouched.toPallete.value()), (std::vector<double>{9}));
  EXPECT_EQ(TextOf(untouched.palleteName.value()), "none");
  EXPECT_EQ(TextOf(game::Puppet(other).palleteName.value()), "none");
  EXPECT_FALSE(Deliver(PaletteMessage(132, true, 6, "", {255, 255, 255, 255})));
  EXPECT_EQ(Numbers(game::Puppet(other).petFromPallete.value()), (std::vector<double>{1, 1, 1, 1}));
  EXPECT_FALSE(Deliver(PaletteMessage(132, false, 6, "", {})));
  EXPECT_EQ(Numbers(game::Puppet(other).petToPallete.value()), (std::vector<double>{}));
}

TEST_F(PaletteTest, APaletteForNobodyOrCutShortChangesNoOtherPlayer) {
  // No puppet at all, or none of that player: dropped.
  EXPECT_FALSE(Deliver(PaletteMessage(132, true, 5, "", {255})));
  CInstance* puppet = MakePuppet(5, 2);
  EXPECT_FALSE(Deliver(PaletteMessage(131, true, 9, "x", {255})));
  EXPECT_FALSE(Deliver(PaletteMessage(132, true, 9, "", {255})));
  const game::Puppet p(puppet);
  EXPECT_EQ(TextOf(p.palleteName.value()), "none");
  EXPECT_EQ(Numbers(p.fromPallete.value()), (std::vector<double>{9}));
  EXPECT_EQ(Numbers(p.petFromPallete.value()), (std::vector<double>{9}));
  // A count past the receive buffer's end: the colours there stay 0, none
  // below 0 or above 1.
  ByteList message = PaletteMessage(132, true, 5, "", ByteList(250, 51), 255);
  EXPECT_FALSE(Deliver(message));
  const std::vector<double> got = Numbers(p.petFromPallete.value());
  ASSERT_EQ(got.size(), 255u);
  for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], k < 250 ? 0.2 : 0.0) << k;
}

TEST_F(PaletteTest, AMenaceKillerTurnsTheBlackRingsWhoeverSentThePalette) {
  struct Case {
    double localCharacter;
    const char* localPalette;
    const char* killerPuppetPalette;  // null: no killer puppet
    bool menace;
  };
  const Case cases[] = {
      {2, "blue", "menace", true},   // a survivor's palette, the remote killer wears menace
      {2, "menace", "blue", false},  // the local survivor's own palette does not count
      {0, "menace", nullptr, true},  // the local killer wears it
      {0, "blue", "menace", false},  // the local killer's palette decides, not a puppet's
      {2, "blue", nullptr, false},   // no killer puppet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.localCharacter << " " << c.localPalette);
    game::global.character = c.localCharacter;
    game::global.palleteName = c.localPalette;
    MakePuppet(5, 3);
    if (c.killerPuppetPalette != nullptr) game::Puppet(MakePuppet(8, 0)).palleteName = c.killerPuppetPalette;
    CInstance* rings[] = {MakeBlackRing(), MakeBlackRing()};
    for (CInstance* r : rings) game::stage::BlackRing(r).sprite_index = -1;
    EXPECT_FALSE(Deliver(PaletteMessage(131, true, 5, "sunset", {1})));
    for (CInstance* r : rings) EXPECT_EQ(SpriteOf(r), c.menace ? 131 : -1);
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(game::object::obj_player_puppet));
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(game::stage::object::obj_blackring));
  }
}

}  // namespace
