// physics_particle_*: liquid and soft-body particles of the current room's
// world. Each builtin needs the world (else "<label> The current room does not
// have a physics world representation"), reads its arguments and calls one
// particle operation of the world; results start as -1.
#include <vector>

#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_tables.h"
#include "runtime/physics/builtins/physics_builtins.h"
#include "runtime/physics/physics_world.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/builtins/sprite_args.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/rvalue.h"

namespace {

// Forwards script calls to the particle operations of the current room's world. World guards each
// builtin and puts its label into the error, and after that the arguments are read and passed on,
// often in another order than the script's. A group is built over several calls: begin, then a
// shape or single points, then end, which hands back the result. Simple readers share the
// templates F_GroupRead and Get, while the world-wide settings are reached through Particles(). Of
// the lengths, only the particle radius setting is scaled here; positions and sizes go to the
// world as the script gave them.
constexpr int32_t kRefTagBuffer = 0x8000001;

// Raises and still returns null, so each caller has to test the pointer before it touches an
// argument or the world.
CPhysicsWorld* World(const char* label) {
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (world == nullptr) Code_Error("%s The current room does not have a physics world representation", label);
  return world;
}

IBuffer* BufferArg(const RValue* args, int n) {
  // The reference check yields only an index; the buffer behind it is looked up separately and may
  // be missing, which raises the error below and returns null.
  const int32_t index = QkGetRefChecked(args, n, kRefTagBuffer, nullptr, true, false);
  IBuffer* buffer = Buffer_Get(index);
  if (buffer == nullptr) Code_ErrorText("Illegal Buffer Index");
  return buffer;
}

// Called before the world check, so that a builtin that stops early still answers -1. Builtins
// that leave their result parameter unnamed do not touch it at all.
void Preset(RValue& result) { RValue_SetReal(&result, -1); }

// ---- Particles and regions ------------------------------------------------------------------

void F_Create(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Preset(result);
  if (CPhysicsWorld* w = World("physics_particle_create()")) {
    // CreateParticle takes the integers first, so script arguments 0, 5 and 7 come before 1 to 4
    // and 6. They are read inside the call, where C++ fixes no order, so with two bad arguments
    // either one may be reported first.
    const int32_t index = w->CreateParticle(QkGetUint32(args, 0), QkGetInt32(args, 5), QkGetInt32(args, 7),
                                            QkGetFloat(args, 1), QkGetFloat(args, 2), QkGetFloat(args, 3),
                                            QkGetFloat(args, 4), QkGetFloat(args, 6));
    RValue_SetReal(&result, index);
  }
}

void F_Delete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_delete()")) w->DeleteParticle(QkGetInt32(args, 0));
}

void F_DeleteCircle(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_delete_region_circle()")) {
    // Passed without applying the world's scale here, as are the box and polygon coordinates
    // below.
    w->DeleteParticlesInCircle(QkGetFloat(args, 0), QkGetFloat(args, 1), QkGetFloat(args, 2));
  }
}

void F_DeleteBox(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_delete_region_box()")) {
    w->DeleteParticlesInBox(QkGetFloat(args, 0), QkGetFloat(args, 1), QkGetFloat(args, 2), QkGetFloat(args, 3));
  }
}

void F_DeletePoly(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsWorld* w = World("physics_particle_delete_region_poly()");
  if (w == nullptr) return;
  // A missing list and an empty one are both ignored without an error. The check also guarantees
  // at least one item before the vector is sized.
  CDS_List* list = DS_GetList(QkGetInt32(args, 0));
  if (list == nullptr || list->Size() <= 0) return;
  // x then y from the list's items; an odd last item is left out.
  std::vector<float> points(size_t(list->Size()));
  // Every item is converted, even an unpaired last one; the point count below is what leaves it
  // out.
  for (int32_t i = 0; i < list->Size(); ++i) points[size_t(i)] = float(RValue_ToReal(list->GetItem(i)));
  // The count is in points, not floats: 7 items give 7 / 2 = 3 points, and a list with a single
  // item gives 0.
  w->DeleteParticlesInPolygon(points.data(), list->Size() / 2);
}

void F_SetFlags(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_set_flags()")) {
    // The flags are handed on as a whole word, with no merging or masking here.
    w->SetParticleFlags(QkGetInt32(args, 0), QkGetUint32(args, 1));
  }
}

void F_SetCategoryFlags(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_set_category_flags()")) {
    w->SetParticleCategoryFlags(QkGetInt32(args, 0), QkGetUint32(args, 1));
  }
}

// The sprite first: a sprite the table no longer holds draws nothing, quietly.
CSprite* DrawSprite(const RValue* args) {
  const int32_t index = SpriteArg(args, 2, true);
  // The existence test comes before the lookup, and null tells both draw builtins to stop.
  return Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
}

void F_Draw(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsWorld* w = World("physics_particles_draw()");
  if (w == nullptr) return;
  // Resolved before the other arguments are read, so when the sprite is gone a wrong type in one
  // of those raises nothing either.
  CSprite* sprite = DrawSprite(args);
  if (sprite == nullptr) return;
  w->DrawParticles(QkGetUint32(args, 0), QkGetInt32(args, 1), sprite, QkGetInt32(args, 3));
}

void F_DrawExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsWorld* w = World("physics_particles_draw()");
  if (w == nullptr) return;
  CSprite* sprite = DrawSprite(args);
  if (sprite == nullptr) return;
  // Argument 6 is turned from degrees to radians, multiplied before dividing: 90 becomes about
  // 1.5708. Argument 7 is read as signed and then reinterpreted, so -1 arrives as 0xFFFFFFFF.
  w->DrawParticlesExt(QkGetUint32(args, 0), QkGetInt32(args, 1), sprite, QkGetInt32(args, 3), QkGetFloat(args, 4),
                      QkGetFloat(args, 5), QkGetFloat(args, 6) * 3.1415927f / 180.0f, uint32_t(QkGetInt32(args, 7)),
                      QkGetFloat(args, 8));
}

void F_Count(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Preset(result);
  if (CPhysicsWorld* w = World("physics_particle_count()")) RValue_SetReal(&result, w->Particles().Count());
}

void F_GetData(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Preset(result);
  CPhysicsWorld* w = World("physics_particle_data()");
  if (w == nullptr) return;
  // The data goes into the buffer and the result stays -1 even on success, so a script cannot tell
  // success from the return value. The same holds for the two other data readers.
  if (IBuffer* buffer = BufferArg(args, 0)) w->GetParticleData(buffer, QkGetUint32(args, 1));
}

void F_GetDataParticle(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Preset(result);
  CPhysicsWorld* w = World("physics_particle_get_data_particle()");
  if (w == nullptr) return;
  // The buffer is argument 1 here, not 0, and it is checked before the particle index is read.
  if (IBuffer* buffer = BufferArg(args, 1)) w->GetParticleDataOne(QkGetInt32(args, 0), buffer, QkGetUint32(args, 2));
}

// ---- Groups ---------------------------------------------------------------------------------

void F_GroupBegin(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_group_begin()")) {
    // Starts a group whose shape is given by the calls that follow; those carry no group id and so
    // act on the state kept in the world. The integers come first again: arguments 0, 1, 8 and 11,
    // then 2 to 7, 9 and 10.
    w->BeginParticleGroup(QkGetUint32(args, 0), QkGetUint32(args, 1), QkGetInt32(args, 8), QkGetInt32(args, 11),
                          QkGetFloat(args, 2), QkGetFloat(args, 3), QkGetFloat(args, 4), QkGetFloat(args, 5),
                          QkGetFloat(args, 6), QkGetFloat(args, 7), QkGetFloat(args, 9), QkGetFloat(args, 10));
  }
}

void F_GroupCircle(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // Belongs between F_GroupBegin and F_GroupEnd, as do the box, polygon and point calls.
  if (CPhysicsWorld* w = World("physics_particle_group_circle()")) w->SetParticleGroupCircle(QkGetFloat(args, 0));
}

void F_GroupBox(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_group_box()")) {
    w->SetParticleGroupBox(QkGetFloat(args, 0), QkGetFloat(args, 1));
  }
}

void F_GroupPolygon(RValue&, CInstance*, CInstance*, int, RValue*) {
  // Takes no points itself; they follow one at a time through F_GroupAddPoint.
  if (CPhysicsWorld* w = World("physics_particle_group_polygon()")) w->SetParticleGroupPolygon();
}

void F_GroupAddPoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_group_add_point()")) {
    w->AddParticleGroupPoint(QkGetFloat(args, 0), QkGetFloat(args, 1));
  }
}

void F_GroupEnd(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Preset(result);
  // Whatever the world returns for the finished group becomes the script's result; without a world
  // it stays -1.
  if (CPhysicsWorld* w = World("physics_particle_group_end()")) RValue_SetReal(&result, w->EndParticleGroup());
}

void F_GroupJoin(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_group_join()")) {
    // The order of the two groups is kept as the script gave it.
    w->JoinParticleGroups(QkGetInt32(args, 0), QkGetInt32(args, 1));
  }
}

void F_GroupDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_group_delete()")) w->DestroyParticleGroup(QkGetInt32(args, 0));
}

void F_GroupGetData(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Preset(result);
  CPhysicsWorld* w = World("physics_particle_group_get_data()");
  if (w == nullptr) return;
  // Same pattern as the single particle reader: group id first, buffer second, flags last, with
  // the result left at -1.
  if (IBuffer* buffer = BufferArg(args, 1)) w->GetParticleGroupData(QkGetInt32(args, 0), buffer, QkGetUint32(args, 2));
}

void F_SetGroupFlags(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_set_group_flags()")) {
    w->SetParticleGroupFlags(QkGetInt32(args, 0), QkGetUint32(args, 1));
  }
}

void F_GetGroupFlags(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Preset(result);
  if (CPhysicsWorld* w = World("physics_particle_get_group_flags()")) {
    // Flags come back as a script real. A double holds any 32-bit integer exactly, so no bit is
    // lost in it.
    RValue_SetReal(&result, w->GetParticleGroupFlags(QkGetInt32(args, 0)));
  }
}

// The group readers differ only in their label and the reader they call.
template <const char* Label, auto Reader>
void F_GroupRead(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Reader is a pointer to a CPhysicsWorld member that takes the group id. Declaring it auto lets
  // one template serve readers with different return types, since each value ends up as a real.
  Preset(result);
  if (CPhysicsWorld* w = World(Label)) RValue_SetReal(&result, (w->*Reader)(QkGetInt32(args, 0)));
}

// Named arrays, because C++ does not accept a string literal directly as a template argument. They
// are used only in the error text; the names scripts call come from kRows.
constexpr char kCount[] = "physics_particle_group_count()";
constexpr char kMass[] = "physics_particle_group_get_mass()";
constexpr char kInertia[] = "physics_particle_group_get_inertia()";
constexpr char kCentreX[] = "physics_particle_group_get_centre_x()";
constexpr char kCentreY[] = "physics_particle_group_get_centre_y()";
constexpr char kVelX[] = "physics_particle_group_get_vel_x()";
constexpr char kVelY[] = "physics_particle_group_get_vel_y()";
constexpr char kAngVel[] = "physics_particle_group_get_ang_vel()";
constexpr char kX[] = "physics_particle_group_get_x()";
constexpr char kY[] = "physics_particle_group_get_y()";
constexpr char kAngle[] = "physics_particle_group_get_angle()";

// ---- World particle settings ----------------------------------------------------------------

template <const char* Label, typename Read>
void Get(RValue& result, Read read) {
  // The read callable runs only when a world exists and gets it by reference, so the lambdas below
  // need no null check.
  Preset(result);
  if (CPhysicsWorld* w = World(Label)) RValue_SetReal(&result, read(*w));
}

constexpr char kMaxCount[] = "physics_particle_max_count()";
constexpr char kRadius[] = "physics_particle_radius()";
constexpr char kDensity[] = "physics_particle_density()";
constexpr char kDamping[] = "physics_particle_damping()";
constexpr char kGravityScale[] = "physics_particle_gravity_scale()";

void F_GetMaxCount(RValue& r, CInstance*, CInstance*, int, RValue*) {
  Get<kMaxCount>(r, [](CPhysicsWorld& w) { return double(w.Particles().Settings().maxCount); });
}
void F_GetRadius(RValue& r, CInstance*, CInstance*, int, RValue*) {
  // The stored radius is in metres and is divided by the scale to give pixels: with a scale of
  // 0.1, a stored 0.5 reads as 5. The scale of this moment counts, so changing it after the radius
  // was set changes what is read back.
  Get<kRadius>(r, [](CPhysicsWorld& w) { return double(w.Particles().Settings().radius / w.scale); });
}
void F_GetDensity(RValue& r, CInstance*, CInstance*, int, RValue*) {
  // Density, damping and gravity scale are read and written as they are, with no conversion by the
  // world's scale.
  Get<kDensity>(r, [](CPhysicsWorld& w) { return double(w.Particles().Settings().density); });
}
void F_GetDamping(RValue& r, CInstance*, CInstance*, int, RValue*) {
  Get<kDamping>(r, [](CPhysicsWorld& w) { return double(w.Particles().Settings().damping); });
}
void F_GetGravityScale(RValue& r, CInstance*, CInstance*, int, RValue*) {
  Get<kGravityScale>(r, [](CPhysicsWorld& w) { return double(w.Particles().Settings().gravityScale); });
}

void F_SetMaxCount(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // Zero and negative counts are not filtered here.
  if (CPhysicsWorld* w = World("physics_particle_set_max_count()")) w->Particles().SetMaxCount(QkGetInt32(args, 0));
}
void F_SetRadius(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_set_radius()")) {
    // The reverse of F_GetRadius: 5 pixels at a scale of 0.1 are stored as 0.5 metres. Both must
    // use the same factor or a value set would not read back.
    w->Particles().SetRadius(QkGetFloat(args, 0) * w->scale);
  }
}
void F_SetDensity(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_set_density()")) w->Particles().SetDensity(QkGetFloat(args, 0));
}
void F_SetDamping(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_set_damping()")) w->Particles().SetDamping(QkGetFloat(args, 0));
}
void F_SetGravityScale(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPhysicsWorld* w = World("physics_particle_set_gravity_scale()")) {
    w->Particles().SetGravityScale(QkGetFloat(args, 0));
  }
}

// Ties script names to functions, with the argument count last. The single particle data reader
// reads three arguments while its row says 2, which is why it is wrapped in Builtin_AtLeast with
// 3. Each group reader row pairs a label with its member function, and the compiler cannot notice
// a label that belongs to another reader.
const BuiltinRow kRows[] = {
    {"physics_particle_create", F_Create, 8},
    {"physics_particle_delete", F_Delete, 1},
    {"physics_particle_delete_region_circle", F_DeleteCircle, 3},
    {"physics_particle_delete_region_box", F_DeleteBox, 4},
    {"physics_particle_delete_region_poly", F_DeletePoly, 1},
    {"physics_particle_set_flags", F_SetFlags, 2},
    {"physics_particle_set_category_flags", F_SetCategoryFlags, 2},
    {"physics_particle_draw", F_Draw, 4},
    {"physics_particle_draw_ext", F_DrawExt, 9},
    {"physics_particle_count", F_Count, 0},
    {"physics_particle_get_data", F_GetData, 2},
    {"physics_particle_get_data_particle", Builtin_AtLeast<F_GetDataParticle, 3>, 2},
    {"physics_particle_group_begin", F_GroupBegin, 12},
    {"physics_particle_group_circle", F_GroupCircle, 2},
    {"physics_particle_group_box", F_GroupBox, 3},
    {"physics_particle_group_polygon", F_GroupPolygon, 1},
    {"physics_particle_group_add_point", F_GroupAddPoint, 3},
    {"physics_particle_group_end", F_GroupEnd, 0},
    {"physics_particle_group_join", F_GroupJoin, 2},
    {"physics_particle_group_delete", F_GroupDelete, 1},
    {"physics_particle_group_count", F_GroupRead<kCount, &CPhysicsWorld::GetParticleGroupCount>, 1},
    {"physics_particle_group_get_data", F_GroupGetData, 3},
    {"physics_particle_group_get_mass", F_GroupRead<kMass, &CPhysicsWorld::GetParticleGroupMass>, 1},
    {"physics_particle_group_get_inertia", F_GroupRead<kInertia, &CPhysicsWorld::GetParticleGroupInertia>, 1},
    {"physics_particle_group_get_centre_x", F_GroupRead<kCentreX, &CPhysicsWorld::GetParticleGroupCentreX>, 1},
    {"physics_particle_group_get_centre_y", F_GroupRead<kCentreY, &CPhysicsWorld::GetParticleGroupCentreY>, 1},
    {"physics_particle_group_get_vel_x", F_GroupRead<kVelX, &CPhysicsWorld::GetParticleGroupVelX>, 1},
    {"physics_particle_group_get_vel_y", F_GroupRead<kVelY, &CPhysicsWorld::GetParticleGroupVelY>, 1},
    {"physics_particle_group_get_ang_vel", F_GroupRead<kAngVel, &CPhysicsWorld::GetParticleGroupAngularVelocity>, 1},
    {"physics_particle_group_get_x", F_GroupRead<kX, &CPhysicsWorld::GetParticleGroupX>, 1},
    {"physics_particle_group_get_y", F_GroupRead<kY, &CPhysicsWorld::GetParticleGroupY>, 1},
    {"physics_particle_group_get_angle", F_GroupRead<kAngle, &CPhysicsWorld::GetParticleGroupAngle>, 1},
    {"physics_particle_set_group_flags", F_SetGroupFlags, 2},
    {"physics_particle_get_group_flags", F_GetGroupFlags, 1},
    {"physics_particle_get_max_count", F_GetMaxCount, 0},
    {"physics_particle_get_radius", F_GetRadius, 0},
    {"physics_particle_get_density", F_GetDensity, 0},
    {"physics_particle_get_damping", F_GetDamping, 0},
    {"physics_particle_get_gravity_scale", F_GetGravityScale, 0},
    {"physics_particle_set_max_count", F_SetMaxCount, 1},
    {"physics_particle_set_radius", F_SetRadius, 1},
    {"physics_particle_set_density", F_SetDensity, 1},
    {"physics_particle_set_damping", F_SetDamping, 1},
    {"physics_particle_set_gravity_scale", F_SetGravityScale, 1},
};

}  // namespace

BuiltinGroup Physics_ParticleBuiltins() { return BuiltinGroup_Of(kRows); }
