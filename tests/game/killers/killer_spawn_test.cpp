// The killer's spawn point: the killer and the match objects at a random start
// position, only for a local killer not made yet, and the player's pet.
#include <set>
#include <utility>

#include "killer_fixture.h"
#include "runtime/input/input_state.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"
#include "runtime/run/step.h"

namespace {

using namespace killertest;
using kwl::Value;

constexpr int32_t kSpawn = 84, kCamera = 34, kLevel = 123, kPlayerUi = 199, kIndicator = 267;
constexpr int32_t kPets[8] = {188, 189, 190, 191, 192, 193, 194, 196};

struct Unlockables : kwl::View {
  Unlockables() : View(kwl::Place::Target(274)) {}
  Field<"pet"> pet{*this};
};
struct PetsTable : kwl::View {
  PetsTable() : View(kwl::Place::Global()) {}
  Field<"pets"> pets{*this};
};
struct Pet : kwl::View {
  using View::View;
  Field<"secret"> secret{*this};
};

class KillerSpawnTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    kwl::Frame frame("test", nullptr, nullptr);
    Value pets = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
    for (int32_t n = 0; n < 8; ++n) kwl::array_set(pets, n, kwl::ObjectRef(kPets[n]));
    PetsTable().pets = pets;
    Unlockables().pet = -1;
  }
  // Start positions placed while nobody plays the killer (their own create
  // events then do nothing).
  void PlaceStarts(const std::vector<std::pair<double, double>>& at) {
    game::global.character = 1;
    for (auto [x, y] : at) m_starts.push_back(Instance_CreateDepth(kSpawn, 0, nullptr, nullptr, float(x), float(y)));
  }
  // The local player is that killer; the first start position's create runs.
  void StartAs(int32_t object, int killerIndex = 0) {
    game::global.character = 0;
    game::global.exeCharacter = killerIndex;
    game::global.player = kwl::ObjectRef(object);
    kwl_Object_obj_exespawn_Create_0(m_starts.front(), m_starts.front());
  }
  std::vector<CInstance*> m_starts;
};

TEST_F(KillerSpawnTest, TheKillerAndTheMatchObjectsStartAtOneStartPosition) {
  PlaceStarts({{300, 400}});
  const int levels = CountOf(kLevel);
  CInstance* before = m_starts.back();
  StartAs(78);
  const std::vector<int32_t> made = ObjectsAfter(before);
  // The killer with its own companions first, then camera, level (which makes
  // the ability HUD as it is created), indicator.
  ASSERT_GE(made.size(), 5u);
  EXPECT_EQ(made.front(), 78);
  const std::vector<int32_t> tail(made.end() - 4, made.end());
  EXPECT_EQ(tail, (std::vector<int32_t>{kCamera, kLevel, kPlayerUi, kIndicator}));
  EXPECT_EQ(CountOf(78), 1);
  EXPECT_EQ(CountOf(kCamera), 1);
  EXPECT_EQ(CountOf(kLevel), levels + 1);
  EXPECT_EQ(CountOf(kIndicator), 1);
  CInstance* killer = FirstOf(78);
  EXPECT_EQ(killer->i_x, 300);
  EXPECT_EQ(killer->i_y, 382);
  // The camera places itself; the spawn point sets nothing on it.
  EXPECT_EQ(FirstOf(kIndicator)->i_y, 382);
  EXPECT_EQ(Num(game::Killer(killer).hp), 10000);  // its own create ran
  // The spawn point stays.
  EXPECT_EQ(CountOf(kSpawn), 1);
}

TEST_F(KillerSpawnTest, NothingStartsForASurvivorOrAKillerAlreadyMadeOrNoCharacter) {
  PlaceStarts({{300, 400}, {900, 400}});
  Unlockables().pet = 2;
  struct Case {
    const char* what;
    double character;
    Value player;
    bool madeBefore;
  };
  const Case cases[] = {
      {"a survivor", 1, kwl::ObjectRef(272), false},
      {"the killer already made", 0, kwl::ObjectRef(87), true},
      {"no character object", 0, kwl::Noone(), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    if (k.madeBefore) Instance_CreateDepth(87, 0, nullptr, nullptr, 50, 50);
    const std::vector<int32_t> before = ObjectsAfter(nullptr);
    game::global.character = k.character;
    game::global.player = k.player;
    kwl_Object_obj_exespawn_Create_0(m_starts.back(), m_starts.back());
    EXPECT_EQ(ObjectsAfter(nullptr), before);
  }
}

TEST_F(KillerSpawnTest, TheStartPositionIsDrawnAmongAllStartPositions) {
  const std::set<std::pair<double, double>> starts = {{300, 400}, {900, 500}, {1500, 300}};
  PlaceStarts(std::vector<std::pair<double, double>>(starts.begin(), starts.end()));
  std::set<std::pair<double, double>> seen;
  // Sixty starts reach all three but for a chance of about 1 in 10^10.
  for (int n = 0; n < 60; ++n) {
    StartAs(83, 3);
    CInstance* killer = FirstOf(83);
    ASSERT_NE(killer, nullptr);
    const std::pair<double, double> at = {killer->i_x, killer->i_y + 18};
    EXPECT_TRUE(starts.count(at)) << at.first << ", " << at.second;
    EXPECT_EQ(FirstOf(kIndicator)->i_x, at.first);
    seen.insert(at);
    for (int32_t object : {83, kCamera, kIndicator}) {
      while (CInstance* i = FirstOf(object)) Instance_Destroy(i);
    }
    g_RunRoom->RemoveDestroyedInstances(true);
  }
  EXPECT_EQ(seen, starts);
}

TEST_F(KillerSpawnTest, ThePetIsTheChosenOneWithItsSecretVariant) {
  struct Case {
    double pet;
    int32_t object;  // -1: none
    double secret;
  };
  const Case cases[] = {{-1, -1, 0}, {0, 188, -7}, {3, 191, -4}, {7, 196, 0}, {9, 196, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pet);
    PlaceStarts({{300, 400}});
    Unlockables().pet = k.pet;
    StartAs(78);
    int pets = 0;
    for (int32_t object : kPets) pets += CountOf(object);
    EXPECT_EQ(pets, k.object < 0 ? 0 : 1);
    if (k.object >= 0) {
      CInstance* pet = FirstOf(k.object);
      ASSERT_NE(pet, nullptr);
      EXPECT_EQ(pet->i_x, 300);
      EXPECT_EQ(pet->i_y, 400);
      EXPECT_EQ(Num(Pet(pet).secret), k.secret);
    }
    ClearScene();
    m_starts.clear();
  }
}

TEST_F(KillerSpawnTest, ADamagedPetChoiceOrAMissingPetTableLeavesTheKillerWithoutAPet) {
  struct Case {
    const char* what;
    Value pet;
    bool table;
  };
  const Case cases[] = {
      {"a pet that is text", Value("3"), true},
      {"a pet that is not a number", Value(std::nan("")), true},
      {"no pet table", Value(2), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PlaceStarts({{300, 400}});
    {
      kwl::Frame frame("test", nullptr, nullptr);
      Unlockables().pet = k.pet;
      if (!k.table) PetsTable().pets = Value();
    }
    StartAs(78);
    EXPECT_EQ(CountOf(78), 1);
    int pets = 0;
    for (int32_t object : kPets) pets += CountOf(object);
    EXPECT_EQ(pets, 0);
    ClearScene();
    m_starts.clear();
  }
}

// A map room's own start: its spawn points make one killer, for a local
// killer only, at one of the room's start positions.
TEST(KillerRoomStart, AMapRoomStartsTheLocalKillerAtOneOfItsStartPositions) {
  GameSession session;
  ASSERT_TRUE(session.Start()) << session.ConsoleText();
  struct Case {
    const char* what;
    int character, killer;
    int32_t object;
    int32_t room;
  };
  const Case cases[] = {
      {"exetior in greenhill", 0, 2, 87, 7},
      {"exe in act9", 0, 0, 78, 0},
      {"a survivor", 1, -1, 272, 7},  // each case enters a room anew
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    game::global.character = k.character;
    game::global.exeCharacter = k.killer;
    game::global.player = kwl::ObjectRef(k.object);
    Room_Goto(k.room);
    Run_ApplyRoomChange();
    ASSERT_EQ(g_CurrentRoomIndex, k.room);
    // What the network client and the achievements hold during a match.
    {
      kwl::Frame frame("test", nullptr, nullptr);
      struct Client : kwl::View {
        Client() : View(kwl::Place::Target(205)) {}
        Field<"isServerReady"> isServerReady{*this};
        Field<"sendTimeout"> sendTimeout{*this};
        Field<"lvlId"> lvlId{*this};
      };
      Client().isServerReady = true;
      Client().sendTimeout = 0;
      Client().lvlId = -1;
      struct Achievements : kwl::View {
        Achievements() : View(kwl::Place::Target(5)) {}
        Field<"achivements"> achivements{*this};
      };
      Achievements().achivements = kwl::Call(kwl::kFn<"array_create">, 40, false);
    }
    std::set<std::pair<double, double>> starts;
    for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext) {
      if (i->i_objindex == kSpawn) starts.insert({i->i_x, i->i_y});
    }
    EXPECT_EQ(starts.size(), 2u);
    if (k.character == 0) {
      ASSERT_EQ(CountOf(k.object), 1);
      CInstance* killer = FirstOf(k.object);
      EXPECT_TRUE(starts.count({killer->i_x, killer->i_y + 18}));
      EXPECT_EQ(CountOf(kCamera), 1);
      EXPECT_EQ(CountOf(kIndicator), 1);
      // Its record carries what the movement and collision read: it runs and
      // jumps through its room without a script error.
      game::global.playerControls = true;
      IO_KeyDownCode(kKeyRight);
      for (int frame = 0; frame < 120; ++frame) {
        if (frame % 40 == 0) IO_KeyDownCode(kKeyJump);
        if (frame % 40 == 5) IO_KeyUpCode(kKeyJump);
        IO_StepInput();
        try {
          Run_Step();
        } catch (QkKwLException&) {
          ADD_FAILURE() << "script error in frame " << frame;
          break;
        }
      }
      IO_KeyUpCode(kKeyRight);
      IO_StepInput();
    } else {
      EXPECT_EQ(CountOf(78) + CountOf(37) + CountOf(83) + CountOf(87), 0);
    }
  }
  session.End();
}

}  // namespace
