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
// The kind scripts see: the library's, except a rope (the library's distance
// joint with a free lower end), which is e_ropeJoint.
b2JointType PhysicsJoint_Kind(const b2Joint* joint);
// False when the id is unknown or belongs to another world.
bool PhysicsJoint_Delete(CPhysicsWorld* world, int32_t id);

int32_t PhysicsJoint_CreateDistance(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float ax, float ay,
                                    float bx, float by);
// A rope: only stops the bodies moving further apart than maxLength (made of
// the library's distance joint).
int32_t PhysicsJoint_CreateRope(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float ax, float ay,
                                float bx, float by, float maxLength);
int32_t PhysicsJoint_CreateRevolute(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool enableLimit,
                                    bool enableMotor, bool collide, float x, float y, float lower, float upper,
                                    float maxTorque, float motorSpeed);

int32_t PhysicsJoint_CreatePrismatic(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool enableLimit,
                                     bool enableMotor, bool collide, float x, float y, float axisX, float axisY,
                                     float lower, float upper, float maxForce, float motorSpeed);
// Ground anchors in pixels; body anchors in metres in each body's own frame.
int32_t PhysicsJoint_CreatePulley(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float gax,
                                  float gay, float gbx, float gby, float lax, float lay, float lbx, float lby,
                                  float ratio);
int32_t PhysicsJoint_CreateWheel(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool enableMotor,
                                 bool collide, float x, float y, float axisX, float axisY, float maxTorque,
                                 float motorSpeed, float frequency, float dampingRatio);
// The reference angle in degrees, room sense.
int32_t PhysicsJoint_CreateWeld(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float x, float y,
                                float referenceDegrees, float frequency, float dampingRatio);
int32_t PhysicsJoint_CreateFriction(CPhysicsWorld* w, CPhysicsObject* a, CPhysicsObject* b, bool collide, float x,
                                    float y, float maxForce, float maxTorque);
// -1 unless both joints are revolute or prismatic.
int32_t PhysicsJoint_CreateGear(CPhysicsWorld* w, const PhysicsJoint& j1, const PhysicsJoint& j2, float ratio);

void PhysicsJoint_EnableMotor(const PhysicsJoint& joint, bool enable);
// The value codes 0 to 24 (anchors, reaction, motor, limits, lengths...); a code
// that does not apply to the joint's kind reads 0 and writes nothing. current is
// the current room's world (scale and the inverse step of the reaction values).
float PhysicsJoint_GetValue(const PhysicsJoint& joint, int32_t code, const CPhysicsWorld* current = nullptr);
void PhysicsJoint_SetValue(const PhysicsJoint& joint, int32_t code, float value,
                           const CPhysicsWorld* current = nullptr);

// Registry upkeep when a body or a whole world goes away.
void PhysicsJoints_ForgetBody(CPhysicsWorld* world, b2Body* body);
void PhysicsJoints_ForgetWorld(CPhysicsWorld* world);
