// physics_raycast: a ray against the bodies of one or more targets, answered as an
// array of hit structs (the nearest only, or every hit in walk order).
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/physics/builtins/physics_builtins.h"
#include "runtime/physics/physics_instance.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/rvalue.h"
#include "runtime/value/struct.h"

namespace {

// Casts one ray at the bodies of the chosen instances and answers with an array of structs.
// F_Raycast checks the world and the argument count, gathers the targets, and walks the instances
// of each; every body struck fills a Hit, which Append turns into a struct at the next free index.
// With all hits wanted they are appended during the walk, otherwise the smallest fraction is kept
// and appended once at the end. When nothing is hit, the result is left as it came in.
struct Hit {
  float nx, ny, fraction;
  int32_t id;
};

void Append(RValue& result, CInstance* self, const Hit& hit, double x1, double y1, double x2, double y2,
            int32_t* count) {
  QkObjectBase* s = Struct_New();
  // Leaves before the count moves on, so a struct that could not be made leaves no gap in the
  // array.
  if (s == nullptr) return;
  s->AddRealMember("normalX", hit.nx, 0);
  s->AddRealMember("normalY", hit.ny, 0);
  // The point lies the given fraction along the ray: from x 100 to 300, a fraction of 0.25 gives
  // 150. It is worked out in the script's own coordinates, so no scale is needed.
  s->AddRealMember("hitpointX", x1 + (x2 - x1) * hit.fraction, 0);
  s->AddRealMember("hitpointY", y1 + (y2 - y1) * hit.fraction, 0);
  s->AddRealMember("fraction", hit.fraction, 0);
  s->AddRealMember("instance", hit.id, 0);
  RValue value{};
  Result_SetObject(value, s);
  RValue_SetIndexed(&result, &value, self, (*count)++);
}

void F_Raycast(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  CPhysicsWorld* world = Physics_CurrentWorld();
  if (world == nullptr) {
    Code_ErrorText("physics_raycast() The current room does not have a physics world representation");
    return;
  }
  // The row gives -1 as argument count, so the minimum is checked here before args[0] to args[4]
  // are read.
  if (argc < 5) {
    Code_ErrorText("physics_raycast() :: must have at least 5 parameters");
    return;
  }
  const double x1 = QkGetReal(args, 0), y1 = QkGetReal(args, 1);
  const double x2 = QkGetReal(args, 2), y2 = QkGetReal(args, 3);
  // An optional argument passed as undefined counts as left out: nearest hit only, and a maximum
  // fraction of 1, the full ray.
  const bool allHits = argc > 5 && RValue_Kind(&args[5]) != VALUE_UNDEFINED && QkGetBool(args, 5);
  const float maxFraction = argc > 6 && RValue_Kind(&args[6]) != VALUE_UNDEFINED ? float(QkGetReal(args, 6)) : 1.0f;

  std::vector<int32_t> targets;
  if (RValue_Kind(&args[4]) == VALUE_ARRAY) {
    ArrayRef* list = QkGetArray(args, 4, false);
    // A null array is treated like an empty one, and both end the call without an error.
    const int32_t n = list != nullptr ? ArrayRef_Length(list) : 0;
    for (int32_t i = 0; i < n; ++i) targets.push_back(QkGetInt32(list->items, i));
    if (targets.empty()) return;
  } else {
    targets.push_back(QkGetInt32(args, 4));
  }

  int32_t count = 0;
  bool haveBest = false;
  Hit best{};
  // Targets are not checked for overlap: an instance matched by two of them is reported twice when
  // all hits are wanted.
  for (int32_t target : targets) {
    WithIterator it;
    WithIterator::Init(&it, target, self, other, false);
    for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) {
      if (!Object_IsInstance(o)) continue;
      CInstance* in = Instance_Cast(o);
      if ((in->i_flags & 0x100001) == 0x100001 || in->i_physicsobject == nullptr) continue;
      Hit hit{0, 0, 0, in->i_id};
      if (!in->i_physicsobject->RayCast(float(x1), float(y1), float(x2), float(y2), maxFraction, &hit.nx,
                                         &hit.ny, &hit.fraction)) continue;
      if (allHits) {
        Append(result, self, hit, x1, y1, x2, y2, &count);
      } else if (!haveBest || hit.fraction < best.fraction) {
        best = hit;
        haveBest = true;
      }
    }
  }
  // haveBest stays false when all hits are wanted, so nothing is appended a second time.
  if (haveBest) Append(result, self, best, x1, y1, x2, y2, &count);
}

const BuiltinRow kRows[] = {
    {"physics_raycast", F_Raycast, -1},
};

}  // namespace

BuiltinGroup Physics_QueryBuiltins() { return BuiltinGroup_Of(kRows); }
