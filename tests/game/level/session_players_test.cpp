// Whole sessions against orvolith-match-server and its virtual players, as
// the player sees them: on the map every other player is drawn as its
// character where its state updates put it, and character select shows the
// survivors' six choices and the killer's four under the cursor and takes a
// pick by click or by key.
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

}  // namespace
