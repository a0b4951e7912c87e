/*
 * Creates, looks up, reads, changes and deletes Box2D joints that callers name by integer id. The
 * create functions fill a joint definition, turning pixel positions into metres with the world's
 * scale, and pass it to Add, which makes the joint, tags its kind in the user data and records it.
 * A second table, keyed by joint pointer, keeps the frequency and damping ratio behind spring
 * settings. Deleting a joint clears both tables, since a leftover entry would name freed memory.
 */
#include "runtime/physics/physics_joints.h"

#include <cfloat>
#include <map>

#include "runtime/physics/physics_checks.h"
#include "runtime/physics/physics_object.h"
#include "runtime/physics/physics_world.h"

namespace {
std::map<int32_t, PhysicsJoint>& Registry() {
  static auto* registry = new std::map<int32_t, PhysicsJoint>();
  return *registry;
}
// Raised before use, so the first id is 1. It is not reset when a world goes, so a stale id finds
// nothing instead of a newer joint.
int32_t g_LastJointId = 0;
void SoftTableForget(const b2Joint* joint);

// Both bodies are woken because a sleeping pair would not be solved against the new joint. kind is
// passed only when callers must see something other than the engine's type; e_unknownJoint is 0,
// which PhysicsJoint_Kind also reads as no tag.
int32_t Add(CPhysicsWorld* w, const b2JointDef& def, b2JointType kind = e_unknownJoint) {
  def.bodyA->SetAwake(true);
  def.bodyB->SetAwake(true);
  b2Joint* joint = w->Engine()->CreateJoint(&def);
  // The joint's user data holds its kind when the library's type is not it.
  joint->GetUserData().pointer = uintptr_t(kind == e_unknownJoint ? def.type : kind);
  const int32_t id = ++g_LastJointId;
  Registry()[id] = PhysicsJoint{w, joint, id};
  return id;
}
}  // namespace

// Map nodes do not move, so the pointer stays good while other joints come and go, until this
// joint's own record is erased.
PhysicsJoint* PhysicsJoint_Find(int32_t id) {
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : &it->second;
}

b2JointType PhysicsJoint_Kind(const b2Joint* joint) {
  const uintptr_t kind = const_cast<b2Joint*>(joint)->GetUserData().pointer;
  return kind != 0 ? b2JointType(kind) : joint->GetType();
}

bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id) {
  auto it = Registry().find(id);
  // A joint of another room's world must never reach this world's engine.
  if (it == Registry().end() || it->second.world != world) return false;
  // The address may be reused by a later joint, which would then read this one's frequency and
  // ratio if the entry stayed.
  SoftTableForget(it->second.joint);
  world->Engine()->DestroyJoint(it->second.joint);
  Registry().erase(it);
  return true;
}

void PhysicsJoints_ForgetBody(CPhysicsWorld* world, b2Body* body) {
  for (b2JointEdge* e = body->GetJointList(); e != nullptr;) {
    // The edge lives inside the joint and is freed with it, so the next one is read first.
    b2JointEdge* next = e->next;
    for (auto it = Registry().begin(); it != Registry().end(); ++it) {
      if (it->second.world == world && it->second.joint == e->joint) {
        PhysicsJoint_Delete(world, it->first);
        // The delete has invalidated the iterator, so the search must end here; a joint has one
        // record.
        break;
      }
    }
    e = next;
  }
}

// Drops one world's records without calling the engine. Joint pointers serve only as keys here and
// are not followed.
void PhysicsJoints_ForgetWorld(CPhysicsWorld* world) {
  std::erase_if(Registry(), [world](const auto& entry) {
    if (entry.second.world != world) return false;
    SoftTableForget(entry.second.joint);
    return true;
  });
}

// Initialize takes the anchor distance as the length and as both its limits, and zero stiffness
// leaves a rigid rod. No spring entry is stored, so codes 17 and 18 read 0 until one is set.
int32_t PhysicsJoint_CreateDistance(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float ax, float ay,
                                    float bx, float by) {
  b2DistanceJointDef def;
  def.Initialize(a->Body(), b->Body(), b2Vec2(ax * w->scale, ay * w->scale), b2Vec2(bx * w->scale, by * w->scale));
  def.collideConnected = collide;
  def.stiffness = 0;
  def.damping = 0;
  return Add(w, def);
}

int32_t PhysicsJoint_CreateRope(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float ax, float ay,
                                float bx, float by, float maxLength) {
  b2DistanceJointDef def;
  def.Initialize(a->Body(), b->Body(), b2Vec2(ax * w->scale, ay * w->scale), b2Vec2(bx * w->scale, by * w->scale));
  def.collideConnected = collide;
  // Replaces the limits Initialize took from the present distance. At a scale of 0.1, a maxLength
  // of 200 pixels lets the ends sit up to 20 metres apart.
  def.minLength = 0;
  def.maxLength = maxLength * w->scale;
  def.length = def.maxLength;
  def.stiffness = 0;
  // The tag keeps codes 15, 17 and 18 off the rope: ApplySoft would see a distance joint without
  // stiffness and close its limits into a rod.
  return Add(w, def, e_ropeJoint);
}

// lower and upper are radians, measured from the bodies' relative angle at creation, while codes
// 19 and 20 speak in degrees: an upper of 1.5708 reads back as about 90.
int32_t PhysicsJoint_CreateRevolute(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool enableLimit,
                                    bool enableMotor, bool collide, float x, float y, float lower, float upper,
                                    float maxTorque, float motorSpeed) {
  b2RevoluteJointDef def;
  def.Initialize(a->Body(), b->Body(), b2Vec2(x * w->scale, y * w->scale));
  def.collideConnected = collide;
  def.enableLimit = enableLimit;
  def.enableMotor = enableMotor;
  def.lowerAngle = lower;
  def.upperAngle = upper;
  def.maxMotorTorque = maxTorque;
  def.motorSpeed = motorSpeed;
  return Add(w, def);
}

namespace {

// Sleeping bodies are left out of the solver, so a motor change would not show until something
// else woke them.
void WakeBoth(const b2Joint* j) {
  const_cast<b2Joint*>(j)->GetBodyA()->SetAwake(true);
  const_cast<b2Joint*>(j)->GetBodyB()->SetAwake(true);
}

// Spring frequency (Hz) and damping ratio to the library's stiffness and damping.
void SoftValues(const b2Body* a, const b2Body* b, float frequency, float ratio, float* stiffness, float* damping) {
  // Uses the bodies' masses at this moment; a later mass change does not alter values already set.
  // Two bodies of mass 2 act as a reduced mass of 1, so 1 Hz with ratio 0.5 gives stiffness near
  // 39.5 and damping near 6.28.
  b2LinearStiffness(*stiffness, *damping, frequency, ratio, a, b);
}
void SoftAngular(const b2Body* a, const b2Body* b, float frequency, float ratio, float* stiffness, float* damping) {
  b2AngularStiffness(*stiffness, *damping, frequency, ratio, a, b);
}

// The library keeps stiffness; scripts speak in frequency and damping ratio. The
// pair is kept beside the joint so that reading gives back what was set.
struct Soft {
  // Zero frequency yields zero stiffness, which makes a distance joint a rod and a weld rigid.
  float frequency = 0, ratio = 0;
};
std::map<const b2Joint*, Soft>& SoftTable() {
  static auto* table = new std::map<const b2Joint*, Soft>();
  return *table;
}
// Stores the pair, then derives stiffness and damping from it. The switch goes by the engine's
// type, under which a rope is a distance joint, so callers must rule ropes out by kind first.
void ApplySoft(b2Joint* j, Soft soft) {
  SoftTable()[j] = soft;
  float k = 0, d = 0;
  switch (j->GetType()) {
    case e_distanceJoint: {
      auto* joint = static_cast<b2DistanceJoint*>(j);
      SoftValues(j->GetBodyA(), j->GetBodyB(), soft.frequency, soft.ratio, &k, &d);
      joint->SetStiffness(k);
      joint->SetDamping(d);
      // The library springs only between distinct ends and holds a rod at equal
      // ones: a spring's ends open wide, a rod's close on its length (widened
      // first, so that neither end is clamped to the other's old value).
      const float length = joint->GetLength();
      // Growing a rod from 5 to 8 metres: an upper end still at 5 would clamp the new lower end,
      // so the upper opens first, the lower becomes 8, then the upper closes to 8.
      joint->SetMaxLength(FLT_MAX);
      joint->SetMinLength(k > 0 ? 0.0f : length);
      if (k <= 0) joint->SetMaxLength(length);
      break;
    }
    case e_wheelJoint:
      SoftValues(j->GetBodyA(), j->GetBodyB(), soft.frequency, soft.ratio, &k, &d);
      static_cast<b2WheelJoint*>(j)->SetStiffness(k);
      static_cast<b2WheelJoint*>(j)->SetDamping(d);
      break;
    case e_weldJoint:
      SoftAngular(j->GetBodyA(), j->GetBodyB(), soft.frequency, soft.ratio, &k, &d);
      static_cast<b2WeldJoint*>(j)->SetStiffness(k);
      static_cast<b2WeldJoint*>(j)->SetDamping(d);
      break;
    default:
      break;
  }
}
Soft SoftOf(const b2Joint* j) {
  auto it = SoftTable().find(j);
  return it == SoftTable().end() ? Soft{} : it->second;
}

}  // namespace

// The axis is a world direction and is not scaled, but the limits are lengths and are: -50 to 50
// pixels at a scale of 0.1 become -5 to 5 metres. Motor force and speed stay in engine units.
int32_t PhysicsJoint_CreatePrismatic(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool enableLimit,
                                     bool enableMotor, bool collide, float x, float y, float axisX, float axisY,
                                     float lower, float upper, float maxForce, float motorSpeed) {
  b2PrismaticJointDef def;
  def.Initialize(a->Body(), b->Body(), b2Vec2(x * w->scale, y * w->scale), b2Vec2(axisX, axisY));
  def.collideConnected = collide;
  def.enableLimit = enableLimit;
  def.enableMotor = enableMotor;
  def.lowerTranslation = lower * w->scale;
  def.upperTranslation = upper * w->scale;
  def.maxMotorForce = maxForce;
  def.motorSpeed = motorSpeed;
  return Add(w, def);
}

int32_t PhysicsJoint_CreatePulley(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float gax,
                                  float gay, float gbx, float gby, float lax, float lay, float lbx, float lby,
                                  float ratio) {
  b2PulleyJointDef def;
  // Initialize wants world points, so the body anchors are transformed first. It fixes both rope
  // lengths from the present distances to the ground anchors, and asserts a positive ratio.
  def.Initialize(a->Body(), b->Body(), b2Vec2(gax * w->scale, gay * w->scale), b2Vec2(gbx * w->scale, gby * w->scale),
                 a->Body()->GetWorldPoint(b2Vec2(lax, lay)), b->Body()->GetWorldPoint(b2Vec2(lbx, lby)), ratio);
  def.collideConnected = collide;
  return Add(w, def);
}

int32_t PhysicsJoint_CreateWheel(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool enableMotor,
                                 bool collide, float x, float y, float axisX, float axisY, float maxTorque,
                                 float motorSpeed, float frequency, float dampingRatio) {
  b2WheelJointDef def;
  def.Initialize(a->Body(), b->Body(), b2Vec2(x * w->scale, y * w->scale), b2Vec2(axisX, axisY));
  def.collideConnected = collide;
  def.enableMotor = enableMotor;
  def.maxMotorTorque = maxTorque;
  def.motorSpeed = motorSpeed;
  const int32_t id = Add(w, def);
  // The spring is set after Add because its table is keyed by the joint's address. Find cannot
  // return null for an id that was just recorded.
  ApplySoft(PhysicsJoint_Find(id)->joint, Soft{frequency, dampingRatio});
  return id;
}

int32_t PhysicsJoint_CreateWeld(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float x, float y,
                                float referenceDegrees, float frequency, float dampingRatio) {
  b2WeldJointDef def;
  def.Initialize(a->Body(), b->Body(), b2Vec2(x * w->scale, y * w->scale));
  def.collideConnected = collide;
  // Room degrees turn the opposite way to engine radians: 90 becomes about -1.5708. This replaces
  // the angle Initialize took from the bodies' present pose.
  def.referenceAngle = referenceDegrees * (-3.1415927f / 180.0f);
  const int32_t id = Add(w, def);
  ApplySoft(PhysicsJoint_Find(id)->joint, Soft{frequency, dampingRatio});
  return id;
}

int32_t PhysicsJoint_CreateFriction(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float x,
                                    float y, float maxForce, float maxTorque) {
  b2FrictionJointDef def;
  def.Initialize(a->Body(), b->Body(), b2Vec2(x * w->scale, y * w->scale));
  def.collideConnected = collide;
  def.maxForce = maxForce;
  def.maxTorque = maxTorque;
  return Add(w, def);
}

int32_t PhysicsJoint_CreateGear(CPhysicsWorld* w, const PhysicsJoint& j1, const PhysicsJoint& j2, float ratio) {
  const auto usable = [](const b2Joint* j) {
    return j->GetType() == e_revoluteJoint || j->GetType() == e_prismaticJoint;
  };
  if (!usable(j1.joint) || !usable(j2.joint)) return -1;
  b2GearJointDef def;
  def.joint1 = j1.joint;
  def.joint2 = j2.joint;
  // Add wakes both bodies through the definition, so they must be filled in here; this definition
  // has no Initialize to do it.
  def.bodyA = j1.joint->GetBodyB();
  def.bodyB = j2.joint->GetBodyB();
  def.ratio = ratio;
  def.collideConnected = false;
  return Add(w, def);
}

void PhysicsJoint_EnableMotor(const PhysicsJoint& j, bool enable) {
  switch (j.joint->GetType()) {
    case e_revoluteJoint: WakeBoth(j.joint); static_cast<b2RevoluteJoint*>(j.joint)->EnableMotor(enable); break;
    case e_prismaticJoint: WakeBoth(j.joint); static_cast<b2PrismaticJoint*>(j.joint)->EnableMotor(enable); break;
    case e_wheelJoint: WakeBoth(j.joint); static_cast<b2WheelJoint*>(j.joint)->EnableMotor(enable); break;
    default: break;
  }
}

namespace {
// Only called once the joint's kind is known.
b2RevoluteJoint* Rev(b2Joint* j) { return static_cast<b2RevoluteJoint*>(j); }
b2PrismaticJoint* Pri(b2Joint* j) { return static_cast<b2PrismaticJoint*>(j); }
b2WheelJoint* Whl(b2Joint* j) { return static_cast<b2WheelJoint*>(j); }
}  // namespace

float PhysicsJoint_GetValue(const PhysicsJoint& j, int32_t code, const CPhysicsWorld* current) {
  const CPhysicsWorld* room = current != nullptr ? current : j.world;
  const float scale = room->scale;
  // The engine keeps impulses and multiplies them by the inverse step to give forces: an impulse
  // of 0.5 at an update speed of 60 reads as 30.
  const float roomInv = room->updateSpeed != 0 ? float(room->updateSpeed) : 0;
  // Motor force and torque use the joint's own world, not the current room's.
  const float ownInv = float(j.world->updateSpeed);
  b2Joint* joint = j.joint;
  const b2JointType kind = PhysicsJoint_Kind(joint);
  switch (code) {
    case 0: return joint->GetAnchorA().x / scale;
    case 1: return joint->GetAnchorA().y / scale;
    case 2: return joint->GetAnchorB().x / scale;
    case 3: return joint->GetAnchorB().y / scale;
    case 4: return joint->GetReactionForce(roomInv).x;
    case 5: return joint->GetReactionForce(roomInv).y;
    case 6: return joint->GetReactionTorque(roomInv);
    case 7:
      if (kind == e_revoluteJoint) return Rev(joint)->GetMotorSpeed();
      if (kind == e_prismaticJoint) return Pri(joint)->GetMotorSpeed();
      if (kind == e_wheelJoint) return Whl(joint)->GetMotorSpeed();
      return 0;
    case 8:
      if (kind == e_revoluteJoint) return Rev(joint)->GetJointAngle();
      if (kind == e_weldJoint) return static_cast<b2WeldJoint*>(joint)->GetReferenceAngle();
      return 0;
    case 9:
      if (kind == e_revoluteJoint) return Rev(joint)->GetMotorTorque(ownInv);
      if (kind == e_wheelJoint) return Whl(joint)->GetMotorTorque(ownInv);
      return 0;
    case 10:
      if (kind == e_revoluteJoint) return Rev(joint)->GetMaxMotorTorque();
      if (kind == e_wheelJoint) return Whl(joint)->GetMaxMotorTorque();
      return 0;
    case 11:
      if (kind == e_prismaticJoint) return Pri(joint)->GetJointTranslation() / scale;
      if (kind == e_wheelJoint) return Whl(joint)->GetJointTranslation() / scale;
      return 0;
    // A prismatic joint gives speed along its axis in metres per second, unscaled; a wheel gives
    // the relative spin of its bodies in radians per second.
    case 12:
      if (kind == e_prismaticJoint) return Pri(joint)->GetJointSpeed();
      if (kind == e_wheelJoint) return joint->GetBodyB()->GetAngularVelocity() - joint->GetBodyA()->GetAngularVelocity();
      return 0;
    case 13: return kind == e_prismaticJoint ? Pri(joint)->GetMotorForce(ownInv) : 0;
    case 14: return kind == e_prismaticJoint ? Pri(joint)->GetMaxMotorForce() : 0;
    // These are the set lengths, not the present distance between the anchors; a pulley's are
    // fixed at creation.
    case 15:
      if (kind == e_distanceJoint) return static_cast<b2DistanceJoint*>(joint)->GetLength() / scale;
      if (kind == e_pulleyJoint) return static_cast<b2PulleyJoint*>(joint)->GetLengthA() / scale;
      return 0;
    case 16: return kind == e_pulleyJoint ? static_cast<b2PulleyJoint*>(joint)->GetLengthB() / scale : 0;
    case 17:
      return kind == e_distanceJoint || kind == e_wheelJoint || kind == e_weldJoint ? SoftOf(joint).ratio : 0;
    case 18:
      return kind == e_distanceJoint || kind == e_wheelJoint || kind == e_weldJoint ? SoftOf(joint).frequency : 0;
    case 19: return kind == e_revoluteJoint ? Rev(joint)->GetLowerLimit() * 180.0f / 3.1415927f : 0;
    case 20: return kind == e_revoluteJoint ? Rev(joint)->GetUpperLimit() * 180.0f / 3.1415927f : 0;
    case 21: return kind == e_revoluteJoint && Rev(joint)->IsLimitEnabled() ? 1 : 0;
    case 22: return kind == e_ropeJoint ? static_cast<b2DistanceJoint*>(joint)->GetMaxLength() / scale : 0;
    case 23: return kind == e_frictionJoint ? static_cast<b2FrictionJoint*>(joint)->GetMaxTorque() : 0;
    case 24: return kind == e_frictionJoint ? static_cast<b2FrictionJoint*>(joint)->GetMaxForce() : 0;
    default: return 0;
  }
}

// Codes 0 to 6, 8, 9, 11 to 13 and 16 are read-only and fall to the default.
void PhysicsJoint_SetValue(const PhysicsJoint& j, int32_t code, float value, const CPhysicsWorld* current) {
  const float scale = (current != nullptr ? current : j.world)->scale;
  b2Joint* joint = j.joint;
  const b2JointType kind = PhysicsJoint_Kind(joint);
  switch (code) {
    case 7:
      if (kind != e_revoluteJoint && kind != e_prismaticJoint && kind != e_wheelJoint) return;
      WakeBoth(joint);
      if (kind == e_revoluteJoint) Rev(joint)->SetMotorSpeed(value);
      if (kind == e_prismaticJoint) static_cast<b2PrismaticJoint*>(joint)->SetMotorSpeed(value);
      if (kind == e_wheelJoint) static_cast<b2WheelJoint*>(joint)->SetMotorSpeed(value);
      return;
    case 10:
      if (kind == e_revoluteJoint) Rev(joint)->SetMaxMotorTorque(value);
      if (kind == e_wheelJoint) static_cast<b2WheelJoint*>(joint)->SetMaxMotorTorque(value);
      return;
    case 14:
      if (kind == e_prismaticJoint) static_cast<b2PrismaticJoint*>(joint)->SetMaxMotorForce(value);
      return;
    case 15:
      if (kind == e_distanceJoint) {
        const Soft soft = SoftOf(joint);
        static_cast<b2DistanceJoint*>(joint)->SetLength(value * scale);
        ApplySoft(joint, soft);  // a rod's ends follow its length
      }
      return;
    case 17:
    case 18:
      if (kind == e_distanceJoint || kind == e_wheelJoint || kind == e_weldJoint) {
        // The other half of the pair is kept. A ratio of 0.7 set while the frequency is 0 has no
        // effect yet, but it is stored and counts once a frequency is set.
        Soft soft = SoftOf(joint);
        (code == 17 ? soft.ratio : soft.frequency) = value;
        ApplySoft(joint, soft);
      }
      return;
    case 19:
    case 20:
      if (kind == e_revoluteJoint) {
        const float angle = value * 3.1415927f / 180.0f;
        // The limit not being set is read back, so call order matters: to move 0..45 up to
        // 90..120, set the upper first, as a lower of 90 against 45 fails the check and changes
        // nothing.
        const float lower = code == 19 ? angle : Rev(joint)->GetLowerLimit();
        const float upper = code == 20 ? angle : Rev(joint)->GetUpperLimit();
        // The library stops on limits in the wrong order.
        if (Physics_Check(lower <= upper, L"lower <= upper")) Rev(joint)->SetLimits(lower, upper);
      }
      return;
    case 21:
      // Above 0.5 enables the limit; 0.5 itself disables it.
      if (kind == e_revoluteJoint) Rev(joint)->EnableLimit(value > 0.5f);
      return;
    case 22:
      if (kind == e_ropeJoint) static_cast<b2DistanceJoint*>(joint)->SetMaxLength(value * scale);
      return;
    case 23:
      if (kind == e_frictionJoint) static_cast<b2FrictionJoint*>(joint)->SetMaxTorque(value);
      return;
    case 24:
      if (kind == e_frictionJoint) static_cast<b2FrictionJoint*>(joint)->SetMaxForce(value);
      return;
    default:
      return;
  }
}

namespace {
void SoftTableForget(const b2Joint* joint) { SoftTable().erase(joint); }
}  // namespace
