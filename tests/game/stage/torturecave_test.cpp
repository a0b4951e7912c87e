// TortureCave's acid on the real data file: the server's message 68 raising a
// group of clouds, the clouds' harmless first 18 frames and their hiding at
// the last, the controller's rhythm (a hit on the first contact, on the 7th
// step back in the acid, every 37 steps in it; a ring, or a hurt without
// rings; one hit however many clouds), the mine overlay of the last minute
// and the face that watches the local player.
#include "game/stage/torturecave.h"
#include "stage_fixture.h"

void kwl_Object_obj_abadon_cloud_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_am_controller_Step_1(CInstance* self, CInstance* other);
void kwl_Object_obj_am_controller_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_abandon_mine_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_abandon_face_Step_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::AcidCloud;
using game::stage::AcidController;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kAcidMessage = 68;
constexpr int32_t kSoundEmitter = 258, snd_acid = 55, snd_hiss = 211;
inline constexpr char kTortureCaveHurt[] = "hurt", kNetSound[] = "netsound";

double TorturecaveNum(const kwl::Num& n) { return n.real(); }

struct Bathed : kwl::View {
  using View::View;
  Field<"rings"> rings{*this};
  Field<"image_xscale"> image_xscale{*this};
};

struct Look : kwl::View {
  using View::View;
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_angle"> image_angle{*this};
};

struct TortureCaveClock : kwl::View {
  TortureCaveClock() : View(kwl::Place::Global()) {}
  Field<"timeMinutes"> timeMinutes{*this};
};

class TortureCaveTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordCall<kTortureCaveHurt>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &RecordCall<kNetSound>));
  }
  // A cloud of that group whose box (64 x 48) starts at (x, y).
  static CInstance* Cloud(int group, double x, double y) {
    CInstance* c = Make(obj::obj_abadon_cloud, x, y);
    kwl::Frame frame("test", c, c);
    AcidCloud(c).nid = group;
    return c;
  }
  CInstance* Local(Character who = kTails) {
    Block(0, kFloor, 4096, 64);
    CInstance* p = Spawn(who, 1100, kStanding);
    Step(1);
    return p;
  }
  // One step of the acid by hand: the controller's begin step, the clouds'
  // steps, the controller's end step.
  static void AcidStep(CInstance* controller, const std::vector<CInstance*>& clouds) {
    kwl_Object_obj_am_controller_Step_1(controller, controller);
    for (CInstance* c : clouds) kwl_Object_obj_abadon_cloud_Step_0(c, c);
    kwl_Object_obj_am_controller_Step_2(controller, controller);
  }
  // A grown, damaging cloud on the player.
  static CInstance* Grown(double x = 1080) {
    CInstance* c = Cloud(1, x, kFloor - 40);
    kwl::Frame frame("test", c, c);
    const AcidCloud cloud(c);
    cloud.visible = true;
    cloud.damage = true;
    cloud.image_index = 20;
    return c;
  }
};

TEST_F(TortureCaveTest, TheServerRaisesAGroupOfCloudsAndSwitchesTheirDamage) {
  CInstance* a = Cloud(3, 100, 100);
  CInstance* b = Cloud(3, 300, 100);
  CInstance* other = Cloud(4, 500, 100);
  CInstance* emitter = Make(kSoundEmitter, 100, 100);
  {
    kwl::Frame frame("test", emitter, emitter);
    kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(emitter->i_id)), "stype", 3);
  }
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_FALSE(AcidCloud(a).visible.value().truthy()) << "hidden until its group rises";
  EXPECT_EQ(TorturecaveNum(AcidCloud(a).depth), 101);
  AcidCloud(a).image_index = 30;
  Deliver({1, kAcidMessage, 3, 1});  // a set flag: ignored
  EXPECT_FALSE(AcidCloud(a).damage.value().truthy());
  Deliver({0, kAcidMessage, 3, 1});
  for (CInstance* c : {a, b}) {
    EXPECT_TRUE(AcidCloud(c).visible.value().truthy());
    EXPECT_TRUE(AcidCloud(c).damage.value().truthy());
    EXPECT_EQ(TorturecaveNum(AcidCloud(c).image_index), 0) << "the rise starts again";
  }
  EXPECT_FALSE(AcidCloud(other).damage.value().truthy());
  EXPECT_TRUE(kwl::Call(kwl::kFn<"audio_is_playing">, kwl::SoundRef(snd_acid)).truthy());
  AcidCloud(a).image_index = 25;
  Deliver({0, kAcidMessage, 3, 0});
  EXPECT_FALSE(AcidCloud(a).damage.value().truthy());
  EXPECT_TRUE(AcidCloud(a).visible.value().truthy()) << "switched off: the rise goes on";
  EXPECT_EQ(TorturecaveNum(AcidCloud(a).image_index), 25);
}

TEST_F(TortureCaveTest, OnlyAVisibleDamagingCloudFromFrame18OnThePlayerCounts) {
  Local();
  CInstance* controller = Make(obj::obj_am_controller, 0, 0);
  const struct {
    const char* what;
    bool visible, damage, onPlayer;
    double frame;
    bool counts;
  } cases[] = {
      {"grown", true, true, true, 18, true},    {"still rising", true, true, true, 17, false},
      {"hidden", false, true, true, 30, false}, {"switched off", true, false, true, 30, false},
      {"elsewhere", true, true, false, 30, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* c = Cloud(1, k.onPlayer ? 1080 : 2000, kFloor - 40);
    kwl::Frame frame("test", nullptr, nullptr);
    const AcidCloud cloud(c);
    cloud.visible = k.visible;
    cloud.damage = k.damage;
    cloud.image_index = k.frame;
    AcidController(controller).collision = false;
    kwl_Object_obj_abadon_cloud_Step_0(c, c);
    EXPECT_EQ(AcidController(controller).collision.value().truthy(), k.counts);
    kwl::Call(kwl::kFn<"instance_destroy">, Value(double(c->i_id)));
  }
  // At its last frame a cloud hides and stays there, harmless.
  CInstance* c = Grown();
  kwl::Frame frame("test", nullptr, nullptr);
  const AcidCloud cloud(c);
  const double last = TorturecaveNum(cloud.image_number) - 1;
  cloud.image_index = last - 0.000001;  // equal within the epsilon
  AcidController(controller).collision = false;
  kwl_Object_obj_abadon_cloud_Step_0(c, c);
  EXPECT_FALSE(cloud.visible.value().truthy());
  EXPECT_EQ(TorturecaveNum(cloud.image_index), last);
  EXPECT_FALSE(AcidController(controller).collision.value().truthy());
}

TEST_F(TortureCaveTest, TheAcidHitsOnFirstContactThenEvery37StepsAndAfterAPauseOnThe7th) {
  CInstance* p = Local();
  CInstance* controller = Make(obj::obj_am_controller, 0, 0);
  EXPECT_TRUE(kwl::Call(kwl::kFn<"audio_is_playing">, kwl::SoundRef(snd_hiss)).truthy()) << "its looped hiss";
  const std::vector<CInstance*> two = {Grown(1080), Grown(1090)};
  kwl::Frame frame("test", nullptr, nullptr);
  const Bathed player(p);
  player.rings = 5;
  std::vector<int> hits;
  for (int k = 1; k <= 75; ++k) {
    const double before = TorturecaveNum(player.rings);
    AcidStep(controller, two);
    if (TorturecaveNum(player.rings) < before) hits.push_back(k);
    if (TorturecaveNum(player.rings) < before - 1) ADD_FAILURE() << "two rings in one step " << k;
  }
  EXPECT_EQ(hits, (std::vector<int>{1, 38, 75})) << "two clouds at once cost one hit";
  EXPECT_EQ(Calls("netsound"), 3);

  // Out of the acid for one step, then back: the 7th step of contact hits.
  std::vector<CInstance*> none;
  AcidStep(controller, none);
  EXPECT_EQ(TorturecaveNum(AcidController(controller).timer), 6);
  hits.clear();
  for (int k = 1; k <= 7; ++k) {
    const double before = TorturecaveNum(player.rings);
    AcidStep(controller, two);
    if (TorturecaveNum(player.rings) < before) hits.push_back(k);
  }
  EXPECT_EQ(hits, (std::vector<int>{7}));

  // Without rings the acid hurts, away from the way the player faces.
  player.rings = 0;
  player.image_xscale = -1;
  AcidController(controller).timer = 0;
  AcidStep(controller, two);
  EXPECT_EQ(Calls("hurt 20 4 "), 1);
  EXPECT_EQ(TorturecaveNum(AcidController(controller).timer), 36);

  // Without a local player the timer stands still.
  game::global.player = kwl::Noone();
  AcidController(controller).timer = 3;
  AcidStep(controller, two);
  EXPECT_EQ(TorturecaveNum(AcidController(controller).timer), 3);
  kwl::Call(kwl::kFn<"instance_destroy">, Value(double(controller->i_id)));
  EXPECT_FALSE(kwl::Call(kwl::kFn<"audio_is_playing">, kwl::SoundRef(snd_hiss)).truthy()) << "stopped with it";
}

TEST_F(TortureCaveTest, TheRunLoopsEventOrderCountsTwoCloudsOnceFromTheRisesFrame18UntilItHides) {
  CInstance* p = Local();
  Make(obj::obj_am_controller, 0, 0);
  Cloud(2, 1080, kFloor - 40);
  Cloud(2, 1100, kFloor - 40);
  kwl::Frame frame("test", nullptr, nullptr);
  const Bathed player(p);
  player.rings = 3;
  Deliver({0, kAcidMessage, 2, 1});
  // The frame advances before the step events: frame 18, the first harmful
  // one, comes at step 18. The controller's end steps without contact have set
  // its timer to 6, so the 7th step of contact hits (24); the rise hides at its
  // last frame (59) before the next hit would come (61).
  player.rings = 9;
  std::vector<int> hits;
  for (int k = 1; k <= 80; ++k) {
    const double before = TorturecaveNum(player.rings);
    Step(1);
    if (TorturecaveNum(player.rings) < before) hits.push_back(k);
  }
  EXPECT_EQ(hits, (std::vector<int>{24})) << "two clouds, one hit";
  for (CInstance* c : All(obj::obj_abadon_cloud)) EXPECT_FALSE(AcidCloud(c).visible.value().truthy());
  Deliver({0, kAcidMessage, 2, 1});
  Step(40);
  EXPECT_EQ(TorturecaveNum(player.rings), 7) << "raised again: frame 18 at the 18th step, hit at the 24th";
  Deliver({0, kAcidMessage, 2, 0});
  Step(40);
  EXPECT_EQ(TorturecaveNum(player.rings), 7) << "switched off";
}

TEST_F(TortureCaveTest, TheMineOverlayFadesInOnlyInTheLastMinuteWhileTheServerIsReady) {
  CInstance* mine = Make(obj::obj_abandon_mine, 0, 0);
  const struct {
    const char* what;
    double minutes;
    bool ready;
    double before, after;
  } cases[] = {
      {"minutes left", 2, true, 0.5, 0},
      {"last minute", 0, true, 0.5, 0.5 + 1.0 / 3750},
      {"full", 0, true, 1, 1},
      {"server not ready", 0, false, 0.5, 0},
  };
  kwl::Frame frame("test", nullptr, nullptr);
  const Look look(mine);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    TortureCaveClock().timeMinutes = k.minutes;
    Client().isServerReady = k.ready;
    look.image_alpha = k.before;
    kwl_Object_obj_abandon_mine_Draw_64(mine, mine);
    EXPECT_NEAR(TorturecaveNum(look.image_alpha), k.after, 1e-6);
  }
  // A whole fade takes 3750 frames.
  TortureCaveClock().timeMinutes = 0;
  Client().isServerReady = true;
  look.image_alpha = 0;
  for (int f = 0; f < 3700; ++f) kwl_Object_obj_abandon_mine_Draw_64(mine, mine);
  EXPECT_LT(TorturecaveNum(look.image_alpha), 1);
  for (int f = 0; f < 100; ++f) kwl_Object_obj_abandon_mine_Draw_64(mine, mine);
  EXPECT_NEAR(TorturecaveNum(look.image_alpha), 1, 3e-4) << "stops once full";
}

TEST_F(TortureCaveTest, TheFaceTurnsToTheLocalPlayer) {
  Local();
  kwl::Frame frame("test", nullptr, nullptr);
  const struct {
    double x, y, angle;
  } cases[] = {{900, kStanding, 0}, {1300, kStanding, 180}, {1100, kStanding + 200, 90}, {1000, kStanding - 100, 315}};
  for (const auto& k : cases) {
    CInstance* face = Make(obj::obj_abandon_face, k.x, k.y);
    kwl_Object_obj_abandon_face_Step_0(face, face);
    EXPECT_NEAR(TorturecaveNum(Look(face).image_angle), k.angle, 1e-3) << k.x << " " << k.y;
  }
  CInstance* face = Make(obj::obj_abandon_face, 900, 100);
  Look(face).image_angle = 42;
  game::global.player = kwl::Noone();
  kwl_Object_obj_abandon_face_Step_0(face, face);
  EXPECT_EQ(TorturecaveNum(Look(face).image_angle), 42) << "nobody to watch: left as it was";
}

}  // namespace
