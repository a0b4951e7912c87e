// The joint builtins: nine constructors joining two instances' bodies, and motor,
// value and delete access by joint id.
#include <cstdio>

#include "runtime/physics/builtins/physics_builtins.h"
#include "runtime/physics/physics_instance.h"
#include "runtime/physics/physics_joints.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/rvalue.h"

namespace {

// Joins the bodies of two instances for scripts and works on the joints afterwards by id. Resolve
// turns the first two arguments into bodies of the current room's world, JointArgs reads the
// remaining arguments by a kind string, and JOINT_BUILTIN strings the two together into a
// constructor; the gear constructor is written out because it also takes two existing joints. A
// constructor sets its result to -1 before any check, so a failed call leaves -1 there. The access
// builtins keep no pointer between calls and look the joint up again each time.
constexpr const char* kNoWorld = "The current room does not have a physics world representation";
constexpr const char* kNoJoint = "A joint does not exist";

// -1 self, -2 other, an object index: its first instance, 100000 and up: by id.
CInstance* FindInstance(int32_t value, CInstance* self, CInstance* other) {
  if (value == -1) return self;
  if (value == -2) return other;
  if (value >= 100000) return CInstance_Find(value);
  // Negative values other than -1 and -2 name no instance; Resolve reports the null as an error
  // with the number in it.
  if (value < 0) return nullptr;
  // An object index goes through the same iterator the ray and bind builtins use for their
  // targets, but only the first entry is taken, so a joint made with an object index uses one
  // instance however many exist.
  WithIterator it;
  WithIterator::Init(&it, value, self, other, false);
  QkObjectBase* o = WithIterator::Current(&it);
  return o != nullptr ? Instance_Cast(o) : nullptr;
}

// Filled by Resolve and meant to be used only after it returned true; on false the world, and even
// the bodies, may already be set.
struct Pair {
  CPhysicsWorld* world = nullptr;
  CPhysicsObject* a = nullptr;
  CPhysicsObject* b = nullptr;
};

// Steps 1 to 5 of every constructor; false after raising.
bool Resolve(CInstance* self, CInstance* other, RValue* args, const char* noBody, Pair* out, bool gear = false,
             PhysicsJoint** j1 = nullptr, PhysicsJoint** j2 = nullptr) {
  CInstance* ia = nullptr;
  CInstance* ib = nullptr;
  for (int i = 0; i < 2; ++i) {
    const int32_t value = QkGetInt32(args, i);
    CInstance* in = FindInstance(value, self, other);
    if (in == nullptr) {
      char text[256];
      std::snprintf(text, sizeof text, "Unable to find instance: %d", value);
      Code_ErrorText(text);
      return false;
    }
    (i == 0 ? ia : ib) = in;
  }
  // Fetched before the body check because it picks the message: an instance without a body gives
  // the constructor's own text when a world exists, and the missing world text when there is none.
  out->world = Physics_CurrentWorld();
  if (ia->i_physicsobject == nullptr || ib->i_physicsobject == nullptr) {
    Code_ErrorText(out->world != nullptr ? noBody : kNoWorld);
    return false;
  }
  // Looked up ahead of the world check, so an unknown joint id is reported first. Both pointers
  // are non-null once Resolve returns true.
  if (gear) {
    *j1 = PhysicsJoint_Find(QkGetInt32(args, 2));
    *j2 = PhysicsJoint_Find(QkGetInt32(args, 3));
    if (*j1 == nullptr || *j2 == nullptr) {
      Code_ErrorText(kNoJoint);
      return false;
    }
  }
  // Reached without a world only when both instances still carry a body.
  if (out->world == nullptr) {
    Code_ErrorText(kNoWorld);
    return false;
  }
  out->a = ia->i_physicsobject;
  out->b = ib->i_physicsobject;
  // Bodies of another room's world cannot be joined in this one.
  if (out->a->World() != out->world || out->b->World() != out->world) {
    Code_ErrorText(kNoWorld);
    return false;
  }
  return true;
}

// The arguments after the two instances, read in the order of the call: 'f' a
// number, 'b' a flag. A raised type error is the first bad argument's.
struct JointArgs {
  // Indexed by the script's argument number, so slots 0 and 1 stay unused. The longest kind string
  // has 11 letters and ends at index 12; a longer one needs larger arrays.
  float f[13] = {};
  bool b[13] = {};
  JointArgs(RValue* args, const char* kinds) {
    // "ffffb" fills f[2] to f[5] and then b[6]; the slots of the other array stay 0 or false.
    for (int i = 2; kinds[i - 2] != '\0'; ++i) {
      if (kinds[i - 2] == 'f') {
        f[i] = QkGetFloat(args, i);
      } else {
        b[i] = QkGetBool(args, i);
      }
    }
  }
};

// Degrees to radians in single precision, multiplied before dividing.
float Radians(float degrees) { return degrees * 3.1415927f / 180.0f; }

// The arguments are read into JointArgs before the call because C++ leaves the order of evaluating
// call arguments open, which would also leave open whose type error comes first. The F and B
// indices in the call must match the kind string: F[6] where the string has a 'b' would silently
// be 0.
#define JOINT_BUILTIN(fn, message, kinds, call)                                   \
  void fn(RValue& result, CInstance* self, CInstance* other, int, RValue* args) { \
    RValue_SetReal(&result, -1);                                                  \
    Pair p;                                                                       \
    if (!Resolve(self, other, args, message, &p)) return;                         \
    const JointArgs a(args, kinds);                                               \
    const float* F = a.f;                                                         \
    const bool* B = a.b;                                                          \
    RValue_SetReal(&result, call);                                                \
  }

// The create functions take the flags ahead of the numbers, so B[6], the last script argument
// here, is passed before F[2]. Among these constructors only the revolute one converts angles: 90
// in F[4] arrives as about 1.5708.
JOINT_BUILTIN(F_Distance, "physics_joint_distance_create: An instance does not have an associated physics representation",
              "ffffb", PhysicsJoint_CreateDistance(p.world, p.a, p.b, B[6], F[2], F[3], F[4], F[5]))
JOINT_BUILTIN(F_Rope, "physics_rope_distance_create: An instance does not have an associated physics representation",
              "fffffb", PhysicsJoint_CreateRope(p.world, p.a, p.b, B[7], F[2], F[3], F[4], F[5], F[6]))
JOINT_BUILTIN(F_Revolute,
              "physics_joint_revolute_create: An instance does not have an associated physics representation",
              "ffffbffbb",
              PhysicsJoint_CreateRevolute(p.world, p.a, p.b, B[6], B[9], B[10], F[2], F[3], Radians(F[4]),
                                          Radians(F[5]), F[7], F[8]))
JOINT_BUILTIN(F_Prismatic,
              "physics_joint_prismatic_create: An instance does not have an associated physics representation",
              "ffffffbffbb",
              PhysicsJoint_CreatePrismatic(p.world, p.a, p.b, B[8], B[11], B[12], F[2], F[3], F[4], F[5], F[6], F[7],
                                           F[9], F[10]))
JOINT_BUILTIN(F_Pulley, "physics_joint_pulley_create: An instance does not have an associated physics representation",
              "fffffffffb",
              PhysicsJoint_CreatePulley(p.world, p.a, p.b, B[11], F[2], F[3], F[4], F[5], F[6], F[7], F[8], F[9],
                                        F[10]))
JOINT_BUILTIN(F_Wheel, "physics_joint_wheel_create: An instance does not have an associated physics representation",
              "ffffbffffb",
              PhysicsJoint_CreateWheel(p.world, p.a, p.b, B[6], B[11], F[2], F[3], F[4], F[5], F[7], F[8], F[9],
                                       F[10]))
JOINT_BUILTIN(F_Weld, "physics_joint_weld_create: An instance does not have an associated physics representation",
              "fffffb", PhysicsJoint_CreateWeld(p.world, p.a, p.b, B[7], F[2], F[3], F[4], F[5], F[6]))
JOINT_BUILTIN(F_Friction,
              "physics_joint_friction_create: An instance does not have an associated physics representation",
              "ffffb", PhysicsJoint_CreateFriction(p.world, p.a, p.b, B[6], F[2], F[3], F[4], F[5]))
#undef JOINT_BUILTIN

void F_Gear(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  RValue_SetReal(&result, -1);
  Pair p;
  PhysicsJoint* j1 = nullptr;
  PhysicsJoint* j2 = nullptr;
  constexpr const char* kNoBody =
      "physics_joint_gear_create: An instance does not have an associated physics representation";
  if (!Resolve(self, other, args, kNoBody, &p, true, &j1, &j2)) {
    return;
  }
  // The two bodies only had to pass the checks; the gear itself is made from the two joints and
  // argument 4.
  RValue_SetReal(&result, PhysicsJoint_CreateGear(p.world, *j1, *j2, QkGetFloat(args, 4)));
}

// Raises the error itself, so callers only test the pointer. They read their other arguments after
// that test, and a bad type there goes unreported when the joint is missing.
PhysicsJoint* JointArg(RValue* args) {
  PhysicsJoint* j = PhysicsJoint_Find(QkGetInt32(args, 0));
  if (j == nullptr) Code_ErrorText(kNoJoint);
  return j;
}
void F_EnableMotor(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (PhysicsJoint* j = JointArg(args)) PhysicsJoint_EnableMotor(*j, QkGetBool(args, 1));
}
void F_GetValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // An unknown joint leaves 0 here, not the -1 of the constructors.
  RValue_SetReal(&result, 0);
  if (PhysicsJoint* j = JointArg(args)) {
    RValue_SetReal(&result, PhysicsJoint_GetValue(*j, QkGetInt32(args, 1), Physics_CurrentWorld()));
  }
}
void F_SetValue(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (PhysicsJoint* j = JointArg(args)) {
    PhysicsJoint_SetValue(*j, QkGetInt32(args, 1), QkGetFloat(args, 2), Physics_CurrentWorld());
  }
}
void F_Delete(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPhysicsWorld* w = Physics_CurrentWorld();
  if (w == nullptr) {
    Code_ErrorText(kNoWorld);
    return;
  }
  // The id goes straight on without JointArg, so this function raises no error of its own for an
  // unknown joint.
  PhysicsJoint_Delete(w, QkGetInt32(args, 0));
}

// The last column is the argument count: two instances plus the length of the kind string, such as
// 2 + 5 = 7 for the distance joint. Change both together.
const BuiltinRow kRows[] = {
    {"physics_joint_distance_create", F_Distance, 7},
    {"physics_joint_rope_create", F_Rope, 8},
    {"physics_joint_revolute_create", F_Revolute, 11},
    {"physics_joint_prismatic_create", F_Prismatic, 13},
    {"physics_joint_pulley_create", F_Pulley, 12},
    {"physics_joint_wheel_create", F_Wheel, 12},
    {"physics_joint_gear_create", F_Gear, 5},
    {"physics_joint_weld_create", F_Weld, 8},
    {"physics_joint_friction_create", F_Friction, 7},
    {"physics_joint_enable_motor", F_EnableMotor, 2},
    {"physics_joint_get_value", F_GetValue, 2},
    {"physics_joint_set_value", F_SetValue, 3},
    {"physics_joint_delete", F_Delete, 1},
};

}  // namespace

BuiltinGroup Physics_JointBuiltins() { return BuiltinGroup_Of(kRows); }
