// Builtins acting on the calling instance's body: forces, mass, material per
// bound fixture, debug drawing, the overlap test and fixture removal.
#include <box2d/box2d.h>

#include "runtime/physics/builtins/physics_builtins.h"
#include "runtime/physics/physics_debug_draw.h"
#include "runtime/physics/physics_instance.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/rvalue.h"

namespace {

constexpr const char* kNoBody = "The instance does not have an associated physics representation";
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
// An instance with any of these flag bits set is passed over by the overlap and fixture removal
// loops.
constexpr uint32_t kSkipped = 0x100003;

// Reports a script error and returns null when there is no body. Callers must still test the
// result and leave; a non-null result also proves that self is not null.
CPhysicsObject* SelfBody(CInstance* self) {
  CPhysicsObject* body = self != nullptr ? self->i_physicsobject : nullptr;
  if (body == nullptr) Code_ErrorText(kNoBody);
  return body;
}
CPhysicsWorld* World() {
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (w == nullptr) Code_ErrorText(kNoWorld);
  return w;
}

using PointVectorOp = void (CPhysicsObject::*)(float, float, float, float);
// Shared by the four builtins that take a point and a vector. The body is checked before the
// world, so an instance lacking both reports the missing body. Only the point is converted to
// world units: at scale 0.1, (320, 200) becomes (32, 20), while the vector passes through
// unchanged.
void PointVector(CInstance* self, RValue* args, PointVectorOp op) {
  CPhysicsObject* body = SelfBody(self);
  if (body == nullptr) return;
  CPhysicsWorld* w = World();
  if (w == nullptr) return;
  (body->*op)(QkGetFloat(args, 0) * w->scale, QkGetFloat(args, 1) * w->scale, QkGetFloat(args, 2),
              QkGetFloat(args, 3));
}

void F_ApplyForce(RValue&, CInstance* s, CInstance*, int, RValue* a) { PointVector(s, a, &CPhysicsObject::ApplyForce); }
void F_ApplyImpulse(RValue&, CInstance* s, CInstance*, int, RValue* a) {
  PointVector(s, a, &CPhysicsObject::ApplyImpulse);
}
void F_ApplyLocalForce(RValue&, CInstance* s, CInstance*, int, RValue* a) {
  PointVector(s, a, &CPhysicsObject::ApplyLocalForce);
}
void F_ApplyLocalImpulse(RValue&, CInstance* s, CInstance*, int, RValue* a) {
  PointVector(s, a, &CPhysicsObject::ApplyLocalImpulse);
}
void F_ApplyAngularImpulse(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CPhysicsObject* body = SelfBody(self);
  // The world must exist even though its scale is not used here; the body check comes first and
  // short-circuits it.
  if (body != nullptr && World() != nullptr) body->ApplyAngularImpulse(QkGetFloat(args, 0));
}
void F_ApplyTorque(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  if (CPhysicsObject* body = SelfBody(self)) body->ApplyTorque(QkGetFloat(args, 0));
}
void F_MassProperties(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  CPhysicsObject* body = SelfBody(self);
  if (body == nullptr) return;
  CPhysicsWorld* w = World();
  if (w == nullptr) return;
  // Arguments 1 and 2 are lengths and take the world scale; arguments 0 and 3 are passed as given.
  body->SetMassData(QkGetFloat(args, 0), QkGetFloat(args, 1) * w->scale, QkGetFloat(args, 2) * w->scale,
                    QkGetFloat(args, 3));
}
void F_DrawDebug(RValue&, CInstance* self, CInstance*, int, RValue*) {
  CPhysicsWorld* w = World();
  // A missing world raises an error, but an instance without a body is simply not drawn, with no
  // error.
  if (w == nullptr || self == nullptr || self->i_physicsobject == nullptr) return;
  // The inverse scale leads from world units back to room units: a scale of 0.1 gives a factor of
  // 10.
  Physics_DrawObjectDebug(*self->i_physicsobject, 1.0f / w->scale);
}

using MaterialGet = float (CPhysicsObject::*)(int32_t) const;
void Get(RValue& result, CInstance* self, RValue* args, MaterialGet op) {
  // Set beforehand, so a call without a body answers -1 after the error.
  RValue_SetReal(&result, -1);
  if (CPhysicsObject* body = SelfBody(self)) RValue_SetReal(&result, (body->*op)(QkGetInt32(args, 0)));
}
using MaterialSet = void (CPhysicsObject::*)(int32_t, float);
// Friction is the one property set with noNegative, so -0.5 is stored as 0; density and
// restitution reach the body as given.
void Set(RValue& result, CInstance* self, RValue* args, MaterialSet op, bool noNegative) {
  RValue_SetReal(&result, 0);
  CPhysicsObject* body = SelfBody(self);
  if (body == nullptr) return;
  float v = QkGetFloat(args, 1);
  if (noNegative && v < 0) v = 0;
  (body->*op)(QkGetInt32(args, 0), v);
}
void F_GetFriction(RValue& r, CInstance* s, CInstance*, int, RValue* a) { Get(r, s, a, &CPhysicsObject::GetFriction); }
void F_GetDensity(RValue& r, CInstance* s, CInstance*, int, RValue* a) { Get(r, s, a, &CPhysicsObject::GetDensity); }
void F_GetRestitution(RValue& r, CInstance* s, CInstance*, int, RValue* a) {
  Get(r, s, a, &CPhysicsObject::GetRestitution);
}
void F_SetFriction(RValue& r, CInstance* s, CInstance*, int, RValue* a) {
  Set(r, s, a, &CPhysicsObject::SetFriction, true);
}
void F_SetDensity(RValue& r, CInstance* s, CInstance*, int, RValue* a) {
  Set(r, s, a, &CPhysicsObject::SetDensity, false);
}
void F_SetRestitution(RValue& r, CInstance* s, CInstance*, int, RValue* a) {
  Set(r, s, a, &CPhysicsObject::SetRestitution, false);
}

// Asks whether the caller's body, placed at a given point and angle, would overlap any instance
// the target selects. The answer starts at 0 and the first hit ends the search with 1.
void F_TestOverlap(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  RValue_SetReal(&result, 0);
  CPhysicsObject* body = SelfBody(self);
  if (body == nullptr) return;
  int32_t target = QkGetInt32(args, 3);
  // Target -1 means the caller itself. Reading self is sound here because SelfBody has already
  // ruled out null.
  if (target == -1) target = self->i_id;
  CPhysicsWorld* w = World();
  if (w == nullptr) return;
  const float x = QkGetFloat(args, 0) * w->scale, y = QkGetFloat(args, 1) * w->scale;
  // The script gives degrees and the test takes radians: 90 becomes about 1.5708.
  const float angle = QkGetFloat(args, 2) * 3.1415927f / 180.0f;
  WithIterator it;
  WithIterator::Init(&it, target, self, other, false);
  for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) {
    CInstance* in = Instance_Cast(o);
    // The iterator can yield objects that are not instances, for which the cast gives null.
    if (in == nullptr || (in->i_flags & kSkipped) != 0) continue;
    if (CPhysicsObject::TestOverlap(w, self, in, x, y, angle)) {
      RValue_SetReal(&result, 1);
      return;
    }
  }
}

// Works on the instances named by argument 0, so the caller needs no body of its own. The result
// stays -1 when none of them has a body; otherwise it reports the last one visited, so a removal
// followed by a miss gives 0.
void F_RemoveFixture(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  RValue_SetReal(&result, -1);
  if (World() == nullptr) return;
  const int32_t id = QkGetInt32(args, 1);
  WithIterator it;
  WithIterator::Init(&it, QkGetInt32(args, 0), self, other, false);
  for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) {
    CInstance* in = Instance_Cast(o);
    if (in == nullptr || (in->i_flags & kSkipped) != 0 || in->i_physicsobject == nullptr) continue;
    RValue_SetReal(&result, in->i_physicsobject->RemoveFixture(id) ? 1 : 0);
  }
}

// The number in each row matches the arguments its handler reads, such as 4 for F_TestOverlap,
// which reads 0 to 3. Change both together, since the handlers index args without looking at the
// count.
const BuiltinRow kRows[] = {
    {"physics_apply_force", F_ApplyForce, 4},
    {"physics_apply_impulse", F_ApplyImpulse, 4},
    {"physics_apply_angular_impulse", F_ApplyAngularImpulse, 1},
    {"physics_apply_local_force", F_ApplyLocalForce, 4},
    {"physics_apply_local_impulse", F_ApplyLocalImpulse, 4},
    {"physics_apply_torque", F_ApplyTorque, 1},
    {"physics_mass_properties", F_MassProperties, 4},
    {"physics_draw_debug", F_DrawDebug, 0},
    {"physics_test_overlap", F_TestOverlap, 4},
    {"physics_remove_fixture", F_RemoveFixture, 2},
    {"physics_get_friction", F_GetFriction, 1},
    {"physics_get_density", F_GetDensity, 1},
    {"physics_get_restitution", F_GetRestitution, 1},
    {"physics_set_friction", F_SetFriction, 2},
    {"physics_set_density", F_SetDensity, 2},
    {"physics_set_restitution", F_SetRestitution, 2},
};

}  // namespace

BuiltinGroup Physics_BodyBuiltins() { return BuiltinGroup_Of(kRows); }
