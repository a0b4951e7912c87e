// The survivor's spawn point: the first one to run makes the player, the
// camera, the level controller and the indicator at one of the room's spawn
// points; nothing for the killer, for no player, or when the player exists.
#include <set>

#include "game/level/level_fixture.h"

namespace {

using gametest::LevelTest;
namespace lv = game::level;

constexpr int32_t kSpawnPoint = 259, kCamera = 34, kIndicator = 267, kTails = 272;

struct Position : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

class SpawnPoints : public LevelTest {
 protected:
  // Three spawn points, made without running their Create event.
  void MakePoints() {
    game::global.player = kwl::Noone();
    for (float x : {100.f, 200.f, 300.f}) Make(kSpawnPoint, x, 80);
  }
  void RunFirstPoint() {
    CInstance* first = CInstance_Find(
        int32_t(kwl::Call(kwl::kFn<"instance_find">, kwl::ObjectRef(kSpawnPoint), 0).num().real()));
    ASSERT_NE(first, nullptr);
    Instance_PerformEvent(first, first, 0, 0);
  }
};

TEST_F(SpawnPoints, TheFirstMakesThePlayerAndItsCompanyAtOneOfThem) {
  MakePoints();
  game::global.player = kwl::ObjectRef(kTails);
  game::global.character = 1;
  const double levels = Count(lv::object::obj_level), players = Count(kTails), cameras = Count(kCamera),
               indicators = Count(kIndicator);
  RunFirstPoint();
  RunFirstPoint();  // a second point finds the player there
  EXPECT_EQ(Count(lv::object::obj_level), levels + 1);
  EXPECT_EQ(Count(kTails), players + 1);
  EXPECT_EQ(Count(kCamera), cameras + 1);
  EXPECT_EQ(Count(kIndicator), indicators + 1);
  const Position player(kwl::Place::Target(kTails));
  const Position level(kwl::Place::Target(lv::object::obj_level));
  EXPECT_EQ(player.y.num().real(), 80 - 18);
  EXPECT_EQ(level.y.num().real(), 80);
  EXPECT_EQ(level.x.num().real(), player.x.num().real());
  EXPECT_TRUE((std::set<double>{100, 200, 300}).count(player.x.num().real())) << player.x.num().real();
}

// An unlockables file without a pet leaves the choice undefined: the survivor
// comes without a pet, as with none chosen.
TEST_F(SpawnPoints, AnUndefinedPetChoiceMakesThePlayerWithoutAPet) {
  MakePoints();
  game::global.player = kwl::ObjectRef(kTails);
  game::global.character = 1;
  struct Owned : kwl::View {
    Owned() : View(kwl::Place::Target(274)) {}
    Field<"pet"> pet{*this};
  };
  Owned().pet = kwl::Value();
  const double players = Count(kTails);
  // The pets the registry names, none of which may come.
  const kwl::Value pets = kwl::Call(kwl::kFn<"variable_global_get">, "pets");
  double petsBefore = 0;
  for (int k = 0; k < int(kwl::array_length(pets).real()); ++k)
    petsBefore += Count(int32_t(kwl::array_get(pets, k).num().real()));
  RunFirstPoint();
  EXPECT_EQ(Count(kTails), players + 1);
  double petsAfter = 0;
  for (int k = 0; k < int(kwl::array_length(pets).real()); ++k)
    petsAfter += Count(int32_t(kwl::array_get(pets, k).num().real()));
  EXPECT_EQ(petsAfter, petsBefore);
}

TEST_F(SpawnPoints, NothingForTheKillerOrWithoutAPlayer) {
  struct Case {
    const char* what;
    bool noPlayer;
    double character;
  };
  const Case cases[] = {{"the killer", false, 0}, {"no player", true, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    MakePoints();
    game::global.player = k.noPlayer ? kwl::Noone() : kwl::ObjectRef(kTails);
    game::global.character = k.character;
    const double levels = Count(lv::object::obj_level), cameras = Count(kCamera);
    RunFirstPoint();
    EXPECT_EQ(Count(lv::object::obj_level), levels);
    EXPECT_EQ(Count(kCamera), cameras);
  }
}

}  // namespace
