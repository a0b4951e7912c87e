// The physics particle builtins in a room with a world: the no-world messages,
// particles and groups made in room pixels, regions from lists, group ids
// reused after a join, buffer exports and their layout, the world settings,
// and the edge cases of the refused calls.
#include <cstring>
#include <string>

#include "builtins/builtin_test_support.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/physics/physics_world.h"
#include "runtime/run/room.h"
#include "value/instance_fixture.h"

using namespace builtin_test;

namespace {

// Calls the particle builtins by script name through CallWith and checks what they return or
// raise. World has to run before a call that is meant to get past the world check, because the
// fixture starts without a world. Results are read through Num or Err, or from the world's
// particle arrays, where positions are metres rather than room pixels. Groups and buffers are
// known to the tests only by the ids the calls return, and the buffer ids are kept for TearDown.
class ParticleBuiltins : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    SetUpBuiltins();
  }
  // The world made by World is deleted by hand, after the base teardown, so it is still there
  // while that runs. Clearing the pointer and the flag keeps the room from naming a deleted world.
  void TearDown() override {
    for (int32_t b : m_buffers) Buffer_Delete(b);
    InstanceFixture::TearDown();
    if (m_room.hasPhysicsWorld) delete m_room.physicsWorld;
    m_room.physicsWorld = nullptr;
    m_room.hasPhysicsWorld = false;
  }
  // A result that is not a real comes back as -12345, a number no test expects, so the comparison
  // fails instead of reading the wrong member of the value.
  double Num(const char* name, std::vector<RValue> args = {}) {
    Held h = CallWith(nullptr, nullptr, name, std::move(args));
    return RValue_Kind(&h.v) == VALUE_REAL ? h.v.real : -12345;
  }
  // Gives the text of the raised error, or an empty string when the call raises nothing, which is
  // how the drawing test checks for silence.
  std::string Err(const char* name, std::vector<RValue> args = {}) {
    return script_test::ErrorOf([&] { CallWith(nullptr, nullptr, name, std::move(args)); });
  }
  // A world of 0.1 m a pixel.
  CPhysicsWorld& World() {
    CallWith(nullptr, nullptr, "physics_world_create", {Real(0.1)});
    return *m_room.physicsWorld;
  }
  // A box group: flags, group flags, x, y, half width, half height.
  double Box(double flags, double groupFlags, double x, double y, double hw, double hh) {
    // The three calls depend on their order: begin opens the definition, box gives it a shape, and
    // end makes the group and returns its id.
    CallWith(nullptr, nullptr, "physics_particle_group_begin",
             {Real(flags), Real(groupFlags), Real(x), Real(y), Real(0), Real(0), Real(0), Real(0), Real(0x0000FF),
              Real(1), Real(1), Real(0)});
    CallWith(nullptr, nullptr, "physics_particle_group_box", {Real(hw), Real(hh), Real(0)});
    return Num("physics_particle_group_end");
  }
  // Starts at 16 bytes and grows, so an export may be longer than the buffer. The id is remembered
  // for TearDown to delete.
  int32_t Buffer() {
    m_buffers.push_back(Buffer_Create(16, BUFFER_GROW, 1));
    return m_buffers.back();
  }
  std::vector<int32_t> m_buffers;
};

TEST_F(ParticleBuiltins, EveryBuiltinNeedsAWorld) {
  const char* kTail = " The current room does not have a physics world representation";
  const struct {
    const char* name;
    int argc;
    const char* label;
  } cases[] = {
      {"physics_particle_count", 0, "physics_particle_count()"},
      {"physics_particle_create", 8, "physics_particle_create()"},
      {"physics_particle_draw", 4, "physics_particles_draw()"},
      {"physics_particle_get_data", 2, "physics_particle_data()"},
      {"physics_particle_group_end", 0, "physics_particle_group_end()"},
      {"physics_particle_get_radius", 0, "physics_particle_radius()"},
      {"physics_particle_delete_region_poly", 1, "physics_particle_delete_region_poly()"},
  };
  for (const auto& c : cases) {
    // Passing argc arguments keeps the argument count from being what is refused. The zeros name
    // no list or buffer made here, so the world check has to come before the arguments are looked
    // up.
    std::vector<RValue> args(size_t(c.argc), Real(0));
    EXPECT_EQ(Err(c.name, std::move(args)), std::string(c.label) + kTail) << c.name;
  }
}

TEST_F(ParticleBuiltins, ParticlesAndGroupsAreMadeInRoomPixels) {
  CPhysicsWorld& w = World();
  // The default radius of 1 m is 10 px; the lattice spacing 15 px.
  EXPECT_NEAR(Num("physics_particle_get_radius"), 10, 1e-4);
  // Returns the index of the new particle, 0 for the first.
  EXPECT_EQ(Num("physics_particle_create", {Real(0), Real(50), Real(60), Real(10), Real(0), Real(0xFF), Real(0.5),
                                           Real(3)}),
            0);
  // Room pixels are scaled by 0.1: x 50 is stored as 5 m, and the speed of 10 as 1 m/s.
  EXPECT_FLOAT_EQ(w.Particles().Positions()[0].x, 5.0f);
  EXPECT_FLOAT_EQ(w.Particles().Velocities()[0].x, 1.0f);
  // Script colours hold red in the low byte, so 0xFF is full red.
  EXPECT_EQ(w.Particles().Colours()[0].r, 255);
  // Alpha 0.5 gives 127.5 of 255, and the fraction is dropped.
  EXPECT_EQ(w.Particles().Colours()[0].a, 127);
  // A box of half sizes 0 and 30: the 0 counts as 1 px, so one column of 5.
  const double g = Box(0, 0, 200, 200, 0, 30);
  // Group ids count apart from particle indices: the first group is 0 although particle 0 already
  // exists.
  EXPECT_EQ(g, 0);
  EXPECT_EQ(Num("physics_particle_group_count", {Real(g)}), 5);
  // The five of the group and the single particle made before it.
  EXPECT_EQ(Num("physics_particle_count"), 6);
  EXPECT_NEAR(Num("physics_particle_group_get_x", {Real(g)}), 200, 1e-3);
  EXPECT_NEAR(Num("physics_particle_group_get_centre_y", {Real(g)}), 200, 1e-3);
  // Mass is in kilograms from metres: five particles, each with a lattice cell of 1.5 m by 1.5 m
  // at density 1, make 11.25.
  EXPECT_NEAR(Num("physics_particle_group_get_mass", {Real(g)}), 5 * 1.5 * 1.5, 1e-4);
  // Ids that name no group read as 0.
  EXPECT_EQ(Num("physics_particle_group_count", {Real(7)}), 0);
  EXPECT_EQ(Num("physics_particle_group_get_mass", {Real(-1)}), 0);
}

TEST_F(ParticleBuiltins, AJoinFreesTheSecondIdForTheNextGroup) {
  World();
  // Half sizes of 15 px at a spacing of 15 px give three columns and three rows, so nine particles
  // a group.
  EXPECT_EQ(Box(0, 0, 0, 0, 15, 15), 0);
  EXPECT_EQ(Box(0, 0, 100, 0, 15, 15), 1);
  EXPECT_EQ(Box(0, 0, 200, 0, 15, 15), 2);
  // The first id takes over the particles of the second: 9 + 9 = 18 under id 0, and id 1 then
  // names no group and reads as 0.
  CallWith(nullptr, nullptr, "physics_particle_group_join", {Real(0), Real(1)});
  EXPECT_EQ(Num("physics_particle_group_count", {Real(0)}), 18);
  EXPECT_EQ(Num("physics_particle_group_count", {Real(1)}), 0);
  // The freed id 1 is handed out before the unused 3.
  EXPECT_EQ(Box(0, 0, 300, 0, 15, 15), 1);
  CallWith(nullptr, nullptr, "physics_particle_group_delete", {Real(2)});
  // The test takes no step after the delete, so id 2 must be free again as soon as that call
  // returns.
  EXPECT_EQ(Box(0, 0, 400, 0, 15, 15), 2);
}

TEST_F(ParticleBuiltins, CategoryFlagsReachTheirCategoryOrEveryParticle) {
  CPhysicsWorld& w = World();
  for (int category : {1, 2, 2}) {
    Num("physics_particle_create",
        {Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(1), Real(category)});
  }
  // Categories are 1, 2, 2, so this reaches particles 1 and 2 and leaves particle 0 at its flags
  // of 0.
  CallWith(nullptr, nullptr, "physics_particle_set_category_flags", {Real(2), Real(32)});
  EXPECT_EQ(w.Particles().Flags()[0], 0u);
  EXPECT_EQ(w.Particles().Flags()[2], 32u);
  // Category 0 means every particle, although none was made with it. The flags are replaced, not
  // added: particles 1 and 2 go from 32 to 64, not 96.
  CallWith(nullptr, nullptr, "physics_particle_set_category_flags", {Real(0), Real(64)});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.Particles().Flags()[i], 64u);
  // This call takes a particle index, not a category.
  CallWith(nullptr, nullptr, "physics_particle_set_flags", {Real(1), Real(4)});
  CallWith(nullptr, nullptr, "physics_particle_set_flags", {Real(3), Real(4)});  // no particle 3
  EXPECT_EQ(w.Particles().Flags()[1], 4u);
}

TEST_F(ParticleBuiltins, RegionsFromAListUseWholePoints) {
  CPhysicsWorld& w = World();
  for (int x : {10, 50, 90}) {
    Num("physics_particle_create", {Real(0), Real(x), Real(10), Real(0), Real(0), Real(0), Real(1), Real(0)});
  }
  // Seven numbers: three points; the seventh is left out. The triangle holds x 50 only.
  const int32_t list = DsList_Create();
  // Read as x, y pairs: (30, 0), (70, 0), (50, 40). At the particles' y of 10 the triangle runs
  // from x 35 to 65, which leaves out 10 and 90.
  for (double v : {30.0, 0.0, 70.0, 0.0, 50.0, 40.0, 999.0}) {
    RValue item;
    RValue_SetReal(&item, v);
    DsList_AddValue(list, &item);
  }
  CallWith(nullptr, nullptr, "physics_particle_delete_region_poly", {Real(list)});
  // Deleted particles are only marked and still count until the next step, so the step has to come
  // before the count.
  w.Particles().Step(1.0f / 60);
  EXPECT_EQ(Num("physics_particle_count"), 2);
  // An empty list does nothing; a missing one is an error.
  DsList_Clear(list);
  CallWith(nullptr, nullptr, "physics_particle_delete_region_poly", {Real(list)});
  EXPECT_EQ(Err("physics_particle_delete_region_poly", {Real(list + 50)}),
            "Data structure with index does not exist.");
  DestroyDsList(list);
  // Each region holds one of the two particles left, and one step then removes both.
  CallWith(nullptr, nullptr, "physics_particle_delete_region_circle", {Real(90), Real(10), Real(5)});
  CallWith(nullptr, nullptr, "physics_particle_delete_region_box", {Real(10), Real(10), Real(2), Real(2)});
  w.Particles().Step(1.0f / 60);
  EXPECT_EQ(Num("physics_particle_count"), 0);
}

TEST_F(ParticleBuiltins, DataGoesToTheBufferFromItsPosition) {
  World();
  // The two particles differ in place, colour, alpha and category, so swapped records or fields
  // would show.
  Num("physics_particle_create", {Real(1), Real(10), Real(20), Real(0), Real(0), Real(0x0000FF), Real(1), Real(5)});
  Num("physics_particle_create", {Real(0), Real(30), Real(40), Real(0), Real(0), Real(0xFF0000), Real(0), Real(6)});
  const int32_t b = Buffer();
  IBuffer* buffer = Buffer_Get(b);
  buffer->Seek(BUFFER_SEEK_START, 4);
  // Positions and colours: 2 x (4 + 4 + 4) bytes from byte 4; the position stays.
  CallWith(nullptr, nullptr, "physics_particle_get_data", {Real(b), Real(2 | 8)});
  EXPECT_EQ(buffer->position, 4u);
  // The export ends at byte 28, past the first 16 bytes, so the buffer had to grow.
  EXPECT_EQ(buffer->usedSize, 4u + 24u);
  float values[6];
  uint32_t colour[2];
  // Records are interleaved by particle: the first has its position at byte 4 and its colour at
  // 12, the second at 16 and 24. Data() is asked for again after the call, since growing may have
  // moved the storage.
  std::memcpy(&values[0], buffer->Data() + 4, 8);
  std::memcpy(&colour[0], buffer->Data() + 12, 4);
  std::memcpy(&values[2], buffer->Data() + 16, 8);
  std::memcpy(&colour[1], buffer->Data() + 24, 4);
  // Positions come out in room pixels, converted back from the stored metres.
  EXPECT_FLOAT_EQ(values[0], 10);
  EXPECT_FLOAT_EQ(values[1], 20);
  EXPECT_FLOAT_EQ(values[2], 30);
  EXPECT_EQ(colour[0], 0xFFFF0000u);  // 0xAARRGGBB: red, opaque
  EXPECT_EQ(colour[1], 0x000000FFu);  // blue, transparent
  // One particle: flags and category.
  buffer->Seek(BUFFER_SEEK_START, 0);
  // Here the particle index comes before the buffer. With bits 1 and 16 the flags lie at byte 0
  // and the category at byte 4.
  CallWith(nullptr, nullptr, "physics_particle_get_data_particle", {Real(0), Real(b), Real(1 | 16)});
  uint32_t flags = 0;
  int32_t category = 0;
  std::memcpy(&flags, buffer->Data(), 4);
  std::memcpy(&category, buffer->Data() + 4, 4);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(category, 5);
  EXPECT_EQ(Err("physics_particle_get_data", {Real(b + 100), Real(2)}), "Illegal Buffer Index");
  // Registered with two arguments, it reads three: two are refused.
  EXPECT_EQ(Err("physics_particle_get_data_particle", {Real(0), Real(b)}),
            "physics_particle_get_data_particle() - wrong number of arguments");
}

TEST_F(ParticleBuiltins, WorldSettingsReadBackInRoomUnits) {
  World();
  const struct {
    const char* set;
    const char* get;
    double value;
  } cases[] = {
      {"physics_particle_set_radius", "physics_particle_get_radius", 4},
      {"physics_particle_set_density", "physics_particle_get_density", 2.5},
      {"physics_particle_set_damping", "physics_particle_get_damping", 0.5},
      {"physics_particle_set_gravity_scale", "physics_particle_get_gravity_scale", -1},
      {"physics_particle_set_max_count", "physics_particle_get_max_count", 100},
  };
  for (const auto& c : cases) {
    CallWith(nullptr, nullptr, c.set, {Real(c.value)});
    // The tolerance covers the trip through floats and metres: a radius of 4 px is 0.4 m in the
    // world.
    EXPECT_NEAR(Num(c.get), c.value, 1e-5) << c.get;
  }
}

TEST_F(ParticleBuiltins, DrawingWithASpriteThatIsGoneDrawsNothingAndRaisesNothing) {
  World();
  // The world is made first so that the call gets past the world check and reaches the sprite,
  // which does not exist.
  EXPECT_EQ(Err("physics_particle_draw", {Real(0), Real(0), Real(99), Real(0)}), "");
  EXPECT_EQ(Err("physics_particle_draw_ext",
                {Real(0), Real(0), Real(99), Real(0), Real(1), Real(1), Real(0), Real(0xFFFFFF), Real(1)}),
            "");
}

}  // namespace
