// Whole sessions against orvolith-match-server and its virtual players, as
// the player sees them: on the map every other player is drawn as its
// character where its state updates put it, and character select shows the
// survivors' six choices and the killer's four under the cursor and takes a
// pick by click or by key.
#include <algorithm>
#include <set>

#include "game/level/whole_session.h"
#include "runtime/platform/window.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/object_def.h"

namespace {

using namespace sessiontest;

constexpr int32_t kPlayersPuppet = 223;

struct Drawn {
  double puppets = 0;             // draws of a puppet's body
  double atItsPlace = 0;          // ... at the puppet's own (whole-pixel) position
  std::set<int> players;          // the puppets drawn away from the room's origin
  std::set<int> characters;       // the characters those were drawn as
};
Drawn s_drawn;
BuiltinFn s_playersDrawExt = nullptr;

struct PlayersShown : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"master_id"> master_id{*this};
  Field<"character"> character{*this};
  Field<"sprite_index"> sprite_index{*this};
};

// draw_sprite_ext passed through to the device, noting every puppet's body.
void WatchPlayersDraw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (self != nullptr && self->i_object != nullptr && self->i_object->m_index == kPlayersPuppet && argc >= 4) {
    const PlayersShown p(self);
    // The body is the puppet's first draw of its frame: its own sprite at its place.
    if (RValue_ToReal(&args[0]) == p.sprite_index.num().real()) {
      ++s_drawn.puppets;
      const double x = std::floor(p.x.num().real()), y = std::floor(p.y.num().real());
      if (RValue_ToReal(&args[2]) == x && RValue_ToReal(&args[3]) == y) {
        ++s_drawn.atItsPlace;
        if (x != 0 || y != 0) {
          s_drawn.players.insert(int(p.master_id.num().real()));
          s_drawn.characters.insert(int(p.character.num().real()));
        }
      }
    }
  }
  s_playersDrawExt(result, self, other, argc, args);
}

class SessionPlayersTest : public WholeSessionRun {
 protected:
  void SetUp() override {
    WholeSessionRun::SetUp();
    if (IsSkipped()) return;
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("draw_sprite_ext"), &found, &s_playersDrawExt, &argc);
    Function_Replace("draw_sprite_ext", &WatchPlayersDraw);
    s_drawn = Drawn();
  }
  void TearDown() override {
    if (!IsSkipped()) Function_Replace("draw_sprite_ext", s_playersDrawExt);
    WholeSessionRun::TearDown();
  }
  void Pick(bool killer);
  // The local player's lobby icon, or null.
  static CInstance* LocalIcon() {
    CInstance* found = nullptr;
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(game::lobby::object::obj_lobby_icon), [&](CInstance* i) {
      if (game::lobby::Icon(i).master_id.num().real() == Client().nid.num().real()) found = i;
      return found == nullptr;
    });
    return found;
  }
};

TEST_F(SessionPlayersTest, OtherPlayersAreDrawnAsTheirCharactersWhereTheyStand) {
  std::vector<std::string> options = kShortPhases;
  options.insert(options.end(), {"--killer", "bot"});
  const Seen seen = Play(options);
  ASSERT_TRUE(seen.match) << m_log;
  EXPECT_GT(s_drawn.puppets, 0) << m_log;
  // Every body drawn stands at its puppet's place.
  EXPECT_EQ(s_drawn.atItsPlace, s_drawn.puppets);
  // The three virtual players (a killer among them) moved and were drawn there.
  EXPECT_EQ(s_drawn.players.size(), 3u) << m_log;
  EXPECT_EQ(s_drawn.characters.count(0), 1u);
}

// One session's character select: the local icon's cursor taken through all
// of the side's choices by key, then the pick confirmed (a survivor by a click
// on the icon, the killer by the accept key).
TEST_F(SessionPlayersTest, ASurvivorSeesTheSixChoicesAndPicksByClick) { Pick(false); }

TEST_F(SessionPlayersTest, TheKillerSeesTheFourChoicesAndPicksByKey) { Pick(true); }

void SessionPlayersTest::Pick(bool killer) {
  {
    std::vector<std::string> options = kShortPhases;
    // The selection ends a second after every pick, so a long limit costs nothing
    // here and leaves a loaded machine's slow frames time to see every choice.
    options.insert(options.end(), {"--killer", killer ? "client" : "bot", "--select", "12"});
    std::set<double> shown;
    int frame = 0;
    bool picked = false;
    int retryAt = 0;  // a survivor's click that was refused is tried again from this frame
    int pressed = -1;
    bool clicked = false;
    const auto act = [&] {
      // What was pressed in the last frame is let go in this one.
      if (pressed >= 0) IO_KeyUpCode(pressed);
      if (clicked) IO_MouseUpEvent(1);
      pressed = -1;
      clicked = false;
      if (State() != 2) return;
      CInstance* icon = LocalIcon();
      if (icon == nullptr) return;
      struct Look : kwl::View {
        using View::View;
        Field<"sprite_index"> sprite_index{*this};
        Field<"image_index"> image_index{*this};
        Field<"selected"> selected{*this};
        Field<"x"> x{*this};
        Field<"aY"> aY{*this};
        Field<"isSelected"> isSelected{*this};
      };
      const Look look(icon);
      // A bot may take the survivor under the cursor between the click and the
      // step that reads it: the game refuses, and the player picks again.
      if (look.isSelected.value().truthy() || (picked && (killer || frame < retryAt))) {
        ++frame;
        return;
      }
      // The choice under the cursor: a killer's portrait (sprites 533 to 536)
      // or a survivor's frame of the sheet (2 to 7).
      const double choice = killer ? look.sprite_index.num().real() : look.image_index.num().real();
      if (killer ? choice >= 533 && choice <= 536 : choice >= 2 && choice <= 7) shown.insert(choice);
      if (++frame % 3 != 0) return;
      const size_t choices = killer ? 4 : 6;
      if (shown.size() < choices) {
        pressed = int(game::global.KeyRight.num().real());
        IO_KeyDownCode(pressed);
        return;
      }
      const int32_t selected = int32_t(look.selected.num().real());
      if (killer) {
        pressed = int(game::global.KeyA.num().real());
        IO_KeyDownCode(pressed);
        picked = true;
      } else if (Client().avCharacters[selected].value().truthy()) {
        // A click on the icon: the pointer where the icon stands, in a window
        // of the game's own size (its views' ports), as the other clicks give it.
        g_ClientWidth = 480;
        g_ClientHeight = 270;
        g_IOEventMouseX = int32_t(look.x.num().real());
        g_IOEventMouseY = int32_t(look.aY.num().real());
        IO_MouseDownEvent(1);
        clicked = true;
        picked = true;
        retryAt = frame + 60;
      } else {
        pressed = int(game::global.KeyRight.num().real());  // that one is taken: the next
        IO_KeyDownCode(pressed);
      }
    };
    const Seen seen = Play(options, act);
    EXPECT_TRUE(seen.select);
    EXPECT_EQ(shown.size(), killer ? 4u : 6u);
    EXPECT_TRUE(picked);
    const std::vector<int> ids = SentIds(m_record);
    EXPECT_TRUE(InOrder(ids, {killer ? 118 : 117})) << testing::PrintToString(ids) << m_log;
  }
}

// Sessions whose virtual players fight, as the game's own players do (the
// sessions above keep them passive).
std::vector<std::string> Fighting(std::vector<std::string> options, std::initializer_list<std::string> more) {
  options.erase(std::remove(options.begin(), options.end(), "--bots-passive"), options.end());
  options.insert(options.end(), more);
  return options;
}

const Seen::Card* CardOf(const Seen& seen, double type) {
  for (const Seen::Card& c : seen.cards)
    if (c.type == type) return &c;
  return nullptr;
}

struct Fighter : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"hp"> hp{*this};
  Field<"state"> state{*this};
  Field<"character"> character{*this};
};

// The client's killer walks up to the virtual survivor beside it and attacks
// whenever it can: each hit takes a survivor's 40 of its 100 health, at none it
// is down (its puppet shows the down state), the match ends with no survivor
// in play, and the results count the kill and the damage for the killer and
// the survivor's death on its card.
TEST_F(SessionPlayersTest, TheClientsKillerDownsAVirtualSurvivor) {
  constexpr int32_t kDown = 6, kKillerCard = 0, kDiedCard = 2;
  const std::vector<std::string> options = Fighting(
      kShortPhases, {"--bots", "1", "--killer", "client", "--client-killer-kind", "0", "--bots-beside", "--match", "60"});
  std::set<double> healths;
  bool shownDown = false;
  int held = -1, frame = 0;
  const auto hold = [&](int key) {
    if (held == key) return;
    if (held >= 0) IO_KeyUpCode(held);
    held = key;
    if (key >= 0) IO_KeyDownCode(key);
  };
  const Seen seen = Play(options, [&] {
    ++frame;
    const kwl::Value player = game::global.player.value();
    CInstance* survivor = nullptr;
    kwl::Frame f("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(kPlayersPuppet), [&](CInstance* i) {
      if (Fighter(i).character != 0) survivor = i;
      return survivor == nullptr;
    });
    if (survivor != nullptr) {
      healths.insert(Fighter(survivor).hp.num().real());
      shownDown = shownDown || Fighter(survivor).state == kDown;
    }
    if (State() != game::client_state::kMatch || survivor == nullptr || !kwl::instance_exists(player) ||
        !game::global.playerControls.value().truthy() || Client().gameEnds.value().truthy()) {
      hold(-1);
      return;
    }
    const double dx = Fighter(survivor).x.num().real() - Fighter(kwl::Place::Of(player)).x.num().real();
    // Close in, and press the attack key every few frames once near.
    if (std::abs(dx) > 40) hold(dx > 0 ? game::global.KeyRight.value().integer() : game::global.KeyLeft.value().integer());
    else hold(frame % 8 < 4 ? game::global.KeyB.value().integer() : -1);
  });
  hold(-1);
  ASSERT_TRUE(seen.match) << m_log;
  EXPECT_EQ(seen.character, 0);
  // Full health, two hits, then none.
  EXPECT_TRUE(healths.count(100) && healths.count(60) && healths.count(20) && healths.count(0))
      << testing::PrintToString(healths) << m_log;
  EXPECT_TRUE(shownDown);
  EXPECT_NE(m_log.find("down"), std::string::npos) << m_log;
  EXPECT_NE(m_log.find("no survivor left in play"), std::string::npos) << m_log;
  ASSERT_TRUE(seen.results) << m_log;
  const Seen::Card* killer = CardOf(seen, kKillerCard);
  const Seen::Card* died = CardOf(seen, kDiedCard);
  ASSERT_NE(killer, nullptr);
  ASSERT_NE(died, nullptr) << "no card of a survivor that died";
  EXPECT_EQ(killer->kills, 1);
  EXPECT_EQ(killer->damage, 120);
  EXPECT_EQ(died->damageTaken, 100);
  EXPECT_TRUE(seen.backInLobby);
}

// The virtual killer walks up to the client's survivor, who stands still, and
// attacks it: the survivor's own client takes the hit (40 of its health, the
// killer's kind 0), and the results give the killer the damage the survivor's
// client reported and the survivor the damage it took.
TEST_F(SessionPlayersTest, TheVirtualKillerHurtsTheClientsSurvivor) {
  constexpr int32_t kKillerCard = 0;
  const std::vector<std::string> options =
      Fighting(kShortPhases, {"--bots", "1", "--killer", "bot", "--bot-killer-kind", "0", "--match", "20"});
  double leastHealth = 1e9;
  const Seen seen = Play(options, [&] {
    const kwl::Value player = game::global.player.value();
    if (State() == game::client_state::kMatch && kwl::instance_exists(player))
      leastHealth = std::min(leastHealth, Fighter(kwl::Place::Of(player)).hp.num().real());
  });
  ASSERT_TRUE(seen.match) << m_log;
  EXPECT_GE(seen.character, 1);
  EXPECT_LE(leastHealth, 60) << m_log;
  EXPECT_NE(m_log.find("attacks player"), std::string::npos) << m_log;
  ASSERT_TRUE(seen.results) << m_log;
  const Seen::Card* killer = CardOf(seen, kKillerCard);
  ASSERT_NE(killer, nullptr);
  EXPECT_GE(killer->damage, 40) << m_log;
  double taken = -1;
  for (const Seen::Card& c : seen.cards)
    if (c.type != kKillerCard) taken = c.damageTaken;
  EXPECT_GE(taken, 40);
  EXPECT_TRUE(seen.backInLobby);
}

// A virtual survivor dies as the exit opens and its seconds run out while it
// lies beside the client's survivor (the virtual players stand where the
// player stands): from then on it is one that stays dead, as the client of a
// player told so counts itself (revived once). So the survivor standing on it
// is offered no revival over it (the indicator above it stays hidden) and the
// bar shows no seconds under its icon for the rest of the match.
TEST_F(SessionPlayersTest, AVirtualSurvivorThatStaysDeadIsNoLongerOneToRevive) {
  // The seed puts the exit ring away from where the player stands: a player
  // on it escapes at once and ends the match before anyone is out for good.
  const std::vector<std::string> options =
      Fighting(kShortPhases, {"--bots", "2", "--killer", "bot", "--bot-killer-kind", "1", "--bots-beside", "--match",
                              "40", "--exit", "38", "--bots-at-exit", "die", "--down", "1", "--seed", "5"});
  struct Dead : kwl::View {
    using View::View;
    Field<"hp"> hp{*this};
    Field<"revivalTimes"> revivalTimes{*this};
    Field<"reviveObj"> reviveObj{*this};
    Field<"character"> character{*this};
  };
  struct Indicator : kwl::View {
    using View::View;
    Field<"visible"> visible{*this};
  };
  // The server's log says it first; the state saying so reaches the client a
  // step or a few later. From the first frame the client reads it as revived
  // once, it must never read it as one to revive again.
  int frame = 0, framesOut = 0, offered = 0, revivable = 0, framesToSettle = 0;
  bool out = false, settled = false;
  const Seen seen = Play(options, [&] {
    if (State() != game::client_state::kMatch || Client().gameEnds.value().truthy()) return;
    if (!out && ++frame % 30 == 0) out = m_server->Log().find("is out for good") != std::string::npos;
    if (!out) return;
    kwl::Frame f("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(kPlayersPuppet), [&](CInstance* i) {
      const Dead p(i);
      if (p.character == 0 || p.hp > 0) return true;
      if (!settled && p.revivalTimes == 0) return ++framesToSettle, true;
      settled = true;
      ++framesOut;
      revivable += p.revivalTimes == 0;
      const kwl::Value indicator = p.reviveObj.value();
      if (kwl::instance_exists(indicator) && Indicator(kwl::Place::Of(indicator)).visible.value().truthy()) ++offered;
      return true;
    });
  });
  ASSERT_TRUE(seen.match) << m_log;
  ASSERT_GT(framesOut, 60) << "the virtual survivor was never seen out for good\n" << m_log;
  EXPECT_LT(framesToSettle, 600) << "frames after the server's word before its state said so";
  EXPECT_EQ(revivable, 0) << "frames it still read as revivable, of " << framesOut;
  EXPECT_EQ(offered, 0) << "frames a revival was offered over it, of " << framesOut;
  EXPECT_TRUE(seen.backInLobby);
}

}  // namespace
