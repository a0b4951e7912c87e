/*
 * Answers the collision builtins by turning script arguments into a query, running it against
 * instances and tilemaps, and writing back a reference, a count or a truth value. Shape and
 * position handlers pack their arguments into a small query struct, then ForEachForm decodes the
 * target, or each array element, into a tilemap or an instance number. Single-result forms stop at
 * the first hit. List forms gather every hit in a HitCollector before Deliver fills the user's
 * ds_list, so sorting never touches entries already there. Place queries all go through
 * Instance_PlaceTarget except place_free and the two-argument place_empty.
 */
#include "runtime/run/builtins/collision_builtins.h"

#include <algorithm>
#include <vector>

#include "runtime/data/ds_list.h"
#include "runtime/data/ds_tables.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/run/collision_queries.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/spatial_index.h"
#include "runtime/value/array_ref.h"
#include "runtime/value/instance.h"
#include "runtime/run/tilemap_access.h"
#include "runtime/run/tilemap_collision.h"

namespace {

// Read as a payload this is tag -1 with index -1, so a reference with a non-negative tag can't
// equal it, even when its index is negative.
constexpr int64_t kNoHit = -1;

// The tag fills the upper 32 bits and the index the lower 32. The index goes through uint32_t
// because a negative one would otherwise sign-extend over the tag: tag 1 with index -1 gives
// 0x00000001FFFFFFFF.
int64_t RefPayload(int32_t tag, int32_t index) { return int64_t((uint64_t(uint32_t(tag)) << 32) | uint32_t(index)); }
// Undoes the lower half of RefPayload, so a negative index comes back negative.
int32_t Low32(int64_t payload) { return int32_t(uint32_t(uint64_t(payload))); }

// Only stores the three fields and releases nothing, so it fits a fresh value or a result that
// owns nothing.
void SetRefPayload(RValue& result, int64_t payload) {
  result.i64 = payload;
  result.flags = 0;
  result.kind = VALUE_REF;
}

// Hits in the order the queries produce them: instances as pointer values,
// tilemaps as their references.
class HitCollector : public CollisionList {
 public:
  struct Hit {
    CInstance* instance;  // null for a tilemap
    int64_t payload;      // the reference delivered
  };
  // Takes what it needs out of the value at once and keeps no pointer to it. Values of other kinds
  // are dropped, and duplicates are not looked for: an instance added twice is counted and
  // delivered twice.
  void Add(RValue* value) override {
    if (RValue_Kind(value) == VALUE_PTR) {
      auto* instance = static_cast<CInstance*>(value->ptr);
      hits.push_back({instance, RefPayload(world_ref::kInstance, instance->i_id)});
    } else if (RValue_Kind(value) == VALUE_REF) {
      hits.push_back({nullptr, value->i64});
    }
  }
  std::vector<Hit> hits;
};

// Into the user's list: in collection order, or by ascending squared distance of
// the instance's position (a tilemap's own position) from the reference point.
void Deliver(CDS_List* list, const HitCollector& c, bool ordered, float refX, float refY) {
  // The distance is worked out for unordered delivery too, where it is simply not used.
  std::vector<std::pair<float, int64_t>> out;
  out.reserve(c.hits.size());
  for (const HitCollector::Hit& h : c.hits) {
    // A tilemap that isn't found in the target room keeps (0, 0) as its position and is ranked
    // from there.
    float x = 0, y = 0;
    if (h.instance != nullptr) {
      x = h.instance->i_x;
      y = h.instance->i_y;
    } else if (const CLayerTilemapElement* map = Tilemap_Find(Layer_GetTargetRoom(), Low32(h.payload))) {
      x = map->x;
      y = map->y;
    }
    // The squared distance ranks the same as the real one and saves the root: an instance at (13,
    // 14) seen from (10, 10) gets 9 + 16 = 25.
    const float dx = x - refX, dy = y - refY;
    out.emplace_back(dx * dx + dy * dy, h.payload);
  }
  if (ordered) {
    // std::sort is not stable, so hits at equal distance may come out in either order.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  // The list is not cleared first; hits go in after whatever it already holds.
  for (const auto& [distance, payload] : out) {
    RValue v;
    SetRefPayload(v, payload);
    list->Add(&v);
  }
}

// One target form: a tilemap element id, or an integer instance target.
struct TargetForm {
  bool tilemap;
  int32_t value;
};

// The integer target of a value that is not a tilemap reference; a reference of
// a foreign type is an error (then, while errors are swallowed, read as a number).
int32_t IntegerTarget(const RValue* v, const char* errorName) {
  if (RValue_Kind(v) == VALUE_REF) {
    const int32_t tag = RValue_RefTag(v);
    if (tag != world_ref::kInstance && tag != world_ref::kObject) {
      Code_Error("%s being called with handle that isn't a tilemap, instance or object %d\n", errorName, tag);
    }
    // The tag is dropped here, so from now on only the number tells an object from an instance.
    // The position queries do that by comparing it with kTargetFirstInstanceId.
    return int32_t(uint32_t(uint64_t(v->i64)));
  }
  return QkGetInt32(v, 0);
}

// A tilemap is recognised only by its reference. A plain number is taken as an instance target
// even if it equals a tilemap's element id.
TargetForm FormOf(const RValue* v, const char* errorName) {
  if (RValue_Kind(v) == VALUE_REF && RValue_RefTag(v) == world_ref::kTilemap) {
    return {true, int32_t(uint32_t(uint64_t(v->i64)))};
  }
  return {false, IntegerTarget(v, errorName)};
}

// Calls f(form) for the target or each element of an array target, in index
// order, until f answers true.
template <class F>
void ForEachForm(const RValue* target, const char* errorName, F f) {
  // Arrays are opened one level deep: an element that is itself an array goes to FormOf like any
  // other value.
  if (RValue_Kind(target) != VALUE_ARRAY) {
    f(FormOf(target, errorName));
    return;
  }
  const ArrayRef* array = target->arr;
  // A null or empty array never calls f, so callers must set their "nothing found" answer before
  // the walk.
  for (int32_t i = 0; array != nullptr && i < array->length; ++i) {
    if (f(FormOf(&array->items[i], errorName))) return;
  }
}

enum class Shape { Point, Rectangle, Ellipse, Line };

// One shape query with its flags; tree -1 searches every tree (point, ellipse).
struct ShapeQuery {
  // QueryInstances reads tree only for rectangles and lines; the value that point and ellipse
  // queries carry has no effect. A point leaves x2 and y2 at 0, also unread.
  Shape shape;
  float x1, y1, x2, y2;
  bool precise, notme;
  int32_t tree;
};

// With a null list the caller wants the returned instance. With a list the hits arrive through it,
// and ShapeList ignores the return value.
CInstance* QueryInstances(QkObjectBase* self, int32_t target, const ShapeQuery& q, CollisionList* list) {
  switch (q.shape) {
    case Shape::Point:
      return Collision_Point(self, target, q.precise, q.notme, list, q.x1, q.y1);
    case Shape::Rectangle:
      return Collision_Rectangle(self, q.tree, target, q.precise, q.notme, list, q.x1, q.y1, q.x2, q.y2);
    case Shape::Ellipse:
      return Collision_Ellipse(self, target, q.precise, q.notme, list, q.x1, q.y1, q.x2, q.y2);
    case Shape::Line:
      return Collision_Line(self, q.tree, target, q.precise, q.notme, list, q.x1, q.y1, q.x2, q.y2);
  }
  return nullptr;
}

// The tilemap counterpart of QueryInstances. notme and tree play no part here, and a point test
// doesn't pass precise either.
bool QueryTilemap(int32_t id, const ShapeQuery& q, CollisionList* list) {
  switch (q.shape) {
    case Shape::Point:
      return Tilemap_PointPlace(id, list, q.x1, q.y1);
    case Shape::Rectangle:
      return Tilemap_CollisionRect(id, list, q.precise, q.x1, q.y1, q.x2, q.y2);
    case Shape::Ellipse:
      return Tilemap_CollisionEllipse(id, list, q.precise, q.x1, q.y1, q.x2, q.y2);
    case Shape::Line:
      return Tilemap_CollisionLine(id, list, q.precise, q.x1, q.y1, q.x2, q.y2);
  }
  return false;
}

// The first hit over the target forms, or no instance.
void FirstHit(RValue& result, QkObjectBase* self, const RValue* target, const ShapeQuery& q, const char* errorName) {
  // Written before the walk so that an empty array, or one in which nothing is hit, still yields a
  // noone reference.
  SetRefPayload(result, RefPayload(world_ref::kInstance, kInstanceNoone));
  // Array order decides the winner, not distance: if the first and third elements would both hit,
  // the first is returned and the third is never tested.
  ForEachForm(target, errorName, [&](const TargetForm& form) {
    if (form.tilemap) {
      if (!QueryTilemap(form.value, q, nullptr)) return false;
      SetRefPayload(result, RefPayload(world_ref::kTilemap, form.value));
      return true;
    }
    CInstance* hit = QueryInstances(self, form.value, q, nullptr);
    if (hit == nullptr) return false;
    SetRefPayload(result, RefPayload(world_ref::kInstance, hit->i_id));
    return true;
  });
}

// The list forms: looks up the list first, collects every hit of every form,
// returns their number and delivers them.
// An ordered argument that was not passed (instance_position_list is registered
// with four) leaves the hits in collection order.
template <class Collect>
void ListHits(RValue& result, int argc, RValue* args, int listArg, int orderedArg, float refX, float refY,
              Collect collect) {
  CDS_List* list = DS_GetList(QkGetInt32(args, listArg));
  // Without a list no query runs and result stays as it came in, not set to 0.
  if (list == nullptr) return;
  HitCollector hits;
  collect(&hits);
  // This counts the hits of this call, not the length of the user's list, which may have held
  // entries before.
  RValue_SetReal(&result, double(hits.hits.size()));
  // argc must be tested before the argument is read: with four arguments, instance_position_list
  // has no args[4].
  Deliver(list, hits, argc > orderedArg && QkGetBool(args, orderedArg), refX, refY);
}

void ShapeList(RValue& result, QkObjectBase* self, int argc, RValue* args, int targetArg, const ShapeQuery& q,
               const char* errorName, float refX, float refY) {
  // precise and notme sit between the target and the list, hence the fixed offsets. For a
  // rectangle the target is argument 4, so the list is 7 and ordered is 8, nine arguments in all.
  ListHits(result, argc, args, targetArg + 3, targetArg + 4, refX, refY, [&](HitCollector* hits) {
    ForEachForm(&args[targetArg], errorName, [&](const TargetForm& form) {
      if (form.tilemap) QueryTilemap(form.value, q, hits);
      else QueryInstances(self, form.value, q, hits);
      // Answering false keeps the walk going, so every element adds its hits.
      return false;
    });
  });
}

int32_t TreeOf(CInstance* self) { return SpatialIndex_TreeIndexFor(self); }

// With flags false, arguments 3 and 4 are not read and both settings are false.
ShapeQuery PointQuery(const RValue* args, bool flags) {
  return {Shape::Point, QkGetFloat(args, 0), QkGetFloat(args, 1), 0, 0, flags && QkGetBool(args, 3),
          flags && QkGetBool(args, 4), 3};
}
// Expects the layout shared by rectangle, ellipse and line: four coordinates, the target at 4,
// precise at 5, notme at 6. The coordinates are passed on in the order given, which a line depends
// on for its start point.
ShapeQuery BoxQuery(Shape shape, CInstance* self, const RValue* args) {
  return {shape, QkGetFloat(args, 0), QkGetFloat(args, 1), QkGetFloat(args, 2), QkGetFloat(args, 3),
          QkGetBool(args, 5), QkGetBool(args, 6), shape == Shape::Ellipse ? 3 : TreeOf(self)};
}
// A circle is run as the ellipse filling its bounding box: centre (100, 50) with radius 20 becomes
// (80, 30) to (120, 70). With one coordinate fewer than a box, its flags sit at 4 and 5.
ShapeQuery CircleQuery(const RValue* args) {
  const float x = QkGetFloat(args, 0), y = QkGetFloat(args, 1), r = QkGetFloat(args, 2);
  return {Shape::Ellipse, x - r, y - r, x + r, y + r, QkGetBool(args, 4), QkGetBool(args, 5), 3};
}

// ---- shape queries ----

void F_CollisionPoint(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  FirstHit(result, Instance_AsObject(self), &args[2], PointQuery(args, true), "collision_point");
}
void F_CollisionPointList(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  const ShapeQuery q = PointQuery(args, true);
  ShapeList(result, Instance_AsObject(self), argc, args, 2, q, "collision_point_list", q.x1, q.y1);
}
void F_CollisionRectangle(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  FirstHit(result, Instance_AsObject(self), &args[4], BoxQuery(Shape::Rectangle, self, args), "collision_rectangle");
}
void F_CollisionRectangleList(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  const ShapeQuery q = BoxQuery(Shape::Rectangle, self, args);
  // Ordering is measured from the middle of the rectangle: (0, 0) to (100, 50) ranks hits from
  // (50, 25).
  ShapeList(result, Instance_AsObject(self), argc, args, 4, q, "collision_rectangle_list", (q.x1 + q.x2) / 2,
            (q.y1 + q.y2) / 2);
}
void F_CollisionEllipse(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  FirstHit(result, Instance_AsObject(self), &args[4], BoxQuery(Shape::Ellipse, self, args), "Collision test");
}
void F_CollisionEllipseList(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  const ShapeQuery q = BoxQuery(Shape::Ellipse, self, args);
  ShapeList(result, Instance_AsObject(self), argc, args, 4, q, "Collision test", (q.x1 + q.x2) / 2, (q.y1 + q.y2) / 2);
}
void F_CollisionCircle(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  FirstHit(result, Instance_AsObject(self), &args[3], CircleQuery(args), "Collision test");
}
void F_CollisionCircleList(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  ShapeList(result, Instance_AsObject(self), argc, args, 3, CircleQuery(args), "Collision test", QkGetFloat(args, 0),
            QkGetFloat(args, 1));
}
void F_CollisionLine(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  FirstHit(result, Instance_AsObject(self), &args[4], BoxQuery(Shape::Line, self, args), "collision_line");
}
void F_CollisionLineList(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  const ShapeQuery q = BoxQuery(Shape::Line, self, args);
  // Ordering starts at the line's first point. It compares instance positions, not the places
  // where the line crosses them, so a large instance crossed early can still rank late.
  ShapeList(result, Instance_AsObject(self), argc, args, 4, q, "collision_line_list", q.x1, q.y1);
}

// ---- position queries (precise, no notme) ----

// instance_position: the caller's tree, no self exclusion.
struct PositionQuery {
  int32_t tree;
  float x, y;
};

// For a tilemap *hit is left untouched, so callers set it to null beforehand and check
// form.tilemap before using it.
bool PositionForm(const PositionQuery& p, const TargetForm& form, CollisionList* list, CInstance** hit) {
  if (form.tilemap) return Tilemap_PointPlace(form.value, list, p.x, p.y);
  // A single instance id with no list to fill is tested directly. Object targets, list queries and
  // calls made while no room is running go through Instance_Position.
  if (list == nullptr && form.value >= kTargetFirstInstanceId && g_RunRoom != nullptr) {
    *hit = Collision_PointOnInstanceId(nullptr, p.tree, form.value, true, false, p.x, p.y);
  } else {
    *hit = Instance_Position(p.tree, form.value, list, p.x, p.y);
  }
  return *hit != nullptr;
}

void InstancePositionAt(RValue& result, CInstance* self, float x, float y, const RValue* target) {
  SetRefPayload(result, RefPayload(world_ref::kInstance, kInstanceNoone));
  const PositionQuery p{TreeOf(self), x, y};
  ForEachForm(target, "instance_position", [&](const TargetForm& form) {
    CInstance* hit = nullptr;
    if (!PositionForm(p, form, nullptr, &hit)) return false;
    // hit is still null when a tilemap was met, so the form must be checked before i_id is read.
    SetRefPayload(result, form.tilemap ? RefPayload(world_ref::kTilemap, form.value)
                                       : RefPayload(world_ref::kInstance, hit->i_id));
    return true;
  });
}

void F_InstancePosition(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  const float x = QkGetFloat(args, 0), y = QkGetFloat(args, 1);
  InstancePositionAt(result, self, x, y, &args[2]);
}

void F_InstancePositionList(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  const PositionQuery p{TreeOf(self), QkGetFloat(args, 0), QkGetFloat(args, 1)};
  ListHits(result, argc, args, 3, 4, p.x, p.y, [&](HitCollector* hits) {
    ForEachForm(&args[2], "instance_position_list", [&](const TargetForm& form) {
      CInstance* hit = nullptr;
      // The return value is dropped on purpose: hits receives the results, and the walk must cover
      // every element.
      PositionForm(p, form, hits, &hit);
      return false;
    });
  });
}

bool PositionMeetingAt(CInstance* self, CInstance* other, float x, float y, const RValue* target) {
  bool met = false;
  // The form is taken by value because self and other are replaced in it by real instance ids.
  // This happens for each array element, whereas PlaceMeetingAt does it only for a target that is
  // itself a plain number.
  ForEachForm(target, "position_meeting", [&](TargetForm form) {
    if (!form.tilemap && form.value == kInstanceSelf) form.value = CInstance_GetId(Instance_AsObject(self));
    else if (!form.tilemap && form.value == kInstanceOther) form.value = CInstance_GetId(Instance_AsObject(other));
    bool hit;
    if (form.tilemap) {
      // Tilemaps, single instance ids and everything else each have their own test. The id test
      // passes a fixed 3, not the caller's tree as instance_position does.
      hit = Tilemap_PointPlace(form.value, nullptr, x, y);
    } else if (form.value >= kTargetFirstInstanceId && g_RunRoom != nullptr) {
      hit = Collision_PointOnInstanceId(Instance_Cast(Instance_AsObject(self)), 3, form.value, true, false, x, y) !=
            nullptr;
    } else {
      hit = Collision_Point(Instance_AsObject(self), form.value, true, false, nullptr, x, y) != nullptr;
    }
    if (hit) met = true;
    return hit;
  });
  return met;
}

void F_PositionMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  RValue_SetReal(&result, 0);
  const float x = QkGetFloat(args, 0), y = QkGetFloat(args, 1);
  if (PositionMeetingAt(self, other, x, y, &args[2])) RValue_SetReal(&result, 1);
}

void F_PositionEmpty(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  // Only instances are asked about; a tilemap under the point doesn't make the position non-empty.
  const bool any = Instance_Position(TreeOf(self), kInstanceAll, nullptr, QkGetFloat(args, 0), QkGetFloat(args, 1));
  RValue_SetReal(&result, any ? 0 : 1);
}

// ---- place queries ----

bool IsPlainNumber(const RValue* v) {
  // Bools and references are left out, so PlaceMeetingAt passes them on unchanged.
  const uint32_t kind = RValue_Kind(v);
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

void F_InstancePlace(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  const int64_t payload = Instance_PlaceTarget(Instance_AsObject(self), &args[2], QkGetFloat(args, 0),
                                               QkGetFloat(args, 1), nullptr);
  // The core reports a miss as -1, which is not a usable reference, so it is turned into noone
  // here.
  SetRefPayload(result, payload != kNoHit ? payload : RefPayload(world_ref::kInstance, kInstanceNoone));
}

void F_InstancePlaceList(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  const float x = QkGetFloat(args, 0), y = QkGetFloat(args, 1);
  // The value returned by Instance_PlaceTarget isn't needed; ListHits takes the count from the
  // collector.
  ListHits(result, argc, args, 3, 4, x, y, [&](HitCollector* hits) {
    Instance_PlaceTarget(Instance_AsObject(self), &args[2], x, y, hits, "instance_place_list");
  });
}

// self and other as plain numbers name the instances themselves.
bool PlaceMeetingAt(CInstance* self, CInstance* other, float x, float y, const RValue* target) {
  // Declared outside the branch because target may point at it until the final call returns.
  RValue resolved;
  if (IsPlainNumber(target)) {
    const int32_t value = QkGetInt32(target, 0);
    int32_t id = value;
    if (value == kInstanceSelf) id = CInstance_GetId(Instance_AsObject(self));
    else if (value == kInstanceOther) id = CInstance_GetId(Instance_AsObject(other));
    if (id != value) {
      RValue_SetReal(&resolved, id);
      target = &resolved;
    }
  }
  return Instance_PlaceTarget(Instance_AsObject(self), target, x, y, nullptr) != kNoHit;
}

void F_PlaceMeeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
  const float x = QkGetFloat(args, 0), y = QkGetFloat(args, 1);
  RValue_SetReal(&result, PlaceMeetingAt(self, other, x, y, &args[2]) ? 1 : 0);
}

void F_PlaceFree(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  RValue_SetReal(&result, CInstance::PlaceFree(Instance_AsObject(self), QkGetFloat(args, 0), QkGetFloat(args, 1)) ? 1 : 0);
}

void F_PlaceEmpty(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  const float x = QkGetFloat(args, 0), y = QkGetFloat(args, 1);
  bool empty;
  // The third argument is optional. With it only that target, possibly a tilemap or an array, must
  // be clear; without it the test covers all instances.
  if (argc >= 3) empty = Instance_PlaceTarget(Instance_AsObject(self), &args[2], x, y, nullptr) == kNoHit;
  else empty = CInstance::PlaceEmpty(Instance_AsObject(self), kInstanceAll, x, y);
  RValue_SetReal(&result, empty ? 1 : 0);
}

}  // namespace

int64_t Instance_PlaceTarget(QkObjectBase* self, const RValue* target, float x, float y, CollisionList* list,
                             const char* errorName) {
  int64_t payload = kNoHit;
  ForEachForm(target, errorName, [&](const TargetForm& form) {
    if (form.tilemap) {
      CInstance* caller = Instance_Cast(self);
      // A tilemap test needs a real instance to place. Without one the error is raised and true
      // ends the walk, so later elements are not tried and the payload stays -1.
      if (caller == nullptr) {
        Code_Error("current self is not an instance");
        return true;
      }
      // The query must stay on the left of the ||, since it is what fills the list; testing list
      // first would skip it. With a list the walk then always moves on to the next element.
      if (!Tilemap_InstancePlace(caller, form.value, list, true, x, y) || list != nullptr) return false;
      payload = RefPayload(world_ref::kTilemap, form.value);
      return true;
    }
    CInstance* hit = CInstance::InstancePlace(self, form.value, list, x, y);
    if (hit == nullptr) return false;
    payload = RefPayload(world_ref::kInstance, hit->i_id);
    return true;
  });
  return payload;
}

// The number in each row covers every argument its handler reads without looking at argc, so raise
// both copies when a handler starts reading further. Later arguments, such as the third of
// place_empty, are guarded by argc.
const BuiltinRow kCollisionBuiltins[] = {
    {"collision_point", Builtin_AtLeast<F_CollisionPoint, 5>, 5},
    {"collision_point_list", Builtin_AtLeast<F_CollisionPointList, 7>, 7},
    {"collision_rectangle", Builtin_AtLeast<F_CollisionRectangle, 7>, 7},
    {"collision_rectangle_list", Builtin_AtLeast<F_CollisionRectangleList, 9>, 9},
    {"collision_circle", Builtin_AtLeast<F_CollisionCircle, 6>, 6},
    {"collision_circle_list", Builtin_AtLeast<F_CollisionCircleList, 8>, 8},
    {"collision_ellipse", Builtin_AtLeast<F_CollisionEllipse, 7>, 7},
    {"collision_ellipse_list", Builtin_AtLeast<F_CollisionEllipseList, 9>, 9},
    {"collision_line", Builtin_AtLeast<F_CollisionLine, 7>, 7},
    {"collision_line_list", Builtin_AtLeast<F_CollisionLineList, 9>, 9},
    {"instance_position", Builtin_AtLeast<F_InstancePosition, 3>, 3},
    {"instance_position_list", Builtin_AtLeast<F_InstancePositionList, 4>, 4},
    {"instance_place", Builtin_AtLeast<F_InstancePlace, 3>, 3},
    {"instance_place_list", Builtin_AtLeast<F_InstancePlaceList, 5>, 5},
    {"place_meeting", Builtin_AtLeast<F_PlaceMeeting, 3>, 3},
    {"place_free", Builtin_AtLeast<F_PlaceFree, 2>, 2},
    {"place_empty", Builtin_AtLeast<F_PlaceEmpty, 2>, 2},
    {"position_meeting", Builtin_AtLeast<F_PositionMeeting, 3>, 3},
    {"position_empty", Builtin_AtLeast<F_PositionEmpty, 2>, 2},
};
// The header declares the array without a size, so the count has to be taken here, where the full
// definition is visible.
const size_t kCollisionBuiltinCount = sizeof(kCollisionBuiltins) / sizeof(kCollisionBuiltins[0]);

// result is dereferenced straight away and must not be null.
void Collision_InstancePositionAt(RValue* result, CInstance* self, float x, float y, const RValue* target) {
  InstancePositionAt(*result, self, x, y, target);
}
bool Collision_PositionMeetingAt(CInstance* self, CInstance* other, float x, float y, const RValue* target) {
  return PositionMeetingAt(self, other, x, y, target);
}
bool Collision_PlaceMeetingAt(CInstance* self, CInstance* other, float x, float y, const RValue* target) {
  return PlaceMeetingAt(self, other, x, y, target);
}
