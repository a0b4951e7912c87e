// The collision query builtins as compiled code calls them: which instances a
// point, rectangle, circle, line or moved caller meets for each kind of target,
// the ids a list form delivers and their order.
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "run/collision_fixture.h"
#include "runtime/boot/init_functions.h"
#include "runtime/builtins/builtin_families.h"
#include "runtime/data/builtins/ds_builtins.h"
#include "runtime/data/ds_ext.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_tables.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/value/array_ref.h"
#include "script/script_test_support.h"

using script_test::Real;

namespace {

constexpr int32_t kAll = -3;

class CollisionQueryBuiltins : public CollisionFixture {
 protected:
  void SetUp() override {
    CollisionFixture::SetUp();
    // Once for the table, as the runner registers them (the list forms fill
    // data-structure lists): a family registered again raises for each name.
    InitKwLFunctions();
    AddSprite(0, 10, 10);
    for (int32_t object : {0, 1, 2}) AddObject(object, OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_BOX_TRACKED,
                                               object == 1 ? 0 : -1)->m_spriteIndex = 0;
    Object_ResolveAll();
    // Boxes 10 wide along y 0..9: a (object 0) at x 0, b (object 1, a child of 0)
    // at 20, c (object 2) at 40 and the caller (object 0) at 60.
    a = Make(0, 0, 0);
    b = Make(1, 20, 0);
    c = Make(2, 40, 0);
    me = Make(0, 60, 0);
  }
  void TearDown() override {
    DS_FreeAll();
    CollisionFixture::TearDown();
  }

  RValue Call(const char* name, std::vector<RValue> args) {
    RValue result;
    RValue_SetReal(&result, 0);
    const int32_t index = Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Function_CallBuiltin(index, result, me, me, int(args.size()), args.data());
    for (RValue& v : args) RValue_Free(&v);
    return result;
  }
  // The id an instance reference (or a plain number) names.
  static int32_t Id(const RValue& v) {
    return RValue_Kind(&v) == VALUE_REF ? int32_t(uint32_t(v.i64)) : int32_t(v.real);
  }
  static std::vector<int32_t> ListIds(int32_t list) {
    std::vector<int32_t> ids;
    CDS_List* l = DS_GetList(list);
    for (int32_t i = 0; i < l->Size(); ++i) ids.push_back(Id(*l->GetItem(i)));
    return ids;
  }

  CInstance *a = nullptr, *b = nullptr, *c = nullptr, *me = nullptr;
};

TEST_F(CollisionQueryBuiltins, ListFormsDeliverIdsNearestFirst) {
  const int32_t A = a->i_id, B = b->i_id, C = c->i_id, ME = me->i_id;
  // An array target of object 2 and object 1.
  auto pair = [] {
    RValue array;
    array.arr = ArrayRef_Create();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    RValue e = Real(2);
    ArrayRef_SetElement(&array, &e, nullptr, 0);
    e = Real(1);
    ArrayRef_SetElement(&array, &e, nullptr, 1);
    return array;
  };
  struct Case {
    const char* what;
    const char* builtin;
    std::vector<float> shape;  // the coordinates (and radius) before the target
    std::function<RValue()> target;
    bool notme;
    std::vector<int32_t> ids;  // ordered by distance from the reference point
  };
  const Case cases[] = {
      // Rectangle centre (32.5, 0): b 12.5 away, the caller 27.5, a 32.5.
      {"object with its children, not me", "collision_rectangle_list", {-5, -5, 70, 5}, [] { return Real(0); }, true,
       {B, A}},
      {"object with its children and me", "collision_rectangle_list", {-5, -5, 70, 5}, [] { return Real(0); }, false,
       {B, ME, A}},
      {"all", "collision_rectangle_list", {-5, -5, 70, 5}, [] { return Real(kAll); }, true, {C, B, A}},
      {"one instance", "collision_rectangle_list", {-5, -5, 70, 5}, [=] { return Real(C); }, false, {C}},
      {"an object of no child", "collision_rectangle_list", {-5, -5, 70, 5}, [] { return Real(2); }, false, {C}},
      {"an array of objects", "collision_rectangle_list", {-5, -5, 70, 5}, pair, false, {C, B}},
      {"nothing there", "collision_rectangle_list", {200, 200, 210, 210}, [] { return Real(kAll); }, false, {}},
      {"point", "collision_point_list", {25, 5}, [] { return Real(0); }, false, {B}},
      {"point between boxes", "collision_point_list", {35, 5}, [] { return Real(kAll); }, false, {}},
      {"circle", "collision_circle_list", {45, 5, 6}, [] { return Real(kAll); }, false, {C}},
      {"circle reaching two", "collision_circle_list", {35, 5, 7}, [] { return Real(kAll); }, false, {C, B}},
      {"ellipse", "collision_ellipse_list", {12, 0, 38, 9}, [] { return Real(kAll); }, false, {B}},
      // A line orders from its first end.
      {"line", "collision_line_list", {100, 5, -10, 5}, [] { return Real(kAll); }, false, {ME, C, B, A}},
      {"line not me", "collision_line_list", {100, 5, -10, 5}, [] { return Real(0); }, true, {B, A}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int32_t list = DsExt_ListCreate();
    std::vector<RValue> args;
    for (float f : k.shape) args.push_back(Real(f));
    args.push_back(k.target());
    args.push_back(Real(0));  // not precise
    args.push_back(Real(k.notme ? 1 : 0));
    args.push_back(Real(list));
    args.push_back(Real(1));  // ordered
    RValue count = Call(k.builtin, std::move(args));
    EXPECT_EQ(int32_t(count.real), int32_t(k.ids.size()));
    EXPECT_EQ(ListIds(list), k.ids);
  }
}

TEST_F(CollisionQueryBuiltins, UnorderedListsKeepCollectionOrderAndAppend) {
  const int32_t list = DsExt_ListCreate();
  RValue first = Call("collision_point_list", {Real(45), Real(5), Real(kAll), Real(0), Real(0), Real(list), Real(0)});
  RValue second = Call("collision_point_list", {Real(5), Real(5), Real(kAll), Real(0), Real(0), Real(list), Real(0)});
  EXPECT_EQ(first.real, 1);
  EXPECT_EQ(second.real, 1);
  EXPECT_EQ(ListIds(list), (std::vector<int32_t>{c->i_id, a->i_id}));
}

TEST_F(CollisionQueryBuiltins, SingleResultsAndPlaceQueries) {
  EXPECT_EQ(Id(Call("collision_point", {Real(45), Real(5), Real(kAll), Real(0), Real(0)})), c->i_id);
  EXPECT_EQ(Id(Call("collision_point", {Real(300), Real(300), Real(kAll), Real(0), Real(0)})), -4);
  EXPECT_EQ(Id(Call("collision_rectangle", {Real(41), Real(1), Real(42), Real(2), Real(2), Real(0), Real(0)})),
            c->i_id);
  // notme leaves the caller out even when it alone is there.
  EXPECT_EQ(Id(Call("collision_point", {Real(65), Real(5), Real(0), Real(0), Real(1)})), -4);
  EXPECT_EQ(Id(Call("instance_position", {Real(25), Real(5), Real(0)})), b->i_id);

  // The place queries move the caller's box: at x 35 it spans 35..44 and meets c only.
  EXPECT_EQ(Id(Call("instance_place", {Real(35), Real(0), Real(kAll)})), c->i_id);
  EXPECT_EQ(Call("place_meeting", {Real(35), Real(0), Real(1)}).real, 0);
  EXPECT_EQ(Call("place_meeting", {Real(15), Real(0), Real(1)}).real, 1);
  EXPECT_EQ(Call("place_empty", {Real(35), Real(0)}).real, 0);
  EXPECT_EQ(Call("place_empty", {Real(85), Real(0)}).real, 1);
  EXPECT_EQ(Call("position_meeting", {Real(5), Real(5), Real(0)}).real, 1);
  EXPECT_EQ(Call("position_empty", {Real(35), Real(5)}).real, 1);
  // The caller is back where it was.
  EXPECT_EQ(me->i_x, 60);
  const int32_t list = DsExt_ListCreate();
  // At x 5 the box spans 5..14 and meets a; at 45 it meets c (and not itself).
  EXPECT_EQ(Call("instance_place_list", {Real(5), Real(0), Real(kAll), Real(list), Real(1)}).real, 1);
  EXPECT_EQ(Call("instance_place_list", {Real(45), Real(0), Real(kAll), Real(list), Real(1)}).real, 1);
  EXPECT_EQ(ListIds(list), (std::vector<int32_t>{a->i_id, c->i_id}));
}

// The point queries against an instance named by its id (alone or in an
// array), as the game's sensor probes ask them: the box as the instance has it
// now, whatever changed it since the last query, and the whole-pixel edges.
TEST_F(CollisionQueryBuiltins, PointQueriesOnAnInstanceIdSeeItsBoxAsItIsNow) {
  AddSprite(1, 30, 30);
  struct Case {
    const char* name;
    bool whole;
    std::function<void()> change;
    float x, y;
    bool hits;
  };
  const Case cases[] = {
      {"inside", false, [] {}, 45, 5, true},
      {"on the right edge", false, [] {}, 50, 5, false},
      {"inside the last whole pixel", true, [] {}, 49.5f, 5, true},
      {"on the right edge, whole pixels", true, [] {}, 50, 5, false},
      {"moved there since", false, [&] { Move(c, 100, 0); }, 105, 5, true},
      {"moved away since", false, [&] { Move(c, 100, 0); }, 45, 5, false},
      {"scaled since", false, [&] { c->SetImageXScale(2); }, 55, 5, true},
      {"given a larger mask since", false, [&] { c->SetMaskIndex(1); }, 45, 25, true},
      {"deactivated", false, [&] { c->i_flags |= INSTANCE_FLAG_DEACTIVATED; }, 45, 5, false},
  };
  for (const Case& k : cases) {
    g_Options.bits = k.whole ? uint64_t(1) << kOptionCollisionMode : 0;
    c->SetPosition(40, 0);
    c->SetImageXScale(1);
    c->SetMaskIndex(-1);
    c->i_flags &= ~INSTANCE_FLAG_DEACTIVATED;
    c->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;  // the box as this case's pixel mode makes it
    c->UpdateBoundingBox(true);
    k.change();
    const int32_t expected = k.hits ? c->i_id : -4;
    RValue array;
    array.arr = ArrayRef_Create();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    RValue noone = Real(-4), id = Real(c->i_id);
    RValue_SetIndexed(&array, &noone, me, 0);
    RValue_SetIndexed(&array, &id, me, 1);
    RValue arrayCopy;
    RValue_CopyNew(&arrayCopy, &array);
    EXPECT_EQ(Id(Call("instance_position", {Real(k.x), Real(k.y), Real(c->i_id)})), expected) << k.name;
    EXPECT_EQ(Id(Call("instance_position", {Real(k.x), Real(k.y), array})), expected) << k.name;
    EXPECT_EQ(Call("position_meeting", {Real(k.x), Real(k.y), arrayCopy}).real, k.hits ? 1 : 0) << k.name;
    EXPECT_EQ(Id(Call("collision_point", {Real(k.x), Real(k.y), Real(c->i_id), Real(1), Real(0)})), expected)
        << k.name;
  }
  // notme leaves the caller out when it is named by its id.
  EXPECT_EQ(Id(Call("collision_point", {Real(65), Real(5), Real(me->i_id), Real(0), Real(1)})), -4);
  EXPECT_EQ(Id(Call("collision_point", {Real(65), Real(5), Real(me->i_id), Real(0), Real(0)})), me->i_id);
}

// move_and_collide: the array of what was met (each once), the clamp band and
// the slides; the caller at 60 with boxes 10 wide, c spanning 40..49.
TEST_F(CollisionQueryBuiltins, MoveAndCollideStopsAtWhatItMeetsAndReportsItOnce) {
  auto ids = [](RValue v) {
    std::vector<int32_t> out;
    EXPECT_EQ(RValue_Kind(&v), uint32_t(VALUE_ARRAY));
    for (int32_t i = 0; v.arr != nullptr && i < v.arr->length; ++i) out.push_back(Id(v.arr->items[i]));
    RValue_Free(&v);
    return out;
  };
  // Free and not moving: nothing met, nowhere gone.
  EXPECT_EQ(ids(Call("move_and_collide", {Real(0), Real(0), Real(kAll)})), std::vector<int32_t>{});
  EXPECT_EQ(me->i_x, 60);
  // Twenty to the right within a band of 3: the move stops at the band's edge.
  EXPECT_EQ(ids(Call("move_and_collide", {Real(20), Real(0), Real(kAll), Real(4), Real(0), Real(0), Real(3),
                                          Real(-1)})),
            std::vector<int32_t>{});
  EXPECT_EQ(me->i_x, 63);
  EXPECT_EQ(me->i_y, 0);
  // From 55, ten to the left in steps of 2.5 runs into c: it is reported once and
  // the caller stops short of it.
  me->SetPosition(55, 0);
  EXPECT_EQ(ids(Call("move_and_collide", {Real(-10), Real(0), Real(2)})), std::vector<int32_t>{c->i_id});
  EXPECT_GT(me->i_x, 49);
  EXPECT_LT(me->i_x, 55);
  EXPECT_EQ(me->i_y, 0);
  // Already overlapping: only what is there, and no move.
  me->SetPosition(45, 0);
  EXPECT_EQ(ids(Call("move_and_collide", {Real(5), Real(0), Real(kAll)})), std::vector<int32_t>{c->i_id});
  EXPECT_EQ(me->i_x, 45);
  // noone meets nothing.
  EXPECT_EQ(ids(Call("move_and_collide", {Real(5), Real(0), Real(-4)})), std::vector<int32_t>{});
  EXPECT_EQ(me->i_x, 45);
}

// A speed that is no number or too large to give a direction moves nothing; an
// offset that is no number slides nowhere. The caller stays a number either way.
TEST_F(CollisionQueryBuiltins, MoveAndCollideWithoutAFiniteSpeedStaysWhereItIs) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  struct Case {
    const char* what;
    std::vector<double> args;  // hspd, vspd, then iterations, xoff, yoff
  } cases[] = {
      {"no number across", {nan, 0}},
      {"no number down", {0, nan}},
      {"infinite", {inf, 0}},
      {"minus infinite down", {0, -inf}},
      {"too large to square", {3e38, 3e38}},
  };
  for (const Case& c : cases) {
    me->SetPosition(60, 0);
    std::vector<RValue> args = {Real(c.args[0]), Real(c.args[1]), Real(kAll)};
    RValue met = Call("move_and_collide", std::move(args));
    EXPECT_EQ(met.arr != nullptr ? met.arr->length : 0, 0) << c.what;
    RValue_Free(&met);
    EXPECT_EQ(me->i_x, 60) << c.what;
    EXPECT_EQ(me->i_y, 0) << c.what;
  }
  // Against c with an offset of no number: c is met, the caller stays a number.
  me->SetPosition(52, 0);
  RValue met = Call("move_and_collide", {Real(-10), Real(0), Real(kAll), Real(2), Real(nan), Real(1)});
  RValue_Free(&met);
  EXPECT_TRUE(std::isfinite(me->i_x));
  EXPECT_TRUE(std::isfinite(me->i_y));
}

// The iteration count a script gives is bounded: two billion run as the bound,
// each step the move over the bound's count. (Unbounded, this call would test
// places for hours: the guard ends the program long before that.)
TEST_F(CollisionQueryBuiltins, MoveAndCollideRunsAtMostItsBoundOfIterations) {
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> held(lock);
    if (!changed.wait_for(held, std::chrono::seconds(300), [&] { return done; })) {
      std::fprintf(stderr, "move_and_collide still running after 300 s: its iterations are not bounded\n");
      std::abort();
    }
  });
  me->SetPosition(60, 0);
  RValue met = Call("move_and_collide", {Real(2048), Real(0), Real(kAll), Real(2147483647)});
  {
    const std::lock_guard<std::mutex> held(lock);
    done = true;
  }
  changed.notify_all();
  guard.join();
  RValue_Free(&met);
  EXPECT_EQ(me->i_x, 60 + 2048);  // 1024 steps of 2, nothing in the way
}

TEST_F(CollisionQueryBuiltins, ABadListOrTargetIsAnError) {
  g_CodeErrorSwallow = true;
  g_CodeErrorFlag = false;
  Call("collision_point_list", {Real(5), Real(5), Real(kAll), Real(0), Real(0), Real(999), Real(0)});
  EXPECT_TRUE(g_CodeErrorFlag);
  g_CodeErrorFlag = false;
  // A reference of another kind (a layer) is refused.
  RValue layer;
  RValue_SetRef(&layer, 0x08000006, 3);
  Call("collision_point", {Real(5), Real(5), layer, Real(0), Real(0)});
  EXPECT_TRUE(g_CodeErrorFlag);
  g_CodeErrorFlag = false;
  g_CodeErrorSwallow = false;
}

}  // namespace
