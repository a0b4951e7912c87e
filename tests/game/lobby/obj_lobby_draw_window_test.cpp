// The lobby screen drawn on the live device and read back: the vote's three
// thumbnails with only the one under the cursor bright before voting and all
// dark after it, the chat box of the gathering screen, the screens' captions (as
// the test renders them from the same faces), each screen covering the one
// before it, and the whole room drawn as the runner draws it: the lobby's
// campfire, and nothing of the gathering in the vote's first frames, while the
// map's backdrop fades in.
#include <algorithm>
#include <string>
#include <vector>

#include "game/game_device.h"
#include "game/lobby/lobby_fixture.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room_draw.h"
#include "tools/builder/glyph_face.h"

void kwl_Object_obj_lobby_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_lobby_icon_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_lobby_icon_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using kwl::Value;

int Brightness(uint32_t rgba) { return ChannelOf(rgba, 0) + ChannelOf(rgba, 1) + ChannelOf(rgba, 2); }

bool White(uint32_t rgba) { return ChannelOf(rgba, 0) > 200 && ChannelOf(rgba, 1) > 200 && ChannelOf(rgba, 2) > 200; }
bool Gold(uint32_t rgba) { return ChannelOf(rgba, 0) > 200 && ChannelOf(rgba, 1) > 160 && ChannelOf(rgba, 2) < 140; }

// How well the device reads as `text` drawn by `face` with its line's top-left
// near (left, top) on the device: the best share, over shifts of up to `slack`
// pixels, of the glyphs' box where the device's ink (`ink`) agrees with the
// face's (pixels the face only half covers are not counted).
double ReadsAs(const orvbuild::GlyphFace& face, const std::string& text, int left, int top, int slack,
               bool (*ink)(uint32_t)) {
  orvbuild::Image glyphs(face.Width(text) + 2, face.LineHeight() + 2);
  face.Draw(glyphs, text, 1, 1, 0xFFFFFFFFu);
  std::vector<bool> device;
  const int w = glyphs.width + 2 * slack, h = glyphs.height + 2 * slack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int dx = left - 1 - slack + x, dy = top - 1 - slack + y;
      device.push_back(dx >= 0 && dy >= 0 && dx < kDeviceWidth && dy < kDeviceHeight && ink(DevicePixel(dx, dy)));
    }
  double best = 0;
  for (int sy = 0; sy <= 2 * slack; ++sy)
    for (int sx = 0; sx <= 2 * slack; ++sx) {
      int counted = 0, agreed = 0;
      for (int y = 0; y < glyphs.height; ++y)
        for (int x = 0; x < glyphs.width; ++x) {
          const int a = glyphs.alpha(x, y);
          if (a > 40 && a < 200) continue;
          ++counted;
          agreed += (a >= 200) == device[size_t((y + sy) * w + x + sx)] ? 1 : 0;
        }
      best = std::max(best, double(agreed) / counted);
    }
  return best;
}

const orvbuild::GlyphFace& Small() {
  static const orvbuild::GlyphFace face(orvbuild::kFixed5x8Path, 8);
  return face;
}
const orvbuild::GlyphFace& Title() {
  static const orvbuild::GlyphFace face(orvbuild::kDejaVuBoldPath, 14);
  return face;
}
const orvbuild::GlyphFace& Plate() {
  static const orvbuild::GlyphFace face(orvbuild::kDejaVuBoldPath, 14);
  return face;
}

// The survivor under the local player's cursor.
struct Cursor : kwl::View {
  using View::View;
  Field<"selected"> selected{*this};
};

class LobbyWindow : public LobbyTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    LobbyTest::SetUp();
    ResetGameDevice();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    LobbyTest::TearDown();
  }
  // Player 7 has taken survivor 1 and the character select is up, the local
  // player's icon on it with its cursor on the first survivor; gives the icon.
  CInstance* LocalIconOnATakenSurvivor() {
    Deliver(Joined(7, "bot"));
    game::lobby::Record(kwl::Place::Of(RecordOf(7))).character = 1;
    Client().exeId = 99;
    Client().avCharacters = game::FreshCharacterArray();
    Client().avCharacters[1] = false;
    Controller().state = game::lobby::lobby_state::kCharSelect;
    CInstance* icon = Instance_CreateDepth(game::lobby::object::obj_lobby_icon, 0, nullptr, nullptr, 0, 0);
    const game::lobby::Icon local(icon);
    local.master_id = kLocalId;
    local.nickname = "me";
    local.sprite_index = 532;
    return icon;
  }
  void DrawScreen(bool fresh = true) {
    if (fresh) ResetGameDevice();
    CInstance* lobby = Instance_Resolve(game::object::obj_lobby);
    Run([&] {
      kwl_Object_obj_lobby_Draw_0(lobby, lobby);
      return Value();
    });
  }
};

TEST_F(LobbyWindow, OnlyTheMapUnderTheCursorIsBrightUntilTheVoteIsCast) {
  Deliver(Entered());
  Deliver(VoteStarts(4, 9, 20));
  const game::lobby::Lobby l = Controller();
  l.mapFade = 1;
  l.mapOff = 0;
  // Points inside the first and second thumbnails (x 16 and 179, top 78, 123 x 70).
  const int y = 120, left = 60, middle = 230;
  l.mapChosen = 1;
  DrawScreen();
  const int leftBefore = Brightness(DevicePixel(left, y)), middleBefore = Brightness(DevicePixel(middle, y));
  EXPECT_GT(leftBefore, 0);
  EXPECT_GT(middleBefore, 2 * leftBefore);
  l.mapChose = true;
  DrawScreen();
  EXPECT_LT(Brightness(DevicePixel(middle, y)), middleBefore / 2);
  EXPECT_GT(Brightness(DevicePixel(middle, y)), 0);
}

TEST_F(LobbyWindow, TheGatheringScreenDrawsItsChatBox) {
  DrawScreen();
  // The chat box (y 211 to 231) stands out from the chat log's panel above it.
  EXPECT_GT(Brightness(DevicePixel(100, 220)), Brightness(DevicePixel(100, 200)));
  EXPECT_GT(Brightness(DevicePixel(100, 200)), 0);
}

// Every screen's own pixels: the screens that follow a vote show nothing of it
// where they draw (the character select leaves its portrait's window to the
// portrait under it, and the band between its bars to the map's backdrop).
TEST_F(LobbyWindow, NothingOfTheVoteRemainsOnTheNextScreen) {
  Deliver(Entered());
  Deliver(VoteStarts(4, 9, 20));
  const game::lobby::Lobby l = Controller();
  l.countScale = 1;
  l.isCounting = true;  // the countdown's digit, not the banner that cycles with time
  l.countdown = 5;
  auto vote = [&] {
    l.state = game::lobby::lobby_state::kVote;
    l.mapFade = 1;
    l.mapOff = 0;
    l.mapChosen = 1;
    l.mapChose = false;
    DrawScreen();
    ASSERT_GT(Brightness(DevicePixel(230, 120)), 150) << "the vote's bright thumbnail";
  };
  auto after = [&](int state) {
    l.state = state;
    DrawScreen(false);
    std::vector<uint32_t> over;
    for (int y = 0; y < kDeviceHeight; ++y)
      for (int x = 0; x < kDeviceWidth; ++x) over.push_back(DevicePixel(x, y));
    DrawScreen(true);
    return over;
  };
  const struct {
    int state;
    const char* name;
    bool (*open)(int x, int y);
  } kCases[] = {
      {game::lobby::lobby_state::kGathering, "gathering", [](int, int) { return false; }},
      {game::lobby::lobby_state::kCharSelect, "character select",
       [](int x, int y) { return (x >= 108 && x < 156 && y >= 206) || (y >= 30 && y < 200); }},
  };
  for (const auto& c : kCases) {
    vote();
    const std::vector<uint32_t> over = after(c.state);
    int left = 0;
    for (int y = 0; y < kDeviceHeight; ++y)
      for (int x = 0; x < kDeviceWidth; ++x)
        if (!c.open(x, y) && over[size_t(y * kDeviceWidth + x)] != DevicePixel(x, y)) ++left;
    EXPECT_EQ(left, 0) << "pixels of the vote left on the " << c.name << " screen";
  }
}

// The whole lobby room as the runner draws it, one frame; the room's 480 x 270
// stretched over the device.
struct LobbyRoomPixels {
  std::vector<uint32_t> pixels;
  uint32_t At(int roomX, int roomY) const {
    const int x = roomX * kDeviceWidth / 480, y = roomY * kDeviceHeight / 270;
    return pixels[size_t(y) * kDeviceWidth + size_t(x)];
  }
};
LobbyRoomPixels DrawLobbyRoom() {
  Room_Draw();
  return {DevicePixels()};
}
// A flame's colour, also at half its alpha over the lobby's dark blue.
bool Fiery(uint32_t rgba) {
  return ChannelOf(rgba, 0) > 100 && ChannelOf(rgba, 0) > ChannelOf(rgba, 1) + 30 &&
         ChannelOf(rgba, 0) > ChannelOf(rgba, 2) + 50;
}
int FieryAround(const LobbyRoomPixels& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += Fiery(p.At(x, y));
  return n;
}

// The vote's start hides the room layer "Background" and the lobby's scenery;
// while the map's backdrop fades in between the vote's bars, what shows there
// is the room's own colour under it, nothing of the gathering screen drawn the
// frame before (its chat box, the players' icons) and not the campfire, which
// stands beside the players in the gathering.
TEST_F(LobbyWindow, TheVotesFirstFramesShowNothingOfTheLobby) {
  Deliver(Joined(7, "bot"));
  Deliver(Chat(7, "hello nc5"));
  LobbyRoomPixels gathering;
  for (int f = 0; f < 5; ++f) gathering = DrawLobbyRoom();
  // The campfire (its foot at 321, 128) burns in the gathering.
  EXPECT_GT(FieryAround(gathering, 305, 89, 338, 129), 100) << "no campfire in the lobby";
  Deliver(VoteStarts(4, 9, 20));
  const game::lobby::Lobby l = Controller();
  for (int f = 0; f < 12; ++f) {
    SCOPED_TRACE("vote frame " + std::to_string(f));
    const LobbyRoomPixels vote = DrawLobbyRoom();
    const double fade = l.mapFade.num().real();
    int bright = 0, fiery = 0;
    for (int y = 32; y < 224; ++y)
      for (int x = 0; x < 480; ++x) {
        // The thumbnails fade in where they slide to (x 16, 179, 341; 123 x 70).
        const bool thumbnail = (x >= 14 && x < 142) || (x >= 177 && x < 305) || (x >= 339 && x < 467);
        if (thumbnail && y >= 56 && y < 58 + 20 * fade + 72) continue;
        const uint32_t p = vote.At(x, y);
        bright += std::max({ChannelOf(p, 0), ChannelOf(p, 1), ChannelOf(p, 2)}) > 110;
        fiery += Fiery(p);
      }
    EXPECT_EQ(bright, 0) << "light pixels between the vote's bars";
    EXPECT_EQ(fiery, 0);
  }
}

// Character select: the backdrop fades in again on the chosen map, and no flame
// shows through it beside the player's figure; the room draws the same there
// with the campfire as without it.
TEST_F(LobbyWindow, NoFlameShowsThroughTheCharacterSelectsBackdrop) {
  auto select = [&](bool fire) {
    EnterLobby();
    Deliver(Joined(7, "bot"));
    if (!fire) {
      kwl::Frame frame("test", ClientInstance(), ClientInstance());
      kwl::instance_destroy(kwl::ObjectRef(118));  // obj_lobby_fire
    }
    for (int f = 0; f < 3; ++f) DrawLobbyRoom();
    Deliver(VoteStarts(12, 9, 20));
    for (int f = 0; f < 3; ++f) DrawLobbyRoom();
    {
      kwl::Frame frame("test", ClientInstance(), ClientInstance());
      kwl::Call(kwl::kFn<"random_set_seed">, 5);
    }
    Deliver(Chosen(7, 12));
    EXPECT_EQ(Controller().state.num().real(), game::lobby::lobby_state::kCharSelect);
    {
      // The white flash that the announcement makes fades in its own steps.
      kwl::Frame frame("test", ClientInstance(), ClientInstance());
      kwl::instance_destroy(kwl::ObjectRef(game::lobby::object::obj_lobby_white));
    }
    std::vector<LobbyRoomPixels> frames;
    for (int f = 0; f < 30; ++f) frames.push_back(DrawLobbyRoom());
    return frames;
  };
  const std::vector<LobbyRoomPixels> with = select(true), without = select(false);
  for (size_t f = 0; f < with.size(); ++f) {
    SCOPED_TRACE("character select frame " + std::to_string(f));
    int differ = 0;
    for (int y = 80; y < 140; ++y)
      for (int x = 290; x < 350; ++x) differ += with[f].At(x, y) != without[f].At(x, y);
    EXPECT_EQ(differ, 0) << "the campfire shows beside the figure";
  }
}

// The card under the cursor, whole room drawn: a taken survivor gets no
// portrait, so its window shows the empty card with the red band that says
// "taken"; a free survivor's portrait covers that card entirely.
TEST_F(LobbyWindow, ATakenSurvivorsCardSaysTaken) {
  CInstance* icon = LocalIconOnATakenSurvivor();
  // The window is 110 to 154 across, 208 to 254 down; the band's rows lower in it.
  auto redBand = [](const LobbyRoomPixels& p) {
    int red = 0, all = 0;
    for (int y = 233; y < 243; ++y)
      for (int x = 112; x < 152; ++x, ++all) {
        const uint32_t c = p.At(x, y);
        red += ChannelOf(c, 0) > 140 && ChannelOf(c, 1) < 80 && ChannelOf(c, 2) < 80;
      }
    return double(red) / all;
  };
  const LobbyRoomPixels taken = DrawLobbyRoom();
  EXPECT_GT(redBand(taken), 0.4) << "the taken card's band";
  // Its word, in white, across the band's middle.
  int white = 0;
  for (int y = 233; y < 243; ++y)
    for (int x = 112; x < 152; ++x) white += White(taken.At(x, y));
  EXPECT_GT(white, 6);
  Cursor(icon).selected = 2;
  const LobbyRoomPixels free = DrawLobbyRoom();
  EXPECT_LT(redBand(free), 0.05) << "the card shows through a free survivor's portrait";
}

// The captions of the lobby's screens, where their widgets are.
TEST_F(LobbyWindow, TheScreensCaptionsRead) {
  Deliver(Entered());
  Deliver(VoteStarts(4, 9, 20));
  const game::lobby::Lobby l = Controller();
  l.countScale = 1;
  const int titleTop = (29 - Title().LineHeight()) / 2;
  const struct {
    int state;
    bool voteKick;
    const char* text;
    int left, top;
    const orvbuild::GlyphFace& face;
    bool (*ink)(uint32_t);
  } kCases[] = {
      {game::lobby::lobby_state::kGathering, false, "Lobby", 8, titleTop, Title(), Gold},
      // The banner (160 x 16 from x 160) cycles its dots; its words stay.
      {game::lobby::lobby_state::kGathering, false, "Waiting for players", 185, 12, Small(), White},
      {game::lobby::lobby_state::kGathering, true, "Pick a player", 200, 12, Small(), White},
      {game::lobby::lobby_state::kVote, false, "Vote for the map", 8, titleTop, Title(), Gold},
      // The first thumbnail, under the cursor: map 4's name along its top.
      {game::lobby::lobby_state::kVote, false, "You Cant Run", 16 + 61 - 30, 78 + 3, Small(), White},
      {game::lobby::lobby_state::kCharSelect, false, "Choose your survivor", 8, titleTop, Title(), Gold},
  };
  for (const auto& c : kCases) {
    l.state = c.state;
    l.voteKick = c.voteKick;
    l.isCounting = false;
    l.mapFade = 1;
    l.mapOff = 0;
    l.mapChosen = 0;
    l.mapChose = false;
    DrawScreen();
    EXPECT_GT(ReadsAs(c.face, c.text, c.left, c.top, 12, c.ink), 0.97) << c.text;
  }
  // A caption that is not there does not read.
  l.state = game::lobby::lobby_state::kGathering;
  DrawScreen();
  EXPECT_LT(ReadsAs(Title(), "Vote", 8, titleTop, 12, Gold), 0.9);
}

// The character select names the portrait it shows on the plate under it.
TEST_F(LobbyWindow, TheCharacterSelectNamesThePortrait) {
  Deliver(Entered());
  const game::lobby::Lobby l = Controller();
  l.state = game::lobby::lobby_state::kCharSelect;
  ResetGameDevice();
  GR_D3D_SetView(0, 30, kDeviceWidth, kDeviceHeight, 0);  // the lower part of the screen
  CInstance* lobby = Instance_Resolve(game::object::obj_lobby);
  Run([&] {
    kwl_Object_obj_lobby_Draw_0(lobby, lobby);
    return Value();
  });
  // The plate (104 x 40 at (1, 227), left of the portrait's window) of the
  // first portrait.
  const int width = Plate().Width("Tails");
  EXPECT_GT(ReadsAs(Plate(), "Tails", 53 - width / 2, 247 - 30 - Plate().LineHeight() / 2, 6, White), 0.97);
  EXPECT_LT(ReadsAs(Plate(), "Amy", 53 - width / 2, 247 - 30 - Plate().LineHeight() / 2, 6, White), 0.9);
}

// A survivor another player has taken, under the local player's cursor: its
// figure on the local icon, dimmed, under a red band that says "taken" across
// the icon's middle; a free one shows no band.
TEST_F(LobbyWindow, ATakenSurvivorUnderTheCursorShowsARedTakenBandOverItsDimmedFigure) {
  CInstance* icon = LocalIconOnATakenSurvivor();
  // The band's rows across the icon (32 x 32 about (240, 115)): mostly red.
  auto redAcross = [&] {
    int red = 0, all = 0;
    for (int y = 111; y <= 119; ++y)
      for (int x = 224; x < 256; ++x, ++all) {
        const uint32_t p = DevicePixel(x, y);
        red += ChannelOf(p, 0) > 150 && ChannelOf(p, 1) < 80 && ChannelOf(p, 2) < 80;
      }
    return double(red) / all;
  };
  auto draw = [&] {
    ResetGameDevice();
    Run([&] {
      kwl_Object_obj_lobby_icon_Step_0(icon, icon);
      kwl_Object_obj_lobby_icon_Draw_0(icon, icon);
      return Value();
    });
  };
  draw();
  EXPECT_GT(redAcross(), 0.4);
  EXPECT_GT(ReadsAs(Small(), "taken", 240 - Small().Width("taken") / 2, 111, 4, White), 0.9);
  Cursor(icon).selected = 2;
  draw();
  EXPECT_LT(redAcross(), 0.05);
}

}  // namespace
