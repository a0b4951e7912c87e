#include "runtime/physics/physics_joints.h"

#include <map>

#include "runtime/physics/physics_object.h"
#include "runtime/physics/physics_world.h"

namespace {
std::map<int32_t, PhysicsJoint>& Registry() {
  static auto* registry = new std::map<int32_t, PhysicsJoint>();
  return *registry;
}
int32_t g_LastJointId = 0;

int32_t Add(CPhysicsWorld* w, const b2JointDef& def) {
  def.bodyA->SetAwake(true);
  def.bodyB->SetAwake(true);
  b2Joint* joint = w->Engine()->CreateJoint(&def);
  const int32_t id = ++g_LastJointId;
  Registry()[id] = PhysicsJoint{w, joint, id};
  return id;
}
}  // namespace

PhysicsJoint* PhysicsJoint_Find(int32_t id) {
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : &it->second;
}

bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id) {
  auto it = Registry().find(id);
  // A joint of another room's world must never reach this world's engine.
  if (it == Registry().end() || it->second.world != world) return false;
  world->Engine()->DestroyJoint(it->second.joint);
  Registry().erase(it);
  return true;
}

void PhysicsJoints_ForgetBody(CPhysicsWorld* world, b2Body* body) {
  for (b2JointEdge* e = body->GetJointList(); e != nullptr;) {
    b2JointEdge* next = e->next;
    for (auto it = Registry().begin(); it != Registry().end(); ++it) {
      if (it->second.world == world && it->second.joint == e->joint) {
        PhysicsJoint_Delete(world, it->first);
        break;
      }
    }
    e = next;
  }
}

void PhysicsJoints_ForgetWorld(CPhysicsWorld* world) {
  std::erase_if(Registry(), [world](const auto& entry) { return entry.second.world == world; });
}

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
  def.minLength = 0;
  def.maxLength = maxLength * w->scale;
  def.length = def.maxLength;
  def.stiffness = 0;
  return Add(w, def);
}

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

float PhysicsJoint_GetValue(const PhysicsJoint& j, int32_t code) {
  const float scale = j.world->scale;
  switch (code) {
    case 0: return j.joint->GetAnchorA().x / scale;
    case 1: return j.joint->GetAnchorA().y / scale;
    case 2: return j.joint->GetAnchorB().x / scale;
    case 3: return j.joint->GetAnchorB().y / scale;
    case 8:
      return j.joint->GetType() == e_revoluteJoint ? static_cast<b2RevoluteJoint*>(j.joint)->GetJointAngle() : 0;
    case 15:
      return j.joint->GetType() == e_distanceJoint ? static_cast<b2DistanceJoint*>(j.joint)->GetLength() / scale : 0;
    default: return 0;
  }
}

void PhysicsJoint_SetValue(const PhysicsJoint& j, int32_t code, float value) {
  if (code == 15 && j.joint->GetType() == e_distanceJoint) {
    static_cast<b2DistanceJoint*>(j.joint)->SetLength(value * j.world->scale);
  }
}
