// Marijuna's stage objects on the real data file: the crystals (glow, the
// touch that swaps the local player's controls, message 78), the crystal
// controller (the swap, its distortion's growth and shrink, its pass over the
// application surface, the icon, the temple's waking), the judgers and their
// bolts, the lava platforms (sounds, burn zone, unreliable message 76) and the
// floating platforms.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../draw_recorder.h"
#include "game/globals/globals.h"
#include "game/stage/marijuna.h"
#include "stage_fixture.h"
#include "support/held_clock.h"

// Runs single events of the stage's objects by hand and checks what they leave behind. A test
// makes instances at chosen places, calls an event function with the instance as both self and
// other, and reads the variables back through typed views; Step and the Deliver helpers serve
// where the runner or a message reader must take part. Some scripts and builtins are swapped for
// recorders that turn a call into a line of text to compare. The local player, the character and
// the key bindings are game globals shared between the objects, so a test sets them before it
// makes or steps what reads them.
void kwl_Object_obj_marijuna_crystal_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_marijuna_crystalcontroller_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_marijuna_crystalcontroller_Draw_77(CInstance* self, CInstance* other);
void kwl_Object_obj_marijuna_crystalcontroller_Draw_64(CInstance* self, CInstance* other);
void kwl_Object_obj_marijuna_judger_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_marijuna_judgerpor_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_marijuna_lavaplatform_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_marijuna_platform_Step_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::Crystal;
using game::stage::CrystalController;
using game::stage::FloatingPlatform;
using game::stage::Judger;
using game::stage::JudgerBolt;
using game::stage::LavaPlatform;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kLavaPlatformMessage = 76;
constexpr int32_t kLocalPlayer = 272;  // obj_tails
constexpr int32_t kSensorBL = 226, kSensorBR = 227;
constexpr int32_t spr_swap_icon = 543;
constexpr int32_t snd_swap = 58, snd_judger_fire = 160;
// The arrow keys' codes. All four differ, so a swapped pair shows up in ExpectKeys.
constexpr double kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
// Named arrays because RecordCall takes its label as a template argument, which a string literal
// cannot be.
inline constexpr char kMarijunaHurt[] = "hurt", kPlay3d[] = "play3d", kEmit[] = "emit";

double MarijunaNum(const kwl::Num& n) { return n.real(); }

// The calls of a few builtins, each as "name arg arg ...", for the life of
// the spy; the builtins themselves do not run.
class BuiltinSpy {
 public:
  // The names must be distinct and at most eight. A name given twice would have its recorder saved
  // as the builtin the second time, and the destructor would then put that recorder back. The
  // pointers are kept, not the text, so the strings must outlive the spy; literals do.
  explicit BuiltinSpy(std::vector<const char*> names) : m_names(std::move(names)) {
    Calls().clear();
    for (const char* name : m_names) {
      const char* found = nullptr;
      int32_t argc = 0;
      BuiltinFn saved = nullptr;
      // The lookup has to come before Function_Replace, while the table still holds the real
      // function.
      Function_GetBuiltin(Function_FindBuiltin(name), &found, &saved, &argc);
      // Record takes its slot number from the size of m_saved, so this push must come first: after
      // the first push the size is 1 and the slot is 0.
      m_saved.push_back(saved);
      Function_Replace(name, Record(name));
    }
  }
  ~BuiltinSpy() {
    for (size_t i = 0; i < m_names.size(); ++i) Function_Replace(m_names[i], m_saved[i]);
  }
  BuiltinSpy(const BuiltinSpy&) = delete;
  BuiltinSpy& operator=(const BuiltinSpy&) = delete;

  // One list shared by all spies and emptied when a spy is constructed. Two spies alive at once
  // would mix their calls and overwrite each other's slot names, so a test lets one go out of
  // scope before it makes the next.
  static std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
  }
  // The space after the name keeps "shader_set" from also matching "shader_set_uniform_f"; the
  // equality covers a call without arguments, which is recorded as the bare name.
  static std::vector<std::string> Of(const std::string& name) {
    std::vector<std::string> out;
    for (const std::string& c : Calls())
      if (c.rfind(name + " ", 0) == 0 || c == name) out.push_back(c);
    return out;
  }

 private:
  // A builtin is a plain function pointer with no room for captured state, so the slot number is
  // part of the type: each K is a separate function that looks up its own name. The result is left
  // as the caller passed it.
  template <int K>
  static void Recorder(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    std::string call = Name(K);
    for (int i = 0; i < argc; ++i) call += " " + ArgText(&args[i]);
    Calls().push_back(call);
  }
  // Returns a reference so that Record can set the slot and Recorder can read it through the same
  // function.
  static const char*& Name(int k) {
    static const char* names[8] = {};
    return names[k];
  }
  BuiltinFn Record(const char* name) {
    static const BuiltinFn recorders[8] = {&Recorder<0>, &Recorder<1>, &Recorder<2>, &Recorder<3>,
                                           &Recorder<4>, &Recorder<5>, &Recorder<6>, &Recorder<7>};
    const int k = int(m_saved.size()) - 1;
    Name(k) = name;
    return recorders[k];
  }
  std::vector<const char*> m_names;
  std::vector<BuiltinFn> m_saved;
};

// A view holds no values itself: its fields read and write the game's globals. That is why the
// tests can assign through a const Keys, and why a second Keys sees the same bindings.
struct Keys : kwl::View {
  Keys() : View(kwl::Place::Global()) {}
  Field<"KeyLeft"> KeyLeft{*this};
  Field<"KeyRight"> KeyRight{*this};
  Field<"KeyUp"> KeyUp{*this};
  Field<"KeyDown"> KeyDown{*this};
};

struct Body : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"index"> index{*this};
  Field<"depth"> depth{*this};
};

struct Level : kwl::View {
  Level() : View(kwl::Place::Target(obj::obj_level)) {}
  Field<"state"> state{*this};
};

struct Camera : kwl::View {
  Camera() : View(kwl::Place::Target(obj::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

// The runner's application surface taken as present (a test runs headless).
class SurfacePresent {
 public:
  SurfacePresent() {
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("surface_exists"), &found, &m_saved, &argc);
    Function_Replace("surface_exists", &Present);
  }
  ~SurfacePresent() { Function_Replace("surface_exists", m_saved); }
  SurfacePresent(const SurfacePresent&) = delete;
  SurfacePresent& operator=(const SurfacePresent&) = delete;

 private:
  static void Present(RValue& result, CInstance*, CInstance*, int, RValue*) { kwl::Value::SetBool(&result, true); }
  BuiltinFn m_saved = nullptr;
};

// False while the game has taken over putting the application surface on the screen, true when the
// runner does it by itself.
bool AutomaticDrawing() { return kwl::Call(kwl::kFn<"application_surface_is_draw_enabled">).truthy(); }

class MarijunaTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    // The tests that place the camera write to it through its object, so there has to be an
    // instance behind it.
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    // The doubles replace the scripts, so hurting a player changes nothing on the player and the
    // tests can count calls. Each call becomes a line such as "hurt 20 -4 ..." in Recorded().
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordCall<kMarijunaHurt>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_audio_play_3d", &RecordCall<kPlay3d>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &RecordCall<kEmit>));
    // Each test starts without a local player; Local sets one where it is needed.
    game::global.player = kwl::Noone();
    // The bindings are set before any test makes a controller, because the controller copies them
    // when it is created.
    const Keys keys;
    keys.KeyLeft = kLeft;
    keys.KeyRight = kRight;
    keys.KeyUp = kUp;
    keys.KeyDown = kDown;
  }
  void TearDown() override {
    // The swap sound is really played, not recorded, and could otherwise still be sounding when
    // the next test starts.
    kwl::Call(kwl::kFn<"audio_stop_all">);
    StageTest::TearDown();
  }
  // The local player as the match makes it, not stepped by the tests that
  // call the objects' events themselves.
  static CInstance* Local(double x, double y, int character = 1) {
    CInstance* p = Make(kLocalPlayer, x, y);
    game::global.player = Value(double(p->i_id));
    game::global.character = character;
    return p;
  }
  // Takes the controller that is already in the room if there is one, so a test does not end up
  // with two of them swapping the same bindings.
  static CInstance* Controller() {
    const std::vector<CInstance*> c = All(obj::obj_marijuna_crystalcontroller);
    return c.empty() ? Make(obj::obj_marijuna_crystalcontroller, 0, 0) : c[0];
  }
  // The controller's alarm 0 is the swap's remaining time in steps. A negative value means that no
  // swap is running.
  static double StepsLeft(CInstance* c) {
    kwl::Frame frame("test", c, c);
    return CrystalController(c).alarm[0].value().num().real();
  }
  static void SetStepsLeft(CInstance* c, double steps) {
    kwl::Frame frame("test", c, c);
    CrystalController(c).alarm[0] = Value(steps);
  }
  static void ExpectKeys(double left, double right, double up, double down) {
    const Keys keys;
    EXPECT_EQ(MarijunaNum(keys.KeyLeft), left);
    EXPECT_EQ(MarijunaNum(keys.KeyRight), right);
    EXPECT_EQ(MarijunaNum(keys.KeyUp), up);
    EXPECT_EQ(MarijunaNum(keys.KeyDown), down);
  }
  // An unreliable message read by the client's unreliable reader.
  void DeliverUdp(const std::vector<uint8_t>& message) {
    const Value buffer = Client().buffer.value();
    auto* bytes = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    std::memset(bytes, 0, game::buf::kMessageSize);
    std::memcpy(bytes, message.data(), message.size());
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    CInstance* client = All(game::object::obj_netclient).at(0);
    kwl::Frame as("test", client, client);
    kwl::Script("kwl_Script_net_udpprocess")(buffer);
  }
  // Seven bytes: the flag, the message number, the state, then the height as a four-byte float.
  // The float starts at offset 3, which is not aligned for it, so its bytes are copied in.
  static std::vector<uint8_t> LavaMessage(int flag, int state, float y) {
    std::vector<uint8_t> m = {uint8_t(flag), kLavaPlatformMessage, uint8_t(state), 0, 0, 0, 0};
    std::memcpy(&m[3], &y, 4);
    return m;
  }
};

// ---- Crystals and the swap

TEST_F(MarijunaTest, ALitCrystalSwapsTheControlsOnlyAtFullGlowAndOnlyOnceASwap) {
  CInstance* controller = Controller();
  EXPECT_FALSE(AutomaticDrawing()) << "the controller's pass draws the frame";
  CInstance* p = Local(1000, 300);
  // The crystal is made right on the player, so they touch from the first step and the glow alone
  // decides when the swap happens.
  CInstance* c = Make(obj::obj_marijuna_crystal, 1000, 300);
  kwl::Frame frame("test", nullptr, nullptr);
  const Crystal crystal(c);
  EXPECT_FALSE(crystal.activated.value().truthy());
  crystal.activated = 1;
  auto step = [&] { kwl_Object_obj_marijuna_crystal_Step_0(c, c); };
  // Each step adds 0.016 to the glow. After 62 steps it is 0.992, still short of 1; the 63rd
  // brings it to 1.008 and lets the swap through.
  for (int k = 0; k < 62; ++k) step();
  EXPECT_LT(MarijunaNum(crystal.fade), 1);
  EXPECT_LT(StepsLeft(controller), 0) << "touching before full glow does nothing";
  ExpectKeys(kLeft, kRight, kUp, kDown);
  step();
  EXPECT_EQ(StepsLeft(controller), 300) << "the 63rd step reaches full glow and swaps, for 5 s";
  ExpectKeys(kRight, kLeft, kDown, kUp);
  EXPECT_EQ(Calls("emit"), 1);
  EXPECT_EQ(Recorded().calls.back(), "emit 58");
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(snd_swap)));
  EXPECT_EQ(MarijunaNum(CrystalController(controller).posX), 1000);
  EXPECT_EQ(MarijunaNum(CrystalController(controller).posY), 300);
  step();
  EXPECT_EQ(MarijunaNum(crystal.fade), 1) << "then exactly 1";
  // Touching during the swap neither restarts nor lengthens it, silently.
  SetStepsLeft(controller, 120);
  // Only the crystal's event is called here, so the alarm is not counted down and must stay at
  // 120. A restarted swap would show 300, and a swap applied twice would put the keys back in
  // place.
  for (int k = 0; k < 10; ++k) step();
  EXPECT_EQ(StepsLeft(controller), 120);
  EXPECT_EQ(Calls("emit"), 1);
  ExpectKeys(kRight, kLeft, kDown, kUp);
  Instance_Destroy(p);
}

TEST_F(MarijunaTest, ADarkenedCrystalCannotSwapWhileItsGlowFades) {
  CInstance* controller = Controller();
  Local(1000, 300);
  CInstance* c = Make(obj::obj_marijuna_crystal, 1000, 300);
  kwl::Frame frame("test", nullptr, nullptr);
  const Crystal crystal(c);
  // Starts at full glow but unlit, with the player on the crystal: if the glow alone were enough,
  // this first step would swap.
  crystal.fade = 1;
  crystal.activated = 0;
  kwl_Object_obj_marijuna_crystal_Step_0(c, c);
  EXPECT_NEAR(MarijunaNum(crystal.fade), 0.984, 1e-9);
  EXPECT_LT(StepsLeft(controller), 0);
  // More steps than the fade needs: 0.984 / 0.016 is 61.5, so the glow arrives at 0 in the 62nd
  // and the rest check that it does not go below.
  for (int k = 0; k < 70; ++k) kwl_Object_obj_marijuna_crystal_Step_0(c, c);
  EXPECT_EQ(MarijunaNum(crystal.fade), 0) << "down to exactly 0";
  ExpectKeys(kLeft, kRight, kUp, kDown);
}

TEST_F(MarijunaTest, TheServersValueLightsEveryCrystalAndAnyNonzeroCounts) {
  Controller();
  const std::vector<CInstance*> crystals = {Make(obj::obj_marijuna_crystal, 500, 300),
                                            Make(obj::obj_marijuna_crystal, 900, 300)};
  // The bytes are the flag, the message number and the value. The value 2 is stored as it came
  // rather than turned into 1, so code that reads activated must test for nonzero, not for 1.
  EXPECT_FALSE(Deliver({0, 78, 2}));
  kwl::Frame frame("test", nullptr, nullptr);
  for (CInstance* c : crystals) {
    EXPECT_EQ(MarijunaNum(Crystal(c).activated), 2);
    kwl_Object_obj_marijuna_crystal_Step_0(c, c);
    EXPECT_NEAR(MarijunaNum(Crystal(c).fade), 0.016, 1e-12) << "lit: its glow grows";
  }
  // A value of 0 with the flag set would darken the crystals if it were applied, so their
  // remaining at 2 shows that the message was dropped.
  EXPECT_FALSE(Deliver({1, 78, 0}));
  for (CInstance* c : crystals) EXPECT_EQ(MarijunaNum(Crystal(c).activated), 2) << "a set flag byte is ignored";
  EXPECT_FALSE(Deliver({0, 78, 0}));
  for (CInstance* c : crystals) EXPECT_EQ(MarijunaNum(Crystal(c).activated), 0);
}

TEST_F(MarijunaTest, TheSwapEndsWithTheBindingsTakenAtCreationAndTheRoomsEndRestoresThem) {
  const Keys keys;
  // These are set before the controller is made, since its Create takes the copy. The swap is
  // worked out from that copy too: after it KeyRight is 65, not the 1 written to KeyLeft later.
  keys.KeyLeft = 65;  // the player's own bindings
  keys.KeyRight = 68;
  keys.KeyUp = 87;
  keys.KeyDown = 83;
  CInstance* controller = Controller();
  keys.KeyLeft = 1;  // changed later: not what the swap restores
  StandOnFloor(kTails, 1000);
  CInstance* c = Make(obj::obj_marijuna_crystal, 1000, kStanding);
  kwl::Frame frame("test", nullptr, nullptr);
  Crystal(c).activated = 1;
  Crystal(c).fade = 1;
  // Here the runner steps the whole room, so alarms count down as in play. The alarm is set in the
  // Step event, after that step's alarms have run, so it still reads 300 when the step is over.
  Step(1);
  ExpectKeys(68, 65, 83, 87);
  ASSERT_EQ(StepsLeft(controller), 300);
  // Unlit from here on, or the player still standing on the crystal would start a new swap as soon
  // as this one ended.
  Crystal(c).activated = 0;
  // After 299 steps one is left and the keys are still swapped; the next step brings the alarm to
  // its end and restores them.
  Step(299);
  ExpectKeys(68, 65, 83, 87);
  Step(1);
  ExpectKeys(65, 68, 87, 83);
  // Leaving the room mid-swap: the bindings and the runtime's own drawing back.
  Crystal(c).activated = 1;
  // The glow has long faded to 0 during the 300 unlit steps, so it is set to full again for the
  // swap to come at the next step.
  Crystal(c).fade = 1;
  Step(1);
  ExpectKeys(68, 65, 83, 87);
  EXPECT_FALSE(AutomaticDrawing());
  // Removing the controller must undo both things it took over. The bindings are globals and would
  // otherwise stay swapped after the room is gone.
  Instance_Destroy(controller);
  ExpectKeys(65, 68, 87, 83);
  EXPECT_TRUE(AutomaticDrawing());
}

// ---- The controller's distortion, pass and icon

TEST_F(MarijunaTest, TheDistortionGrowsFromTheCrystalThenShrinksAroundThePlayer) {
  CInstance* controller = Controller();
  CInstance* p = Local(1200, 700);
  kwl::Frame frame("test", nullptr, nullptr);
  const CrystalController self(controller);
  // Read from the live room, because the growth stops at whatever height the room has.
  const double roomHeight = MarijunaNum(kwl::builtin.room_height);
  struct Case {
    const char* what;
    double stepsLeft, size, acc;
    double wantSize, wantAcc, wantX;  // wantX: posX after (the crystal's 50, or the player's 1200)
  };
  // The size moves by acc as it was before the step, and acc then gains 0.064 in every row, even
  // where the size stands still. Growing: 0 + 6.4 = 6.4 and acc 6.464. Shrinking: 50 - 7 = 43. A
  // size of exactly 0 stays, but one above it may pass below: 3 - 7 = -4. The centre stays on the
  // crystal only in the growing row.
  const Case cases[] = {
      {"growing", 200, 0, 6.4, 6.4, 6.464, 50},
      {"grown to the room's height", 200, roomHeight, 9, roomHeight, 9.064, 1200},
      {"the last 90 steps", 90, 50, 7, 43, 7.064, 1200},
      {"idle, closed", -1, 0, 7, 0, 7.064, 1200},
      {"idle, past zero", -1, 3, 7, -4, 7.064, 1200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetStepsLeft(controller, k.stepsLeft);
    self.size = k.size;
    self.acc = k.acc;
    self.posX = 50;
    self.posY = 60;
    kwl_Object_obj_marijuna_crystalcontroller_Step_0(controller, controller);
    EXPECT_NEAR(MarijunaNum(self.size), k.wantSize, 1e-9);
    EXPECT_NEAR(MarijunaNum(self.acc), k.wantAcc, 1e-9);
    EXPECT_EQ(MarijunaNum(self.posX), k.wantX);
    EXPECT_EQ(MarijunaNum(self.posY), k.wantX == 50 ? 60 : 700);
  }
  // Without a local player, or once the match has ended, the runtime draws
  // the frame itself and nothing moves.
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    // Turned off first, so that finding it on afterwards shows that the step itself turned it on.
    kwl::Call(kwl::kFn<"application_surface_draw_enable">, false);
    if (c == 0) game::global.player = kwl::Noone();
    if (c == 1) {
      game::global.player = Value(double(p->i_id));
      Client().gameEnds = true;
    }
    // A step that did run would change this: the alarm is idle at -1 and acc is 7.064 from the
    // last case, so 10 would shrink to 2.936.
    self.size = 10;
    kwl_Object_obj_marijuna_crystalcontroller_Step_0(controller, controller);
    EXPECT_TRUE(AutomaticDrawing());
    EXPECT_EQ(MarijunaNum(self.size), 10);
  }
}

TEST_F(MarijunaTest, ThePassDrawsTheFrameThroughTheDistortionInViewPixels) {
  CInstance* controller = Controller();
  Local(1200, 700);
  kwl::Frame frame("test", nullptr, nullptr);
  const Camera camera;
  camera.x = 400;
  camera.y = 300;
  const CrystalController self(controller);
  // The shader gets the centre relative to the camera: 700 - 400 = 300 and 500 - 300 = 200. The
  // scale is window pixels per view pixel for a view of 480 by 270, and the radius is the size
  // unchanged.
  self.posX = 700;
  self.posY = 500;
  self.size = 120;
  const double w = kwl::Call(kwl::kFn<"window_get_width">).num().real();
  const double h = kwl::Call(kwl::kFn<"window_get_height">).num().real();
  // Formats an expected number with the same function the spy uses, so the comparison does not
  // depend on how numbers are printed.
  auto text = [](double v) {
    const Value x(v);
    return ArgText(&x);
  };
  {
    const SurfacePresent present;
    BuiltinSpy spy({"shader_set", "shader_set_uniform_f", "draw_surface_stretched", "shader_reset"});
    kwl_Object_obj_marijuna_crystalcontroller_Draw_77(controller, controller);
    const std::vector<std::string> calls = BuiltinSpy::Calls();
    // Stops the test on a wrong count, because the lines below index into the list.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].rfind("shader_set ", 0), 0u);
    EXPECT_EQ(calls[1], "shader_set_uniform_f " + text(MarijunaNum(self.point)) + " 300 200");
    EXPECT_EQ(calls[2], "shader_set_uniform_f " + text(MarijunaNum(self.scale)) + " " + text(w / 480) + " " + text(h / 270));
    EXPECT_EQ(calls[3], "shader_set_uniform_f " + text(MarijunaNum(self.radius)) + " 120");
    EXPECT_EQ(calls[4].rfind("draw_surface_stretched ", 0), 0u);
    // Searches rather than compares from the start, because the first argument is the surface
    // itself, whose number the test does not fix.
    EXPECT_NE(calls[4].find(" 0 0 " + text(w) + " " + text(h)), std::string::npos) << calls[4];
    EXPECT_EQ(calls[5], "shader_reset");
  }
  const SurfacePresent present;
  Client().gameEnds = true;
  // The first spy has to be gone by now: both replace shader_set, and this one would otherwise
  // save the first one's recorder as the builtin.
  BuiltinSpy spy({"shader_set", "draw_surface_stretched"});
  kwl_Object_obj_marijuna_crystalcontroller_Draw_77(controller, controller);
  EXPECT_TRUE(BuiltinSpy::Calls().empty()) << "after the match the runtime draws the frame";
}

TEST_F(MarijunaTest, TheIconShowsOverThePlayerDuringASwapAtItsCharactersHeight) {
  CInstance* controller = Controller();
  kwl::Frame frame("test", nullptr, nullptr);
  const Camera camera;
  camera.x = 100.5;
  camera.y = 40;
  const struct {
    int character;
    double offset;
  } cases[] = {{1, 20}, {2, 25}, {3, 36}, {4, 25}, {5, 20}, {6, 25}, {0, 20}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.character);
    CInstance* p = Local(300, 200.25, k.character);
    SetStepsLeft(controller, 42);
    DrawRecorder recorder;
    kwl_Object_obj_marijuna_crystalcontroller_Draw_64(controller, controller);
    const auto drawn = DrawRecorder::Of(spr_swap_icon);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].frame, 0);
    EXPECT_EQ(drawn[0].x, 200) << "ceil(300 - 100.5)";
    EXPECT_EQ(drawn[0].y, 161 - k.offset) << "ceil(200.25 - 40) less the offset";
    // Drawn keeps what was recorded before, so the icon from the first call has to be cleared for
    // the second check to mean anything.
    DrawRecorder::Drawn().clear();
    SetStepsLeft(controller, -1);
    kwl_Object_obj_marijuna_crystalcontroller_Draw_64(controller, controller);
    EXPECT_TRUE(DrawRecorder::Of(spr_swap_icon).empty()) << "no swap, no icon";
    Instance_Destroy(p);
  }
}

TEST_F(MarijunaTest, TheTempleWakesOnceWithOneStatueChosen) {
  ASSERT_FALSE(All(obj::obj_level).empty());
  for (bool statues : {true, false}) {
    SCOPED_TRACE(statues);
    // Clears what the round before, or the room itself, has put there, so the counts below belong
    // to this round alone. The controller is not remade: the second round shows that the same one
    // can wake the temple again once the overlay is gone and the level passes through state 0.
    for (CInstance* s : All(obj::obj_marjiuna_static)) Instance_Destroy(s);
    for (CInstance* g : All(obj::obj_marijuna_guko)) Instance_Destroy(g);
    CInstance* controller = Controller();
    Local(1200, 700);
    kwl::Frame frame("test", nullptr, nullptr);
    Level().state = 0;
    std::vector<CInstance*> gukos;
    if (statues) {
      // None of these indexes is 2, the value that marks the chosen statue, so each 2 counted
      // below was set by the controller.
      for (int f : {3, 1, 0}) {
        CInstance* g = Make(obj::obj_marijuna_guko, 300 + 100 * f, 200);
        Body(g).index = f;
        gukos.push_back(g);
      }
    }
    kwl_Object_obj_marijuna_crystalcontroller_Step_0(controller, controller);
    EXPECT_TRUE(All(obj::obj_marjiuna_static).empty()) << "not before the level's state 1";
    Level().state = 1;
    // Three steps in state 1, yet a single overlay must exist: the waking may not repeat while the
    // level stays in that state.
    for (int k = 0; k < 3; ++k) kwl_Object_obj_marijuna_crystalcontroller_Step_0(controller, controller);
    const std::vector<CInstance*> overlays = All(obj::obj_marjiuna_static);
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(MarijunaNum(Body(overlays[0]).depth), -500);
    int woken = 0;
    for (CInstance* g : gukos) woken += MarijunaNum(Body(g).index) == 2;
    EXPECT_EQ(woken, statues ? 1 : 0);
  }
}

// ---- Judgers and bolts

TEST_F(MarijunaTest, AFiringJudgerShootsEverySixStepsAlongItsFacingAndSoundsEveryFifteen) {
  const struct {
    double xscale;
    double boltX;  // from the judger's x
    double flight;  // x per step
    double boltScale;
  } cases[] = {{1, 30, 4, 1}, {-1, -40, -4, -1}, {2, 30, 8, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.xscale);
    CInstance* j = Make(obj::obj_marijuna_judger, 1000, 500);
    j->SetImageXScale(float(k.xscale));
    kwl::Frame frame("test", nullptr, nullptr);
    const Judger judger(j);
    EXPECT_EQ(MarijunaNum(judger.state), 0);
    judger.depth = 10;
    kwl_Object_obj_marijuna_judger_Step_0(j, j);
    EXPECT_EQ(MarijunaNum(judger.image_index), 0) << "asleep";
    judger.state = 1;
    kwl_Object_obj_marijuna_judger_Step_0(j, j);
    EXPECT_EQ(MarijunaNum(judger.image_index), 1) << "awake";
    EXPECT_TRUE(All(obj::obj_marijuna_judgerpor).empty()) << "awake is not firing";
    judger.state = 2;
    std::vector<int> boltsAt, soundsAt;
    BuiltinSpy spy({"audio_play_sound_on"});
    // The timer starts at 0, so the first firing step both shoots and sounds. 31 steps reach step
    // 30, where the two rhythms of 6 and 15 meet again. The judger's event alone is called, so no
    // bolt moves or expires and a larger count means a new bolt.
    for (int step = 0; step < 31; ++step) {
      const size_t bolts = All(obj::obj_marijuna_judgerpor).size();
      const size_t sounds = BuiltinSpy::Calls().size();
      kwl_Object_obj_marijuna_judger_Step_0(j, j);
      if (All(obj::obj_marijuna_judgerpor).size() > bolts) boltsAt.push_back(step);
      if (BuiltinSpy::Calls().size() > sounds) soundsAt.push_back(step);
    }
    EXPECT_EQ(boltsAt, (std::vector<int>{0, 6, 12, 18, 24, 30}));
    EXPECT_EQ(soundsAt, (std::vector<int>{0, 15, 30}));
    const Value emitter = judger.emitter.value();
    EXPECT_EQ(BuiltinSpy::Calls().back().rfind(
                  "audio_play_sound_on " + ArgText(&emitter) + " " + std::to_string(snd_judger_fire) + " ", 0),
              0u);
    // None of the six bolts has been stepped, so any of them still stands where it was made; they
    // differ in vdir, which is random and therefore read from the bolt before it moves.
    CInstance* bolt = All(obj::obj_marijuna_judgerpor).back();
    const JudgerBolt b(bolt);
    EXPECT_EQ(MarijunaNum(b.x), 1000 + k.boltX);
    EXPECT_EQ(MarijunaNum(b.y), 496);
    EXPECT_EQ(MarijunaNum(Body(bolt).depth), 11) << "just behind the judger";
    EXPECT_EQ(MarijunaNum(b.dir), k.xscale);
    const double vdir = MarijunaNum(b.vdir);
    kwl_Object_obj_marijuna_judgerpor_Step_0(bolt, bolt);
    EXPECT_EQ(MarijunaNum(b.x), 1000 + k.boltX + k.flight);
    EXPECT_NEAR(MarijunaNum(b.y), 496 + vdir, 1e-4) << "positions are kept as floats";
    EXPECT_EQ(MarijunaNum(b.image_xscale), k.boltScale);
    // The next case expects no bolts before firing starts, so these must go.
    for (CInstance* o : All(obj::obj_marijuna_judgerpor)) Instance_Destroy(o);
    Instance_Destroy(j);
  }
}

TEST_F(MarijunaTest, ABurstAfterAPauseKeepsTheJudgersRhythm) {
  CInstance* j = Make(obj::obj_marijuna_judger, 1000, 500);
  kwl::Frame frame("test", nullptr, nullptr);
  const Judger judger(j);
  std::vector<int> boltsAt;
  for (int step = 0; step < 14; ++step) {
    judger.state = step < 4 || step >= 9 ? 2 : 0;  // firing, a pause, firing again
    const size_t before = All(obj::obj_marijuna_judgerpor).size();
    kwl_Object_obj_marijuna_judger_Step_0(j, j);
    if (All(obj::obj_marijuna_judgerpor).size() > before) boltsAt.push_back(step);
  }
  // Timer 0 at step 0; the pause holds it at 4; timer 6 comes at step 11.
  EXPECT_EQ(boltsAt, (std::vector<int>{0, 11}));
  // One for each firing step: four from steps 0 to 3 and five from steps 9 to 13. The pause adds
  // nothing.
  EXPECT_EQ(MarijunaNum(judger.timer), 9);
}

TEST_F(MarijunaTest, ABoltLivesThirtyToFortyNineStepsAndHurtsThePlayerItMeetsEveryStep) {
  // Lifetime and vertical drift are random at creation, so twenty bolts are sampled and only the
  // bounds are checked. The lifetime must be a whole number of steps.
  for (int k = 0; k < 20; ++k) {
    CInstance* bolt = Make(obj::obj_marijuna_judgerpor, 100, 100);
    kwl::Frame frame("test", nullptr, nullptr);
    const JudgerBolt b(bolt);
    EXPECT_EQ(MarijunaNum(b.dir), 1);
    EXPECT_GE(MarijunaNum(b.vdir), -0.3);
    EXPECT_LT(MarijunaNum(b.vdir), 0.3);
    const double life = b.alarm[0].value().num().real();
    EXPECT_GE(life, 30);
    EXPECT_LE(life, 49);
    EXPECT_EQ(life, std::floor(life));
    Instance_Destroy(bolt);
  }
  // The bolt flies to the right in both cases and only the player's facing changes, so the push
  // follows the player: it is 4 against the way they face.
  const struct {
    double facing;
    const char* hurt;
  } cases[] = {{1, "hurt 20 -4 undefined undefined undefined undefined"},
               {-1, "hurt 20 4 undefined undefined undefined undefined"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.facing);
    CInstance* p = Local(1000, 500);
    p->SetImageXScale(float(k.facing));
    CInstance* bolt = Make(obj::obj_marijuna_judgerpor, 990, 500);
    kwl::Frame frame("test", nullptr, nullptr);
    // Removes the random drift, so that both steps, at x 994 and 998, meet the player at the same
    // height.
    JudgerBolt(bolt).vdir = 0;
    Recorded().calls.clear();
    kwl_Object_obj_marijuna_judgerpor_Step_0(bolt, bolt);
    kwl_Object_obj_marijuna_judgerpor_Step_0(bolt, bolt);
    EXPECT_EQ(Calls("hurt"), 2) << "the bolt stays and hurts again";
    EXPECT_EQ(Recorded().calls.back(), k.hurt);
    Instance_Destroy(bolt);
    Instance_Destroy(p);
  }
  // Its alarm ends it, without a local player as with one.
  game::global.player = kwl::Noone();
  Make(obj::obj_marijuna_judgerpor, 100, 100);
  // The shortest life is 30, so the bolt must still exist after 29 steps; 21 more make 50, past
  // the longest life of 49.
  Step(29);
  EXPECT_EQ(All(obj::obj_marijuna_judgerpor).size(), 1u);
  Step(21);
  EXPECT_TRUE(All(obj::obj_marijuna_judgerpor).empty());
}

// ---- Lava and floating platforms

TEST_F(MarijunaTest, ALavaPlatformLoopsItsLavaAndSoundsEveryNineteenStepsWhileMoving) {
  CInstance* l = Make(obj::obj_marijuna_lavaplatform, 3000, 100);
  kwl::Frame frame("test", nullptr, nullptr);
  const LavaPlatform platform(l);
  EXPECT_FALSE(platform.canStuck.value().truthy());
  EXPECT_EQ(MarijunaNum(platform.state), 0);
  const Value emitterValue = platform.emitter.value();
  const std::string emitter = ArgText(&emitterValue);
  ASSERT_EQ(Calls("play3d"), 1);
  EXPECT_EQ(Recorded().calls.back(), "play3d " + emitter + " 158 true 0") << "the loop, from its Create";
  Recorded().calls.clear();
  platform.state = 2;
  std::vector<int> soundedAt;
  for (int step = 1; step <= 76; ++step) {
    if (step == 30) platform.state = 4;  // carrying, silent
    if (step == 50) platform.state = 3;
    const int before = Calls("play3d");
    kwl_Object_obj_marijuna_lavaplatform_Step_0(l, l);
    if (Calls("play3d") > before) soundedAt.push_back(step);
  }
  // The beats fall on multiples of 19, and the count goes on through the silent state 4: the beat
  // at 38 is lost, and the next comes at 57. A count held during steps 30 to 49 would sound at 58
  // instead.
  EXPECT_EQ(soundedAt, (std::vector<int>{19, 57, 76}));
  EXPECT_EQ(Recorded().calls.back(), "play3d " + emitter + " 159 false 0");
}

TEST_F(MarijunaTest, TheLavaColumnBelowThePlatformBurnsWithinItsInclusiveEdges) {
  CInstance* l = Make(obj::obj_marijuna_lavaplatform, 1000, 200);
  // Each edge is tested by two positions one pixel apart, the last that burns and the first that
  // does not. For the platform at (1000, 200) the zone covers player x 1038 to 1113 and y 232 to
  // 872. The sideways push points away from the centre line at x + 80: -4 left of it, 4 right of
  // it and 0 on it.
  const struct {
    double px, py;
    const char* hurt;  // nullptr: no burn
  } cases[] = {
      {1080, 400, "hurt 20 0 -2 160 undefined undefined"},  // on the centre line
      {1050, 400, "hurt 20 -4 -2 160 undefined undefined"},
      {1100, 400, "hurt 20 4 -2 160 undefined undefined"},
      {1113, 400, "hurt 20 4 -2 160 undefined undefined"},  // right edge, inclusive
      {1114, 400, nullptr},
      {1038, 400, "hurt 20 -4 -2 160 undefined undefined"},  // left edge: x + 10 = x + 48
      {1037, 400, nullptr},
      {1080, 872, "hurt 20 0 -2 160 undefined undefined"},  // bottom edge: y + 672
      {1080, 873, nullptr},
      {1080, 232, "hurt 20 0 -2 160 undefined undefined"},  // top edge: y + 16 = y + 48
      {1080, 231, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.px) + ", " + std::to_string(k.py));
    CInstance* p = Local(k.px, k.py);
    Recorded().calls.clear();
    kwl_Object_obj_marijuna_lavaplatform_Step_0(l, l);
    if (k.hurt == nullptr) {
      EXPECT_EQ(Calls("hurt"), 0);
    } else {
      ASSERT_EQ(Calls("hurt"), 1);
      EXPECT_EQ(Recorded().calls.back(), k.hurt);
    }
    Instance_Destroy(p);
  }
  // Without a local player, nothing.
  game::global.player = kwl::Noone();
  Recorded().calls.clear();
  kwl_Object_obj_marijuna_lavaplatform_Step_0(l, l);
  EXPECT_EQ(Calls("hurt"), 0);
}

// The first lava platform in instance order (the order a walk over the
// object meets them).
CInstance* FirstPlatform() {
  CInstance* first = nullptr;
  kwl::Frame frame("test", nullptr, nullptr);
  kwl::With(kwl::ObjectRef(obj::obj_marijuna_lavaplatform), [&](CInstance* i) {
    // Returning false ends the walk after one instance; without any platform the result stays
    // null.
    first = i;
    return false;
  });
  return first;
}

TEST_F(MarijunaTest, TheServersHeightMovesEveryLavaPlatformAndCarriesAStandingPlayerInStatesTwoAndFour) {
  const std::vector<CInstance*> platforms = {Make(obj::obj_marijuna_lavaplatform, 1000, 400),
                                             Make(obj::obj_marijuna_lavaplatform, 2000, 400)};
  if (All(kSensorBL).empty()) Make(kSensorBL, 0, 0);
  if (All(kSensorBR).empty()) Make(kSensorBR, 0, 0);
  struct Case {
    const char* what;
    int flag, state;
    bool onPlatform;
    double playerY;  // after; -1: unchanged
  };
  // A standing player begins at 383, which is 17 above the platform's 400, and a carried one keeps
  // that distance: 333.5 - 17 = 316.5. The height 333.5 is exact as a float, so the comparisons
  // need no tolerance.
  const Case cases[] = {
      {"state 2, standing", 0, 2, true, 333.5 - 17},   {"state 4, standing", 0, 4, true, 333.5 - 17},
      {"state 3, standing", 0, 3, true, -1},           {"state 1, standing", 0, 1, true, -1},
      {"state 2, elsewhere", 0, 2, false, -1},         {"relayed", 1, 2, true, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    kwl::Frame frame("test", nullptr, nullptr);
    // Each case starts from the same height and state, or the height set by the one before would
    // hide a message that did nothing.
    for (CInstance* l : All(obj::obj_marijuna_lavaplatform)) {
      LavaPlatform(l).y = 400;
      LavaPlatform(l).state = 0;
    }
    CInstance* p = Local(1080, 383);
    // The foot sensors on the first platform's top row, or far from both.
    const double fx = k.onPlatform ? MarijunaNum(LavaPlatform(FirstPlatform()).x) + 73 : 500;
    game::obj_player_sensorBL.x = fx;
    game::obj_player_sensorBR.x = fx + 14;
    game::obj_player_sensorBL.y = 401;
    game::obj_player_sensorBR.y = 401;
    DeliverUdp(LavaMessage(k.flag, k.state, 333.5f));
    // Every platform takes the state and the height, and keeps no variable
    // of the message besides.
    for (CInstance* l : platforms) {
      const LavaPlatform platform(l);
      EXPECT_EQ(MarijunaNum(platform.y), k.flag == 0 ? 333.5 : 400);
      EXPECT_EQ(MarijunaNum(platform.state), k.flag == 0 ? k.state : 0);
      EXPECT_FALSE(kwl::Call(kwl::kFn<"variable_instance_exists">, kwl::Value(double(l->i_id)), "prevState").truthy());
    }
    EXPECT_EQ(MarijunaNum(Body(p).y), k.playerY < 0 ? 383 : k.playerY);
    Instance_Destroy(p);
  }
  // A height that is not a finite number moves nothing, nor carries anyone.
  {
    CInstance* p = Local(1080, 383);
    game::obj_player_sensorBL.x = 1073;
    game::obj_player_sensorBL.y = 401;
    // The last case above was ignored and left the platforms at 400, so that is the height to find
    // after each bad value. The state sent is 2, which would carry the player if the height were
    // accepted.
    for (float bad : {std::nanf(""), HUGE_VALF, -HUGE_VALF}) {
      DeliverUdp(LavaMessage(0, 2, bad));
      kwl::Frame frame("test", nullptr, nullptr);
      for (CInstance* l : All(obj::obj_marijuna_lavaplatform)) EXPECT_EQ(MarijunaNum(LavaPlatform(l).y), 400);
      EXPECT_EQ(MarijunaNum(Body(p).y), 383);
    }
    Instance_Destroy(p);
  }
  // Without the local player's sensors (no local player) the platform still moves.
  for (CInstance* s : All(kSensorBL)) Instance_Destroy(s);
  for (CInstance* s : All(kSensorBR)) Instance_Destroy(s);
  game::global.player = kwl::Noone();
  DeliverUdp(LavaMessage(0, 2, 250));
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_EQ(MarijunaNum(LavaPlatform(FirstPlatform()).y), 250);
}

TEST_F(MarijunaTest, FloatingPlatformsBobAroundTheirOwnHeightsInPhase) {
  CInstance* a = Make(obj::obj_marijuna_platform, 500, 300);
  CInstance* b = Make(obj::obj_marijuna_platform, 900, 620);
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_EQ(MarijunaNum(FloatingPlatform(a).sY), 300);
  EXPECT_EQ(MarijunaNum(FloatingPlatform(b).sY), 620);
  testsupport::HeldClock clock;
  // The offset is sin(t / 400) * 20: 0 at the start, about 14.1 at 314, close to the top at 628
  // (20) and to the bottom at 1885 (-20). The last time is many periods on.
  for (double t : {0.0, 314.0, 628.0, 1885.0, 123457.0}) {
    SCOPED_TRACE(t);
    clock.SetMilliseconds(t);
    kwl_Object_obj_marijuna_platform_Step_0(a, a);
    kwl_Object_obj_marijuna_platform_Step_0(b, b);
    const double da = MarijunaNum(FloatingPlatform(a).y) - 300, db = MarijunaNum(FloatingPlatform(b).y) - 620;
    EXPECT_NEAR(da, db, 1e-4) << "one clock, one phase";
    EXPECT_NEAR(da, std::sin(t / 400) * 20, 1e-4);
    // The runner steps both platforms a few more times at the held time. The next check measures
    // again from 300 and 620, so an offset that added up from step to step, instead of starting
    // from sY, would show there.
    Step(3);
  }
}

}  // namespace
