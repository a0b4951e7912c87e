// Joints between two bodies, held by scripts under ids from a registry that
// outlives rooms; ids are never reused. Lengths are room pixels here and
// converted with the world's scale.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsObject;
class CPhysicsWorld;

struct PhysicsJoint {
  CPhysicsWorld* world;
  b2Joint* joint;
  int32_t id;
};

PhysicsJoint* PhysicsJoint_Find(int32_t id);
// False when the id is unknown or belongs to another world.
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);

int32_t PhysicsJoint_CreateDistance(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float ax, float ay,
                                    float bx, float by);
// A distance joint that only stops the bodies moving further apart than maxLength.
int32_t PhysicsJoint_CreateRope(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float ax, float ay,
                                float bx, float by, float maxLength);
int32_t PhysicsJoint_CreateRevolute(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool enableLimit,
                                    bool enableMotor, bool collide, float x, float y, float lower, float upper,
                                    float maxTorque, float motorSpeed);

// Value codes 0-3 (anchors, pixels), 8 (revolute angle, radians) and 15 (distance
// rest length, pixels); other codes give 0.
float PhysicsJoint_GetValue(const PhysicsJoint& joint, int32_t code);
void PhysicsJoint_SetValue(const PhysicsJoint& joint, int32_t code, float value);

// Registry upkeep when a body or a whole world goes away.
void PhysicsJoints_ForgetBody(CPhysicsWorld* world, b2Body* body);
void PhysicsJoints_ForgetWorld(CPhysicsWorld* world);
