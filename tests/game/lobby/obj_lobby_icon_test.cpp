// The lobby's player icons: the pop-in and the bounce, the ready colours, the
// row of the other players, and the local player's character pick by key and
// by click with the message it sends (or the refusal of a taken survivor).
#include <map>
#include <optional>
#include <vector>

#include "game/lobby/lobby_fixture.h"
#include "game/script_double.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/window.h"
#include "runtime/run/instance_create.h"

void kwl_Object_obj_lobby_icon_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_lobby_icon_Draw_0(CInstance* self, CInstance* other);

namespace {

using gametest::LobbyTest;
using kwl::Value;

template <class F>
double Num(const F& field) {
  return field.num().real();
}

constexpr int kLeft = 37, kRight = 39, kA = 90;
constexpr int kRefused = 198;
constexpr double kWhite = 16777215, kGreen = 65280, kGrey = 8421504;

struct IconView : game::lobby::Icon {
  using Icon::Icon;
  Field<"isSelected"> isSelected{*this};
  Field<"selected"> selected{*this};
  Field<"offset"> offset{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"visible"> visible{*this};
  Field<"depth"> depth{*this};
};

class LobbyIconTest : public LobbyTest {
 protected:
  void SetUp() override {
    LobbyTest::SetUp();
    m_recorder.emplace();
  }
  void TearDown() override {
    m_recorder.reset();
    LobbyTest::TearDown();
  }
  CInstance* MakeIcon(int nid) {
    CInstance* i = Instance_CreateDepth(game::lobby::object::obj_lobby_icon, 0, nullptr, nullptr, 44, 140);
    const IconView icon(i);
    icon.master_id = nid;
    icon.nickname = "name";
    icon.aY = 58;
    return i;
  }
  void StepIcon(CInstance* i) {
    Run([&] {
      kwl_Object_obj_lobby_icon_Step_0(i, i);
      return Value();
    });
  }
  // One drawn frame of the icon with this key pressed in it.
  void DrawWith(CInstance* i, int key = 0) {
    if (key != 0) IO_KeyDownCode(key);
    IO_StepInput();
    Run([&] {
      kwl_Object_obj_lobby_icon_Draw_0(i, i);
      return Value();
    });
    if (key != 0) IO_KeyUpCode(key);
    IO_StepInput();
  }
  // One drawn frame with a left click at (x, y) of the 480 x 270 lobby room.
  void ClickAt(CInstance* i, double x, double y) {
    g_ClientWidth = 480;
    g_ClientHeight = 270;
    g_IOEventMouseX = int32_t(x);
    g_IOEventMouseY = int32_t(y);
    IO_MouseDownEvent(1);
    IO_StepInput();
    Run([&] {
      kwl_Object_obj_lobby_icon_Draw_0(i, i);
      return Value();
    });
    IO_MouseUpEvent(1);
    IO_StepInput();
  }
  // Character select open, the local player a survivor (or the killer).
  CInstance* OpenPick(bool killer) {
    Client().exeId = killer ? kLocalId : 99;
    Client().avCharacters = game::FreshCharacterArray();
    Controller().state = game::lobby::lobby_state::kCharSelect;
    CInstance* i = MakeIcon(kLocalId);
    StepIcon(i);
    return i;
  }
  std::vector<std::vector<int>> Sent() const { return gametest::Recorded().messages; }
  std::optional<gametest::MessageRecorder> m_recorder;
};

TEST_F(LobbyIconTest, ANewIconPopsInAndBouncesOnReady) {
  CInstance* i = MakeIcon(kLocalId);
  const IconView icon(i);
  EXPECT_EQ(Num(icon.depth), -200);
  EXPECT_FALSE(bool(icon.visible));
  for (int s = 0; s < 5; ++s) StepIcon(i);
  EXPECT_NEAR(Num(icon.image_xscale), 1, 1e-9);
  EXPECT_EQ(Num(icon.x), 240);
  EXPECT_EQ(Num(icon.aY), 115);
  EXPECT_TRUE(bool(icon.visible));
  Controller().isReady = true;
  StepIcon(i);
  EXPECT_EQ(Num(icon.offset), 3);
  EXPECT_EQ(Num(icon.image_blend), kGreen);
  for (int s = 0; s < 15; ++s) StepIcon(i);
  EXPECT_LE(Num(icon.offset), 1e-9);
  // During character select a ready change neither bounces nor recolours.
  Controller().state = game::lobby::lobby_state::kCharSelect;
  Controller().isReady = false;
  StepIcon(i);
  EXPECT_LE(Num(icon.offset), 1e-9);
  EXPECT_EQ(Num(icon.image_blend), kGreen);
}

// While the lobby gathers, the local icon shows the icon the unlockables
// chose; before they have chosen one (or without them) it keeps its frame.
TEST_F(LobbyIconTest, TheLocalIconShowsTheChosenIconOnceThereIsOne) {
  struct Unlockables : kwl::View {
    using View::View;
    Field<"lobbyIcon"> lobbyIcon{*this};
  };
  struct Case {
    const char* what;
    bool record;
    std::optional<double> chosen;
    double frame;
  };
  const Case cases[] = {
      {"an icon chosen", true, 4, 4},
      // A new record starts with icon 0, the free one.
      {"a fresh record", true, std::nullopt, 0},
      {"no unlockables", false, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run([&] {
      kwl::Frame frame("test", nullptr, nullptr);
      kwl::With(kwl::ObjectRef(game::object::obj_unlockables), [](CInstance* u) {
        Instance_Destroy(u);
        return true;
      });
      return Value();
    });
    if (c.record) {
      CInstance* u = Instance_CreateDepth(game::object::obj_unlockables, 0, nullptr, nullptr, 0, 0);
      if (c.chosen) Unlockables(u).lobbyIcon = *c.chosen;
    }
    CInstance* i = MakeIcon(kLocalId);
    const IconView icon(i);
    icon.image_index = 2;
    DrawWith(i);
    EXPECT_EQ(Num(icon.image_index), c.frame);
    Instance_Destroy(i);
  }
}

TEST_F(LobbyIconTest, OtherPlayersStandInARowSkippingPendingOnes) {
  Deliver(Joined(11, "one"));
  Deliver(Joined(12, "two"));
  Deliver(Joined(13, "three"));
  kwl::Frame frame("test", ClientInstance(), ClientInstance());
  game::lobby::Record(kwl::Place::Of(RecordOf(12))).pending = true;
  game::lobby::Record(kwl::Place::Of(RecordOf(13))).isReady = true;
  std::map<int, double> xs, blends;
  kwl::With(kwl::ObjectRef(game::lobby::object::obj_lobby_icon), [&](CInstance* i) {
    StepIcon(i);
    const IconView icon(i);
    xs[int(Num(icon.master_id))] = Num(icon.x);
    blends[int(Num(icon.master_id))] = Num(icon.image_blend);
    return true;
  });
  EXPECT_EQ(xs[11], 40);
  EXPECT_EQ(xs[13], 120);
  EXPECT_EQ(blends[11], kWhite);
  EXPECT_EQ(blends[13], kGreen);
}

TEST_F(LobbyIconTest, TheCursorWrapsOverEachSidesChoices) {
  struct Case {
    const char* what;
    bool killer;
    std::vector<int> keys;
    double selected;
  };
  const Case cases[] = {
      {"survivor left from 1", false, {kLeft}, 6},    {"survivor right from 6", false, {kLeft, kRight}, 1},
      {"survivor right twice", false, {kRight, kRight}, 3}, {"killer left from 1", true, {kLeft}, 4},
      {"killer right from 4", true, {kLeft, kRight}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterLobby();
    CInstance* i = OpenPick(c.killer);
    const IconView icon(i);
    for (int key : c.keys) DrawWith(i, key);
    EXPECT_EQ(Num(icon.selected), c.selected);
    EXPECT_EQ(Num(icon.image_blend), kGrey);
    // The preview: a killer's portrait, or the survivor's frame of the sheet.
    if (c.killer) {
      EXPECT_EQ(Num(icon.sprite_index), 533 + c.selected - 1);
    } else {
      EXPECT_EQ(Num(icon.image_index), c.selected + 1);
    }
  }
}

TEST_F(LobbyIconTest, APickIsSentByKeyOrClickAndATakenSurvivorIsRefused) {
  CInstance* i = OpenPick(false);
  DrawWith(i, kRight);
  DrawWith(i, kA);
  EXPECT_EQ(Sent(), (std::vector<std::vector<int>>{{0, 117, 2}}));
  // Survivor 3 taken: refused here, nothing sent.
  gametest::Recorded().messages.clear();
  Client().avCharacters[3] = false;
  DrawWith(i, kRight);
  DrawWith(i, kA);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(Playing(kRefused));
  // By mouse: a click right of the icon moves the cursor, one on it picks.
  ClickAt(i, 300, 115);
  EXPECT_EQ(Num(IconView(i).selected), 4);
  ClickAt(i, 240, 110);
  EXPECT_EQ(Sent(), (std::vector<std::vector<int>>{{0, 117, 4}}));
  // A click away from the icon's row does nothing.
  gametest::Recorded().messages.clear();
  ClickAt(i, 240, 200);
  ClickAt(i, 100, 200);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Num(IconView(i).selected), 4);
  // Once the server confirms, the keys are ignored.
  IconView(i).isSelected = true;
  DrawWith(i, kRight);
  DrawWith(i, kA);
  EXPECT_EQ(Num(IconView(i).selected), 4);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Num(IconView(i).image_blend), kWhite);
}

TEST_F(LobbyIconTest, TheKillersPickIsAlwaysSent) {
  CInstance* i = OpenPick(true);
  DrawWith(i, kLeft);
  DrawWith(i, kA);
  EXPECT_EQ(Sent(), (std::vector<std::vector<int>>{{0, 118, 4}}));
}

}  // namespace
