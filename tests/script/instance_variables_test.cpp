// The per-instance builtin variables: values read and written through the
// variable access, read-only refusals, type errors and the physics guards.
#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "runtime/physics/physics_instance.h"
#include "runtime/script/arguments.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/instance_variables.h"
#include "runtime/script/variable_access.h"
#include "script_test_support.h"
#include "value/instance_fixture.h"

using namespace script_test;

namespace {

// Per-instance builtins are exercised by name through the same variable access for reading and
// writing, with the instance's own fields checked where the stored form matters. SetUp builds one
// object, two sprites and one instance; Id, Get, Set and Number then all work on that instance
// through m_i. Steps inside a test run on shared state: a row or write often depends on what the
// one before it left, so their order counts. Refusals are checked by running the access inside
// ErrorOf and comparing the text it returns.
class InstanceVariables : public InstanceFixture {
 protected:
  // The base fixture goes first, because the object, sprites and instance are added to what it
  // sets up. Resolve follows the object's name and sprite index, and the instance is made last, at
  // (10, 20), from object 0.
  void SetUp() override {
    InstanceFixture::SetUp();
    EnableRaising();
    // The builtin table is global and outlives a single test, so it is filled only while it is
    // still empty.
    if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
    CObjectDef* object = AddObject(0);
    object->SetName("obj_thing");
    object->m_spriteIndex = 0;
    Resolve();
    AddSprite(0, 16, 16, 0, 0);
    // The uneven size and origin make each derived value distinct: at (10, 20) the left edge is 10
    // - 4 = 6 and the bottom is 20 - 2 + 8 = 26.
    AddSprite(3, 32, 8, 4, 2);
    m_i = Make(0, 10, 20);
  }

  // The upper bound confirms that the name belongs to the per-instance entries at the start of the
  // table. Both checks are non-fatal, so an unknown name is reported but its negative id is still
  // returned.
  static int32_t Id(const char* name) {
    int32_t id = BuiltinVariable_Find(name);
    EXPECT_GE(id, 0) << name;
    EXPECT_LT(id, kInstanceVariableCount) << name;
    return id;
  }
  // INT32_MIN stands for "no index given". The result starts as unset, so a read that writes
  // nothing cannot pass for a real value.
  RValue Get(const char* name, int32_t index = INT32_MIN) {
    RValue out;
    RValue_SetUnset(&out);
    Variable_GetFromObject(m_i, Id(name), index, &out, false, false);
    return out;
  }
  // The value is a by-value parameter, so the setter receives the address of a local copy and the
  // caller keeps its own; a caller that made a string still has to free it.
  bool Set(const char* name, RValue value, int32_t index = INT32_MIN) {
    return Variable_SetOnObject(m_i, Id(name), index, &value);
  }
  // Any kind other than real comes back as NaN, which fails both EXPECT_EQ and EXPECT_NEAR, so a
  // wrong kind shows up as a failed comparison.
  double Number(const char* name, int32_t index = INT32_MIN) {
    RValue v = Get(name, index);
    return RValue_Kind(&v) == VALUE_REAL ? v.real : NAN;
  }

  CInstance* m_i = nullptr;
};

// Checks the first, one middle and the last index. With 93 entries the last is 92, so an entry
// added or dropped ahead of any of these shifts it and fails here.
TEST_F(InstanceVariables, TheTableHasNinetyThreeInOrder) {
  EXPECT_EQ(g_InstanceVariableCount, kInstanceVariableCount);
  EXPECT_EQ(BuiltinVariable_Find("x"), 0);
  EXPECT_EQ(BuiltinVariable_Find("alarm"), 16);
  EXPECT_EQ(BuiltinVariable_Find("drawn_by_sequence"), 92);
}

// The rows share one instance and must keep their order. Direction 270 with speed 5 gives a vspeed
// of 5; hspeed 3 then makes the vector (3, 5), whose angle is 360 - 59.0363 = 300.9637 because y
// grows downwards. Likewise xscale 2 doubles the 16 wide sprite to 32. Flags read back as 0 or 1
// whatever number was written.
TEST_F(InstanceVariables, WrittenValuesReadBack) {
  struct Case {
    const char* name;
    int32_t index;
    double written;
    const char* readName;  // what to read afterwards (null: the same)
    double expected;
  } cases[] = {
      {"x", INT32_MIN, 5.5, nullptr, 5.5},
      {"y", INT32_MIN, -3, nullptr, -3},
      {"direction", INT32_MIN, -90, nullptr, 270},
      {"speed", INT32_MIN, 5, "vspeed", 5},  // direction 270 from the row above: straight down
      {"hspeed", INT32_MIN, 3, "direction", 300.9637},  // (3, 5) points down and right
      {"friction", INT32_MIN, 0.25, nullptr, 0.25},
      {"gravity_direction", INT32_MIN, 180, nullptr, 180},
      {"alarm", 3, 7, nullptr, 7},
      {"alarm", 12, 9, "alarm", 9},  // index 12 selects alarm 0
      {"solid", INT32_MIN, 1, nullptr, 1},
      {"solid", INT32_MIN, 0.4, nullptr, 0},
      {"visible", INT32_MIN, 0, nullptr, 0},
      {"persistent", INT32_MIN, 2, nullptr, 1},
      {"depth", INT32_MIN, -50, nullptr, -50},
      {"image_index", INT32_MIN, 1.5, nullptr, 1.5},
      {"image_speed", INT32_MIN, 0.5, nullptr, 0.5},
      {"image_xscale", INT32_MIN, 2, "sprite_width", 32},
      {"image_angle", INT32_MIN, 30, nullptr, 30},
      {"image_blend", INT32_MIN, 255, nullptr, 255},
      {"path_position", INT32_MIN, 1.5, nullptr, 1},  // clamped
      {"path_endaction", INT32_MIN, 2.6, nullptr, 3},
      {"timeline_position", INT32_MIN, 4, nullptr, 4},
      {"timeline_running", INT32_MIN, 0.4, nullptr, 0},
      {"timeline_loop", INT32_MIN, 1, nullptr, 1},
      {"drawn_by_sequence", INT32_MIN, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Set(c.name, Real(c.written), c.index)) << c.name;
    const char* read = c.readName != nullptr ? c.readName : c.name;
    // The write goes to index 12 but the read goes to slot 0 itself; reading 12 again would not
    // show which slot was reached.
    int32_t index = c.index == 12 ? 0 : c.index;
    // The tolerance allows for the expected direction being rounded to four decimals.
    EXPECT_NEAR(Number(read, index), c.expected, 1e-3) << c.name << " -> " << read;
  }
  EXPECT_EQ(m_i->i_x, 5.5f);
  EXPECT_EQ(m_i->GetAlarm(0), 9);
  // One row alone writes depth, so the whole table must leave a count of exactly one.
  EXPECT_EQ(Run_DepthChangedCount(), 1);
}

// Scripts give any real: NaN and the infinities become whole numbers by the
// saturating conversion, with no undefined behaviour on the way.
TEST_F(InstanceVariables, NonFiniteNumbersBecomeWholeOnes) {
  // Values past either end stop at that end, NaN becomes 0, and fractions are cut towards zero, so
  // -2.7 gives -2 and not -3.
  const struct {
    double written;
    int32_t alarm;
  } alarms[] = {{INFINITY, INT32_MAX}, {-INFINITY, INT32_MIN}, {NAN, 0}, {1e300, INT32_MAX}, {-2.7, -2}};
  for (const auto& c : alarms) {
    EXPECT_TRUE(Set("alarm", Real(c.written), 0)) << c.written;
    EXPECT_EQ(m_i->GetAlarm(0), c.alarm) << c.written;
  }
  // Another sprite measures the image index against its frames: a NaN one is
  // taken as frame 0, an infinite one is past the last frame and starts over.
  EXPECT_TRUE(Set("image_index", Real(NAN)));
  // Each sprite change measures the index held at that moment, so the NaN and the infinity each
  // need a change of their own, and the second change has to go to a different sprite again.
  EXPECT_TRUE(Set("sprite_index", Real(3)));
  EXPECT_TRUE(Set("image_index", Real(INFINITY)));
  EXPECT_TRUE(Set("sprite_index", Real(0)));
  EXPECT_EQ(Number("image_index"), 0);
}

// A ref packs its type tag in the upper 32 bits and the index or id in the lower 32.
TEST_F(InstanceVariables, RefsAndDerivedValues) {
  RValue id = Get("id");
  EXPECT_EQ(id.kind, VALUE_REF);
  EXPECT_EQ(id.i64, (int64_t(kRefTagInstance) << 32) | 100001);
  RValue object = Get("object_index");
  EXPECT_EQ(object.kind, VALUE_REF);
  EXPECT_EQ(object.i64, int64_t(0x01000000) << 32);
  RValue path = Get("path_index");
  // No path is stored as -1 in the low half. Narrowing to 32 bits before reading the sign keeps
  // the tag out of the number, and the tag is still present when the index is -1.
  EXPECT_EQ(int32_t(uint32_t(path.bits)), -1);
  EXPECT_EQ(uint32_t(path.bits >> 32), 0x01000004u);

  EXPECT_TRUE(Set("sprite_index", Real(3)));
  RValue sprite = Get("sprite_index");
  EXPECT_EQ(sprite.i64, (int64_t(kRefTagSprite) << 32) | 3);
  EXPECT_EQ(Number("sprite_xoffset"), 4.0);
  EXPECT_EQ(Number("image_number"), 2.0);
  EXPECT_EQ(Number("bbox_left"), 6.0);  // x 10 - origin 4
  EXPECT_EQ(Number("bbox_bottom"), 26.0);  // y 20 - 2 + 8
  EXPECT_EQ(Number("collision_space"), 0.0);
  EXPECT_EQ(Number("webgl_enabled"), 1.0);
  EXPECT_EQ(Get("sequence_instance").kind, VALUE_UNDEFINED);
}

TEST_F(InstanceVariables, ImageSingleAndSimpleDraw) {
  // Choosing a fixed frame also stops the animation by setting the speed to 0; writing -1 sets the
  // speed back to 1 and the variable then reads -1.
  EXPECT_TRUE(Set("image_single", Real(3)));
  EXPECT_EQ(m_i->i_imagespeed, 0.0f);
  EXPECT_EQ(Number("image_single"), 3.0);
  EXPECT_TRUE(Set("image_single", Real(-1)));
  EXPECT_EQ(m_i->i_imagespeed, 1.0f);
  EXPECT_EQ(Number("image_single"), -1.0);

  EXPECT_TRUE(Set("image_alpha", Real(0.5)));
  // The flag must follow alpha both ways: it is cleared at 0.5 and set again once alpha returns to
  // 1.
  EXPECT_EQ(m_i->i_flags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
  EXPECT_TRUE(Set("image_alpha", Real(1)));
  EXPECT_NE(m_i->i_flags & INSTANCE_FLAG_SIMPLE_DRAW, 0u);
}

TEST_F(InstanceVariables, PathScaleWithoutAndWithARecord) {
  EXPECT_EQ(Number("path_scale"), 1.0);
  EXPECT_EQ(Number("timeline_speed"), -1.0);
  // The two reads above must come first, since they see the values given while there is no record.
  // This write creates it, which also moves timeline_speed from -1 to 1.
  EXPECT_TRUE(Set("path_speed", Real(4)));
  EXPECT_EQ(Number("path_scale"), 0.0);  // the record is made with scale 0
  EXPECT_EQ(Number("timeline_speed"), 1.0);
}

TEST_F(InstanceVariables, LayerRefs) {
  struct Made {
    int32_t id;
    bool dynamic;
    int32_t type;
  } made[] = {{5, false, 1}, {6, true, 1}, {7, false, 2}};
  for (const Made& m : made) {
    CLayer* layer = g_LayerPool.Alloc();
    layer->id = m.id;
    layer->dynamic = m.dynamic;
    layer->type = m.type;
    m_room.InsertLayer(layer);
  }
  struct Case {
    int32_t layer;
    int32_t reads;
    double onUi;
  } cases[] = {{5, 5, 0}, {6, -1, 0}, {7, 7, 1}, {9, -1, 0}};
  // The written id is kept in i_layerid in each case, but the variable gives it back only for a
  // layer that exists and is not dynamic: 6 is dynamic and 9 was never inserted, so both read -1.
  // Layer 7, of type 2, is the one that counts as a UI layer.
  for (const Case& c : cases) {
    RValue ref;
    RValue_SetRef(&ref, 0x08000006, c.layer);
    EXPECT_TRUE(Set("layer", ref));
    RValue got = Get("layer");
    EXPECT_EQ(int32_t(uint32_t(got.bits)), c.reads) << c.layer;
    EXPECT_EQ(Number("on_ui_layer"), c.onUi) << c.layer;
    EXPECT_EQ(m_i->i_layerid, c.layer);
  }
  // The instance leaves its layer before the layers themselves are deleted.
  m_room.RemoveInstanceFromLayer(m_i);
  for (int32_t id : {5, 6, 7}) m_room.DeleteLayer(id);
}

TEST_F(InstanceVariables, ReadOnlyVariablesRefuseWrites) {
  for (const char* name : {"id", "object_index", "in_collision_tree", "managed", "bbox_left", "image_number",
                           "sprite_width", "path_index", "async_load", "phy_mass", "phy_collision_x", "delta_time",
                           "on_ui_layer", "sequence_instance"}) {
    // The text is compared whole, including its closing newline. A write that went through would
    // give an empty text and fail.
    EXPECT_EQ(ErrorOf([&] { Set(name, Real(1)); }), std::string("unable to set built in variable ") + name + "\n");
  }
}

TEST_F(InstanceVariables, TypeErrors) {
  std::string spriteError = ErrorOf([&] {
    RValue layerRef;
    RValue_SetRef(&layerRef, 0x08000006, 1);
    Set("sprite_index", layerRef);
  });
  EXPECT_NE(spriteError.find("incorrect type (layer) expecting a sprite"), std::string::npos) << spriteError;
  RValue undefined;
  RValue_SetUndefined(&undefined);
  EXPECT_NE(ErrorOf([&] { Set("mask_index", undefined); }), "");
  RValue text = Str("not a number");
  EXPECT_NE(ErrorOf([&] { Set("x", text); }), "");
  RValue_Free(&text);
  EXPECT_EQ(ErrorOf([&] { Set("image_angle", Real(NAN)); }), "Attempting to set image angle to NaN");
  // Set last, because from here on the instance counts as being on a UI layer and its depth can't
  // be written.
  m_i->i_flags |= INSTANCE_FLAG_UI_SPACE;
  EXPECT_EQ(ErrorOf([&] { Set("depth", Real(3)); }), "Can't set depth on instance on ui layers");
}

TEST_F(InstanceVariables, PhysicsWithoutABodyOrWorld) {
  EXPECT_EQ(Get("phy_position_x").kind, VALUE_UNDEFINED);
  EXPECT_EQ(Get("phy_rotation").kind, VALUE_UNDEFINED);
  EXPECT_EQ(ErrorOf([&] { Set("phy_position_x", Real(1)); }),
            "Can not set the physics property for object \"obj_thing\", as physics have not been enabled for this "
            "object.");

  // A body in a world the room does not hold yet.
  CPhysicsWorld world(60, 0.5f);
  world.SetGravity(0, 0);
  // Pairs this object with index 9999, under which the second box is bound further down.
  world.objects.collisionPairs = {{m_i->i_objindex, 9999}};
  CPhysicsFixture* box = CPhysicsFixture::Create();
  box->SetBoxShape(1, 1);
  box->density = 1;
  // Binding creates the body and stores it through the pointer. The angle of -90 reads back as 90,
  // so phy_rotation has the opposite sign.
  world.BindFixture(*box, &m_i->i_physicsobject, m_i, m_i->i_objindex, 0, 0, -90, false, 0, 0);
  EXPECT_NEAR(Number("phy_rotation"), 90.0, 1e-4);
  EXPECT_EQ(Get("phy_position_x").kind, VALUE_UNDEFINED);  // no world in the room
  EXPECT_EQ(ErrorOf([&] { Set("phy_position_x", Real(1)); }),
            "Can not set any physics properties as physics has not been in this room.");
  // Like the rotation, this needs no world in the room, whereas the position does. 0.7 is stored
  // as true and reads back as 1.
  EXPECT_TRUE(Set("phy_bullet", Real(0.7)));
  EXPECT_EQ(Number("phy_bullet"), 1.0);

  m_room.physicsWorld = &world;
  EXPECT_TRUE(Set("phy_position_x", Real(8)));
  // The world's scale is 0.5, so room position 8 is 4 in the body's own units, and reading turns
  // it back into 8.
  EXPECT_EQ(m_i->i_physicsobject->Body()->GetPosition().x, 4.0f);
  EXPECT_EQ(Number("phy_position_x"), 8.0);
  // Contacts: none outside an event; a negative index is an error.
  EXPECT_EQ(Number("phy_collision_points"), 0.0);
  EXPECT_EQ(ErrorOf([&] { Get("phy_collision_x", -1); }), "Invalid index passed to phy_collision_x -1");
  // A second box overlapping the first from below: during the event the contact is current.
  int other = 0;
  CPhysicsObject* otherBody = nullptr;
  world.BindFixture(*box, &otherBody, &other, 9999, 8, 3, 0, false, 0, 0);
  // Both bodies have been bound by now, so the fixture they were made from can go.
  CPhysicsFixture::Delete(box->id);
  // Starting values that cannot match the expected ones, so a callback that never runs fails the
  // checks.
  double points = -1, normalY = 0;
  world.onCollision = [&](CPhysicsObject& self, CPhysicsObject&) {
    // The normal depends on whose side the contact is seen from, so just the call where this
    // instance is self is recorded.
    if (&self != m_i->i_physicsobject) return;
    points = Number("phy_collision_points");
    normalY = Number("phy_col_normal_y", 0);
  };
  world.Step(60);
  EXPECT_EQ(points, 2.0);
  EXPECT_NEAR(normalY, 1.0, 1e-4);  // towards the other box, down the room
  // The world is a local of this test, so the room must let go of it before the test returns.
  m_room.physicsWorld = nullptr;
  // No room: the scaled setters do nothing.
  g_RunRoom = nullptr;
  EXPECT_TRUE(Set("phy_position_y", Real(1)));
  // The body is destroyed while its world still exists, and the pointer is cleared so that nothing
  // later finds the dead body.
  CPhysicsObject::Destroy(m_i->i_physicsobject);
  m_i->i_physicsobject = nullptr;
}

TEST_F(InstanceVariables, StandInsAndStructs) {
  // Objects that are not real instances read undefined and accept writes.
  QkObjectBase* s = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(s);
  RValue out;
  // Get and Set are tied to m_i, so the getter is taken from the table and called on the struct
  // directly.
  BuiltinGetter idGetter = g_BuiltinVariables[Id("id")].getter;
  // The struct is merely cast to an instance, so the getter has to recognise the kind before it
  // touches instance fields. For id it answers with the real -1 and not with undefined, as x does
  // below.
  ASSERT_TRUE(idGetter(reinterpret_cast<CInstance*>(s), INT32_MIN, &out));
  EXPECT_EQ(out.kind, VALUE_REAL);
  EXPECT_EQ(out.real, -1.0);
  BuiltinGetter xGetter = g_BuiltinVariables[Id("x")].getter;
  ASSERT_TRUE(xGetter(reinterpret_cast<CInstance*>(s), INT32_MIN, &out));
  EXPECT_EQ(out.kind, VALUE_UNDEFINED);
}

}  // namespace
