// The physics builtins on a room with instances: world set-up, fixture
// definitions and binding, body operations, joints and the ray cast, with the
// messages of refused calls.
#include <string>
#include <utility>
#include <vector>

#include "builtins/builtin_test_support.h"
#include "runtime/physics/physics_instance.h"
#include "runtime/physics/physics_joints.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/run/room.h"
#include "runtime/run/step.h"
#include "value/instance_fixture.h"

using namespace builtin_test;

namespace {

constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoBody = "The instance does not have an associated physics representation";

class PhysicsBuiltins : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    SetUpBuiltins();
    AddObject(0);
    AddObject(1);
    AddObject(2);
    Resolve();
  }
  void TearDown() override {
    InstanceFixture::TearDown();
    if (m_room.hasPhysicsWorld) delete m_room.physicsWorld;
    m_room.physicsWorld = nullptr;
    m_room.hasPhysicsWorld = false;
  }
  double Num(CInstance* self, const char* name, std::vector<RValue> args) {
    Held h = CallWith(self, self, name, std::move(args));
    return RValue_Kind(&h.v) == VALUE_REAL ? h.v.real : -12345;
  }
  std::string Err(CInstance* self, const char* name, std::vector<RValue> args) {
    return script_test::ErrorOf([&] { CallWith(self, self, name, std::move(args)); });
  }
  void World(double scale = 0.1) { Call("physics_world_create", {Real(scale)}); }
  // A box definition of the given half size in pixels.
  double BoxFixture(double half, double density) {
    const double f = Num(nullptr, "physics_fixture_create", {});
    Call("physics_fixture_set_box_shape", {Real(f), Real(half), Real(half)});
    Call("physics_fixture_set_density", {Real(f), Real(density)});
    return f;
  }
  CInstance* BoxAt(int32_t object, float x, float y, double fixture) {
    CInstance* in = Make(object, x, y);
    CallWith(in, in, "physics_fixture_bind", {Real(fixture), Real(-1)});
    return in;
  }
};

TEST_F(PhysicsBuiltins, WorldBuiltinsNeedARoomAndAWorld) {
  const struct {
    const char* name;
    std::vector<double> args;
    const char* message;
  } cases[] = {
      {"physics_world_gravity", {0, 10}, kNoWorld},
      {"physics_world_update_speed", {30}, kNoWorld},
      {"physics_world_update_iterations", {4}, kNoWorld},
      {"physics_world_draw_debug", {1}, kNoWorld},
      {"physics_pause_enable", {1}, "physics_pause_enable() The current room does not have a physics world "
                                    "representation"},
      {"physics_fixture_bind", {1, -1}, "Cannot bind a fixture if no physics world exists for the current room"},
      {"physics_apply_angular_impulse", {1}, kNoBody},
      {"physics_raycast", {0, 0, 1, 1, -3}, "physics_raycast() The current room does not have a physics world "
                                            "representation"},
      {"physics_joint_delete", {1}, kNoWorld},
  };
  const double f = Num(nullptr, "physics_fixture_create", {});
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    if (std::string(c.name) == "physics_fixture_bind") args[0] = Real(f);
    EXPECT_EQ(Err(nullptr, c.name, std::move(args)), c.message) << c.name;
  }
  g_RunRoom = nullptr;
  EXPECT_EQ(Err(nullptr, "physics_world_create", {Real(0.1)}), "No room is available to create a physics world for");
  EXPECT_EQ(Err(nullptr, "physics_world_gravity", {Real(0), Real(1)}),
            "No room is available to create a physics world for");
}

// Values the physics library would stop the program on never reach it;
// physics_debug decides whether scripts hear of them.
TEST_F(PhysicsBuiltins, PhysicsDebugRaisesFailedLibraryChecks) {
  World(0.1);
  CInstance* box = BoxAt(0, 50, 50, BoxFixture(5, 1));
  const float mass = box->i_physicsobject->Body()->GetMass();
  struct {
    const char* name;
    std::vector<double> args;
    const char* check;
  } cases[] = {
      {"physics_set_density", {0, -1}, "b2IsValid(density) && density >= 0.0f"},
      {"physics_mass_properties", {1, 100, 0, 1}, "m_I > 0.0f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool debug : {false, true}) {
      Call("physics_debug", {script_test::Bool(debug)});
      std::vector<RValue> args;
      for (double a : c.args) args.push_back(Real(a));
      EXPECT_EQ(Err(box, c.name, std::move(args)), debug ? c.check : "");
      EXPECT_FLOAT_EQ(box->i_physicsobject->Body()->GetMass(), mass);
    }
  }
  Call("physics_debug", {script_test::Bool(false)});
}

TEST_F(PhysicsBuiltins, CreatingTwiceKeepsTheWorldAndItsBodies) {
  World(0.1);
  CPhysicsWorld* first = m_room.physicsWorld;
  ASSERT_NE(first, nullptr);
  CInstance* box = BoxAt(0, 50, 50, BoxFixture(5, 1));
  World(0.2);
  EXPECT_EQ(m_room.physicsWorld, first);
  EXPECT_FLOAT_EQ(first->scale, 0.2f);
  EXPECT_NE(box->i_physicsobject, nullptr);
  // Later conversions use the new scale: 5 m is now 25 pixels.
  box->i_physicsobject->SetPosition(5, 5);
  EXPECT_NEAR(Num(box, "physics_test_overlap", {Real(25), Real(25), Real(0), Real(-1)}), 1, 0);
}

// The overlap of two instances' bodies with the first placed at (x, y) metres
// and an angle in radians; no body on either side, or no fixture on the first,
// is no overlap.
TEST_F(PhysicsBuiltins, TestOverlapPlacesTheFirstBodyAgainstTheSecond) {
  World(0.1);
  CInstance* a = BoxAt(0, 50, 50, BoxFixture(5, 1));  // 1 m squares
  CInstance* b = BoxAt(1, 200, 50, BoxFixture(5, 1));  // at (20, 5) m
  CInstance* bare = Make(2, 200, 50);
  CPhysicsWorld* w = m_room.physicsWorld;
  const struct {
    CInstance *first, *second;
    float x, angle;
    bool overlap;
  } cases[] = {
      {a, b, 5, 0, false},          // where a is: apart
      {a, b, 19.5f, 0, true},       // on b's left half
      {a, b, 21.2f, 0, false},      // 1.2 m off, edge to edge 1 m
      {a, b, 21.2f, 0.7853982f, true},  // turned a quarter: its corner reaches b
      {a, bare, 20, 0, false},
      {bare, b, 20, 0, false},
      {nullptr, b, 20, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CPhysicsObject::TestOverlap(w, c.first, c.second, c.x, 5, c.angle), c.overlap) << c.x << " " << c.angle;
  }
  ASSERT_TRUE(a->i_physicsobject->RemoveFixture(0));
  EXPECT_FALSE(CPhysicsObject::TestOverlap(w, a, b, 20, 5, 0));
}

TEST_F(PhysicsBuiltins, FixtureDefinitionsAndBinding) {
  // Shapes with lengths need the world's scale.
  const double f = Num(nullptr, "physics_fixture_create", {});
  EXPECT_EQ(Err(nullptr, "physics_fixture_set_circle_shape", {Real(f), Real(4)}), kNoWorld);
  EXPECT_EQ(CPhysicsFixture::Find(int32_t(f))->Shape(), nullptr);
  World(0.1);
  EXPECT_EQ(Err(nullptr, "physics_fixture_add_point", {Real(f), Real(0), Real(0)}),
            "physics_fixture_add_point called without shape having been set");
  Call("physics_fixture_set_circle_shape", {Real(f), Real(4)});
  EXPECT_EQ(Err(nullptr, "physics_fixture_add_point", {Real(f), Real(0), Real(0)}),
            "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points");
  EXPECT_EQ(Err(nullptr, "physics_fixture_set_density", {Real(9999), Real(1)}), "The physics fixture does not exist");
  EXPECT_EQ(Err(nullptr, "physics_fixture_delete", {Real(9999)}), "");
  Call("physics_fixture_set_friction", {Real(f), Real(-0.5)});

  // Three instances of object 1: three bodies, the result is the last binding's id.
  CInstance* a = Make(1, 10, 10);
  CInstance* b = Make(1, 20, 10);
  CInstance* c = Make(1, 30, 10);
  EXPECT_EQ(Num(a, "physics_fixture_bind", {Real(f), Real(1)}), 0);
  for (CInstance* in : {a, b, c}) ASSERT_NE(in->i_physicsobject, nullptr);
  EXPECT_EQ(Num(a, "physics_get_friction", {Real(0)}), 0);
  // A second binding adds fixture 1 to a's body.
  EXPECT_EQ(Num(a, "physics_fixture_bind_ext", {Real(f), Real(-1), Real(5), Real(0)}), 1);
  EXPECT_EQ(Num(a, "physics_fixture_bind", {Real(f), Real(2)}), -1);  // no instances of object 2
  // Removing: 1 then 0 for the same id; an object without bodies gives -1.
  EXPECT_EQ(Num(a, "physics_remove_fixture", {Real(-1), Real(1)}), 1);
  EXPECT_EQ(Num(a, "physics_remove_fixture", {Real(-1), Real(1)}), 0);
  EXPECT_EQ(Num(a, "physics_remove_fixture", {Real(2), Real(0)}), -1);
}

TEST_F(PhysicsBuiltins, BodyBuiltinsCheckTheBodyThenTheWorld) {
  CInstance* plain = Make(0);
  EXPECT_EQ(Err(plain, "physics_apply_force", {Real(0), Real(0), Real(1), Real(0)}), kNoBody);
  EXPECT_EQ(Err(plain, "physics_get_density", {Real(0)}), kNoBody);
  EXPECT_EQ(Err(plain, "physics_draw_debug", {}), kNoWorld);
  World(0.1);
  EXPECT_EQ(Err(plain, "physics_draw_debug", {}), "");  // no body: silently nothing
  CInstance* box = BoxAt(0, 0, 0, BoxFixture(5, 1));
  m_room.physicsWorld->SetGravity(0, 0);
  // Torque needs no world: it works with the world taken away for the call.
  CPhysicsWorld* w = m_room.physicsWorld;
  m_room.physicsWorld = nullptr;
  EXPECT_EQ(Err(box, "physics_apply_torque", {Real(3)}), "");
  EXPECT_EQ(Err(box, "physics_apply_angular_impulse", {Real(1)}), kNoWorld);
  m_room.physicsWorld = w;
  // 1 kg box: an impulse of 2 at its centre gives 2 m/s, read back in pixels per second.
  CallWith(box, box, "physics_apply_impulse", {Real(0), Real(0), Real(2), Real(0)});
  EXPECT_NEAR(box->i_physicsobject->Body()->GetLinearVelocity().x, 2, 1e-5);
  CallWith(box, box, "physics_set_density", {Real(0), Real(4)});
  EXPECT_NEAR(box->i_physicsobject->Body()->GetMass(), 4, 1e-4);
}

TEST_F(PhysicsBuiltins, JointsBetweenInstances) {
  World(0.1);
  const double f = BoxFixture(2, 1);
  CInstance* a = BoxAt(0, 100, 100, f);
  CInstance* b = BoxAt(1, 200, 100, f);
  Make(2);  // object 2 without a body
  const std::string lacks = Err(a, "physics_joint_distance_create",
                                {Real(-1), Real(2), Real(0), Real(0), Real(0), Real(0), Bool(false)});
  EXPECT_EQ(lacks, "physics_joint_distance_create: An instance does not have an associated physics representation");
  EXPECT_EQ(Err(a, "physics_joint_distance_create",
                {Real(-1), Real(7), Real(0), Real(0), Real(0), Real(0), Bool(false)}),
            "Unable to find instance: 7");

  const double d = Num(a, "physics_joint_distance_create",
                       {Real(-1), Real(b->i_id), Real(100), Real(100), Real(200), Real(100), Bool(false)});
  ASSERT_GT(d, 0);
  EXPECT_NEAR(Num(a, "physics_joint_get_value", {Real(d), Real(15)}), 100, 1e-3);
  CallWith(a, a, "physics_joint_set_value", {Real(d), Real(15), Real(50)});
  EXPECT_NEAR(Num(a, "physics_joint_get_value", {Real(d), Real(15)}), 50, 1e-3);
  EXPECT_EQ(Num(a, "physics_joint_get_value", {Real(d), Real(7)}), 0);  // no motor on a distance joint

  const double r = Num(a, "physics_joint_revolute_create",
                       {Real(-1), Real(b->i_id), Real(150), Real(100), Real(-45), Real(45), Bool(true), Real(0),
                        Real(0), Bool(false), Bool(false)});
  const PhysicsJoint* joint = PhysicsJoint_Find(int32_t(r));
  ASSERT_NE(joint, nullptr);
  EXPECT_FLOAT_EQ(static_cast<b2RevoluteJoint*>(joint->joint)->GetLowerLimit(), -0.7853982f);
  EXPECT_NEAR(Num(a, "physics_joint_get_value", {Real(r), Real(19)}), -45, 1e-4);
  CallWith(a, a, "physics_joint_set_value", {Real(r), Real(21), Real(0.5)});
  EXPECT_EQ(Num(a, "physics_joint_get_value", {Real(r), Real(21)}), 0);
  CallWith(a, a, "physics_joint_set_value", {Real(r), Real(21), Real(0.51)});
  EXPECT_EQ(Num(a, "physics_joint_get_value", {Real(r), Real(21)}), 1);

  // Gear over a distance joint: refused; a deleted joint: no longer exists.
  EXPECT_EQ(Num(a, "physics_joint_gear_create", {Real(-1), Real(b->i_id), Real(d), Real(r), Real(1)}), -1);
  CallWith(a, a, "physics_joint_delete", {Real(d)});
  EXPECT_EQ(Err(a, "physics_joint_get_value", {Real(d), Real(0)}), "A joint does not exist");
  EXPECT_EQ(Err(a, "physics_joint_gear_create", {Real(-1), Real(b->i_id), Real(d), Real(r), Real(1)}),
            "A joint does not exist");
  EXPECT_EQ(Err(a, "physics_joint_delete", {Real(d)}), "");
  const double next = Num(a, "physics_joint_weld_create",
                          {Real(-1), Real(b->i_id), Real(150), Real(100), Real(0), Real(0), Real(0), Bool(false)});
  EXPECT_GT(next, r);
}

TEST_F(PhysicsBuiltins, RevoluteLimitsAndArgumentsInTheirOrder) {
  World(0.1);
  const double f = BoxFixture(2, 1);
  CInstance* a = BoxAt(0, 100, 100, f);
  CInstance* b = BoxAt(1, 200, 100, f);
  auto revolute = [&](RValue lower, RValue upper, RValue limitFlag) {
    return std::vector<RValue>{Real(-1), Real(b->i_id), Real(150), Real(100), lower, upper, limitFlag,
                               Real(0),  Real(0),       Bool(false), Bool(false)};
  };
  // Each limit is limit x 3.1415927 / 180 in single precision, multiplied
  // first: for these two, one ulp off a folded factor.
  const double r = Num(a, "physics_joint_revolute_create", revolute(Real(-89.9), Real(89.8), Bool(true)));
  const PhysicsJoint* joint = PhysicsJoint_Find(int32_t(r));
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(static_cast<b2RevoluteJoint*>(joint->joint)->GetLowerLimit(), -0x1.91ad56p+0f);
  EXPECT_EQ(static_cast<b2RevoluteJoint*>(joint->joint)->GetUpperLimit(), 0x1.913af4p+0f);
  // Two bad arguments: the first in the call is the one reported.
  EXPECT_EQ(Err(a, "physics_joint_revolute_create", revolute(Arr({}), Real(45), Arr({}))),
            "physics_joint_revolute_create argument 5 incorrect type (array) expecting a Number (QkGF)");
}

TEST_F(PhysicsBuiltins, RaycastKeepsTheNearestOrEveryHit) {
  World(0.1);
  const double f = BoxFixture(10, 0);
  CInstance* near = BoxAt(0, 100, 0, f);
  CInstance* far = BoxAt(0, 200, 0, f);
  {
    Held one = Call("physics_raycast", {Real(0), Real(0), Real(300), Real(0), Real(0)});
    ASSERT_EQ(RValue_Kind(&one.v), VALUE_ARRAY);
    ASSERT_EQ(one.v.arr->length, 1);
    Held id = GetMember(one.v.arr->items[0], "instance");
    EXPECT_EQ(id.v.real, near->i_id);
    Held hx = GetMember(one.v.arr->items[0], "hitpointX");
    EXPECT_NEAR(hx.v.real, 90, 1e-3);
  }
  {
    Held all = Call("physics_raycast", {Real(0), Real(0), Real(300), Real(0), Arr({Real(0)}), Bool(true)});
    ASSERT_EQ(RValue_Kind(&all.v), VALUE_ARRAY);
    EXPECT_EQ(all.v.arr->length, 2);
  }
  Held none = Call("physics_raycast", {Real(0), Real(0), Real(300), Real(0), Arr({})});
  EXPECT_EQ(RValue_Kind(&none.v), VALUE_UNDEFINED);
  Held miss = Call("physics_raycast", {Real(0), Real(50), Real(300), Real(50), Real(0)});
  EXPECT_EQ(RValue_Kind(&miss.v), VALUE_UNDEFINED);
  EXPECT_EQ(Err(nullptr, "physics_raycast", {Real(0), Real(0), Real(1), Real(1)}),
            "physics_raycast() :: must have at least 5 parameters");
  (void)far;
}

TEST_F(PhysicsBuiltins, SteppingMovesTheInstancesAndDropsDestroyedOnes) {
  World(0.1);
  const double f = BoxFixture(5, 1);
  CInstance* box = BoxAt(0, 100, 0, f);
  CInstance* gone = BoxAt(0, 200, 0, f);
  gone->i_flags |= INSTANCE_FLAG_MARKED;
  m_room.physicsWorld->Step(60);
  // One step of 1/60 s from rest: 10 / 3600 m, a thirty-sixth of a pixel.
  EXPECT_NEAR(box->i_y, 10.0f / 3600 / 0.1f, 1e-5);
  EXPECT_EQ(box->i_x, 100);
  EXPECT_EQ(gone->i_physicsobject, nullptr);
  EXPECT_EQ(m_room.physicsWorld->Engine()->GetBodyCount(), 1);
  // A world going away leaves no dangling body behind in its instances.
  delete m_room.physicsWorld;
  m_room.physicsWorld = nullptr;
  m_room.hasPhysicsWorld = false;
  EXPECT_EQ(box->i_physicsobject, nullptr);
}

// Only an instance marked destroyed loses its body before a step; one that a
// rollback game keeps destroyed (it may come back) keeps its body and goes on
// being moved by it.
TEST_F(PhysicsBuiltins, OnlyDestroyedInstancesLoseTheirBodiesBeforeAStep) {
  const struct {
    uint32_t flags;
    bool keepsBody;
  } rows[] = {{0, true}, {INSTANCE_FLAG_MARKED, false}, {INSTANCE_FLAG_DESTROYED_KEPT, true}};
  World(0.1);
  const double f = BoxFixture(5, 1);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.flags);
    CInstance* box = BoxAt(0, 100, 0, f);
    box->i_flags |= r.flags;
    m_room.physicsWorld->Step(60);
    EXPECT_EQ(box->i_physicsobject != nullptr, r.keepsBody);
    if (r.keepsBody) EXPECT_GT(box->i_y, 0);  // moved by its body
  }
}

// The profiler's physics section is the whole motion pass of a physics room:
// opened before the pass looks at the frame rate or the pause, so a pass that
// steps nothing is a section too.
std::vector<std::pair<int32_t, int32_t>> g_physicsSections;
void RecordPhysicsSection(int32_t kind, int32_t index) { g_physicsSections.emplace_back(kind, index); }
void ClosePhysicsSection() {}

TEST_F(PhysicsBuiltins, TheMotionPassIsOneProfilerSectionWhetherItStepsOrNot) {
  const double fpsWas = g_GameTimer.GetFPS();
  const bool wasActive = g_ProfilerActive;
  auto* const push = g_ProfilerPushHook;
  auto* const pop = g_ProfilerPopHook;
  g_ProfilerActive = true;
  g_ProfilerPushHook = RecordPhysicsSection;
  g_ProfilerPopHook = ClosePhysicsSection;
  World(0.1);
  CInstance* box = BoxAt(0, 100, 0, BoxFixture(5, 1));
  const struct {
    const char* what;
    double fps;
    bool paused;
    bool moves;
  } rows[] = {{"a step", 60, false, true}, {"below one frame a second", 0.5, false, false}, {"paused", 60, true, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    g_GameTimer.SetFPS(r.fps);
    m_room.physicsWorld->paused = r.paused;
    const float before = box->i_y;
    g_physicsSections.clear();
    EXPECT_TRUE(Run_Motion(false));
    EXPECT_EQ(g_physicsSections, (std::vector<std::pair<int32_t, int32_t>>{{kProfileEngine, kProfPhysicsWorldUpdate}}));
    EXPECT_EQ(box->i_y != before, r.moves);
  }
  g_GameTimer.SetFPS(fpsWas);
  g_ProfilerActive = wasActive;
  g_ProfilerPushHook = push;
  g_ProfilerPopHook = pop;
}

}  // namespace
