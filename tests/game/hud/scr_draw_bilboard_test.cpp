// The billboard script: one sprite frame drawn at the origin of a world moved
// to (x, y, z), under the shader the calling instance names (none when it
// names none); afterwards the world is the identity and no shader is set,
// whatever was set before. The script file binds it under its global name.
#include <vector>

#include "../game_device.h"
#include "../game_session.h"
#include "game/kwl/kwl.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/arguments.h"
#include "runtime/value/function_registry.h"

namespace {

constexpr int32_t kSphere = 23;       // obj_bluespheres_sphere, the script's caller in the game
constexpr int32_t kBlackWhite = 4;    // a shader of the data
constexpr int32_t kAnySprite = 107;   // any sprite: a character's
constexpr int kWorld = 2;

const kwl::Script bilboard("kwl_Script_scr_draw_bilboard");

struct Caller : kwl::View {
  using View::View;
  Field<"shd_bilboard"> shd_bilboard{*this};
};

struct Binding : kwl::View {
  Binding() : View(kwl::Place::Global()) {}
  Field<"scr_draw_bilboard"> scr_draw_bilboard{*this};
};

// What draw_sprite_ext was given, with the world matrix and shader in force.
struct Drawn {
  std::vector<double> args;
  std::vector<double> world;
  double shader;
};

std::vector<double> Numbers(const kwl::Value& array) {
  std::vector<double> out;
  for (int32_t k = 0; k < int32_t(kwl::array_length(array).real()); ++k)
    out.push_back(kwl::array_get(array, k).num().real());
  return out;
}

std::vector<double> Translation(double x, double y, double z) {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

class BilboardTest : public gametest::GameTest {
 protected:
  void SetUp() override {
    if (!gametest::EnsureGameDevice()) GTEST_SKIP() << "no X display";
    GameTest::SetUp();
    gametest::ResetGameDevice();
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("draw_sprite_ext"), &found, &s_original, &argc);
    Function_Replace("draw_sprite_ext", &Record);
    Seen().clear();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    Function_Replace("draw_sprite_ext", s_original);
    GameTest::TearDown();
  }
  static std::vector<Drawn>& Seen() {
    static std::vector<Drawn> seen;
    return seen;
  }
  // Leaves a moved world and a shader in force, as an earlier draw might.
  static void DirtyTheState() {
    kwl::Call(kwl::kFn<"matrix_set">, kWorld, kwl::Call(kwl::kFn<"matrix_build">, 7, 8, 9, 0, 0, 0, 2, 2, 2));
    kwl::Call(kwl::kFn<"shader_set">, kwl::ShaderRef(kBlackWhite));
  }
  static void ExpectReset() {
    EXPECT_EQ(Numbers(kwl::Call(kwl::kFn<"matrix_get">, kWorld)), Translation(0, 0, 0));
    EXPECT_EQ(kwl::Call(kwl::kFn<"shader_current">).num().real(), -1);
  }

 private:
  static void Record(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    Drawn d;
    for (int i = 0; i < argc; ++i) d.args.push_back(RValue_ToReal(&args[i]));
    d.world = Numbers(kwl::Call(kwl::kFn<"matrix_get">, kWorld));
    d.shader = kwl::Call(kwl::kFn<"shader_current">).num().real();
    Seen().push_back(d);
  }
  static inline BuiltinFn s_original = nullptr;
};

TEST_F(BilboardTest, DrawsAtTheOriginOfAMovedWorldUnderTheCallersShader) {
  struct Case {
    const char* what;
    bool shader;  // the caller names the black-and-white shader
    double x, y, z, xscale, yscale, alpha;
  };
  const Case cases[] = {
      {"a caller with its shader", true, 120, 80, 10, 1, 1, 0.5},
      {"a caller that names none", false, -4, 300.5, 0, 2, 0.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seen().clear();
    CInstance* caller = Instance_CreateDepth(kSphere, 0, nullptr, nullptr, 0, 0);
    if (c.shader) Caller(caller).shd_bilboard = kwl::ShaderRef(kBlackWhite);
    kwl::Frame frame("test", caller, caller);
    DirtyTheState();
    bilboard(kwl::SpriteRef(kAnySprite), 2, c.x, c.y, c.z, c.xscale, c.yscale, c.alpha);
    ASSERT_EQ(Seen().size(), 1u);
    const Drawn& d = Seen()[0];
    EXPECT_EQ(d.args, (std::vector<double>{kAnySprite, 2, 0, 0, c.xscale, c.yscale, 0, 16777215, c.alpha}));
    EXPECT_EQ(d.world, Translation(c.x, c.y, c.z));
    EXPECT_EQ(d.shader, c.shader ? kBlackWhite : -1);
    ExpectReset();
  }
}

// The game reaches the script by its global name once the script files'
// top-level code has run at start.
TEST_F(BilboardTest, TheGlobalNameCallsTheScript) {
  kwl::Frame frame("test", nullptr, nullptr);
  const kwl::Value method = Binding().scr_draw_bilboard.value();
  ASSERT_TRUE(kwl::Call(kwl::kFn<"is_method">, method).truthy());
  DirtyTheState();
  kwl::CallMethod(method, kwl::SpriteRef(kAnySprite), 0, 30, 40, 10, 1, 1, 1);
  ASSERT_EQ(Seen().size(), 1u);
  EXPECT_EQ(Seen()[0].args[0], kAnySprite);
  EXPECT_EQ(Seen()[0].world, Translation(30, 40, 10));
  ExpectReset();
}

}  // namespace
