// Object event lists and the collision-pair table: which objects are listed, which
// are marked as colliding, when pairs are kept; and, in a running game, that the
// marks let collision events reach the objects that have them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "run/run_fixture.h"
#include "runtime/platform/game_header.h"
#include "runtime/run/collision_events.h"
#include "runtime/run/event.h"
#include "runtime/script/code_execute.h"
#include "runtime/value/object_def.h"
#include "runtime/world/object_lists.h"
#include "support/capture_console.h"

namespace {

class ObjectLists : public ::testing::Test {
 protected:
  void SetUp() override {
    Object_CreateTable();
    m_savedOptions = g_GameHeader.optionFlagsWord;
    g_GameHeader.optionFlagsWord = 0;
  }
  void TearDown() override {
    ObjectLists_Free();
    Object_DeleteAll();
    g_ObjectAnyManaged = false;
    g_GameHeader.optionFlagsWord = m_savedOptions;
  }
  CObjectDef* AddObject(int32_t index) {
    auto* object = new CObjectDef(index);
    object->m_flags = 0;
    Object_Add(object);
    return object;
  }
  // An event, with code or without.
  void On(int32_t object, uint32_t type, int32_t number, bool withCode = true) {
    auto event = std::make_unique<CEvent>();
    if (withCode) event->code = new CCode(0, 0);
    event->objectIndex = object;
    Object_Get(object)->m_events.Insert(Object_EventKey(type, number), event.get());
    m_events.push_back(std::move(event));
  }
  static std::vector<int32_t> List(int32_t type, int32_t number) {
    const int32_t* items = ObjectLists_Items(type, number);
    return items != nullptr ? std::vector<int32_t>(items, items + ObjectLists_Count(type, number))
                            : std::vector<int32_t>{};
  }
  static bool Marked(int32_t object) { return (Object_Get(object)->m_flags & OBJECT_DEF_FLAG_COLLISIONS) != 0; }

  std::vector<std::unique_ptr<CEvent>> m_events;
  uint64_t m_savedOptions = 0;
};

TEST_F(ObjectLists, EventListsHoldTheObjectsWhoseEventHasCode) {
  for (int32_t i : {0, 1, 2, 3}) AddObject(i);
  On(3, EVENT_STEP, 0);
  On(1, EVENT_STEP, 0);
  On(2, EVENT_STEP, 0, false);        // a Step without code is not walked
  On(2, EVENT_ALARM, 3, false);       // an Alarm counts with or without code
  On(0, EVENT_OTHER, 128);            // the last Other number built
  On(0, EVENT_DRAW, 78);              // past the last Draw number built
  On(1, EVENT_CLEANUP, 0);            // a type never listed
  On(0, EVENT_COLLISION, 1);
  ObjectLists_Build();
  struct Case {
    int32_t type, number;
    std::vector<int32_t> objects;
  };
  for (const Case& c : std::vector<Case>{{EVENT_STEP, 0, {1, 3}},
                                         {EVENT_ALARM, 3, {2}},
                                         {EVENT_OTHER, 128, {0}},
                                         {EVENT_DRAW, 78, {}},
                                         {EVENT_CLEANUP, 0, {}},
                                         {EVENT_COLLISION, 1, {}},
                                         {EVENT_STEP, 999, {}},
                                         {-1, 0, {}},
                                         {15, 0, {}}}) {
    EXPECT_EQ(List(c.type, c.number), c.objects) << c.type << "/" << c.number;
  }
  // A second build starts each list afresh.
  Object_Delete(3);
  ObjectLists_Build();
  EXPECT_EQ(List(EVENT_STEP, 0), std::vector<int32_t>{1});
}

TEST_F(ObjectLists, CollisionObjectsAreMarkedAndPairsKeptWhenNeeded) {
  struct Case {
    const char* what;
    bool managed, physics, headerBit;
    int32_t pairs;
  };
  for (const Case& c : {Case{"nothing needs pairs", false, false, false, 0},
                        Case{"a managed object", true, false, false, 1},
                        Case{"a physics object", false, true, false, 1},
                        Case{"header option 57", false, false, true, 1}}) {
    Object_CreateTable();
    m_events.clear();
    ObjectLists_Free();
    for (int32_t i : {2, 5, 6, 7}) AddObject(i);
    On(2, EVENT_COLLISION, 5);
    On(5, EVENT_COLLISION, 2);   // the same pair the other way round
    On(6, EVENT_COLLISION, 40);  // no object 40: only 6 is marked
    g_ObjectAnyManaged = c.managed;
    Object_Get(7)->m_usesPhysics = c.physics;
    g_GameHeader.optionFlagsWord = c.headerBit ? uint64_t(1) << 57 : 0;
    CaptureConsole console;
    CreateColPairs();
    EXPECT_TRUE(Marked(2) && Marked(5) && Marked(6)) << c.what;
    EXPECT_FALSE(Marked(7)) << c.what;
    EXPECT_EQ(CollisionPairs_Count(), c.pairs) << c.what;
    EXPECT_EQ(CollisionPairs_Contains(2, 5), c.pairs == 1) << c.what;
    EXPECT_EQ(CollisionPairs_At(0), c.pairs == 1 ? (uint64_t(5) << 32) | 2 : 0) << c.what;
    const std::string tail = c.pairs == 1 ? "obj_col_numb=0 physobjcount=3 resizes 0 final size 1\n"
                                          : "obj_col_numb=0 physobjcount=0 resizes 0 final size 0\n";
    EXPECT_NE(console.text.find("for 8 object types " + tail), std::string::npos) << c.what << ": " << console.text;
  }
}

// In a game: an obj_a overlapping an obj_b gets its Collision event each step,
// which needs the marks made when the game starts.
using runtest::RunTrace;

TEST_F(RunTrace, CollisionEventsReachTheObjectsThatHaveThem) {
  orvbuild::GameFileBuilder b;
  b.header().fps = 60.0f;
  for (int r = 0; r < runtest::R_COUNT; ++r) b.add_code(runtest::kRows[r].name);
  b.add_sprite(0, "spr_box", 16, 16, 1, {orvbuild::Shape::Rect});
  orvbuild::Object& a = b.add_object(runtest::OBJ_A, "obj_a");
  a.sprite = 0;
  a.on(gamedata::EV_COLLISION, runtest::OBJ_B, runtest::R_A_USER0);  // traced as "a.user0"
  b.add_object(runtest::OBJ_P, "obj_p");
  b.add_object(runtest::OBJ_B, "obj_b").sprite = 0;
  orvbuild::Room& room = b.add_room(0, "room0", 320, 240);
  room.place(runtest::OBJ_A, 10, 10);   // 100001, overlaps the obj_b
  room.place(runtest::OBJ_A, 100, 100); // 100002, alone
  room.place(runtest::OBJ_B, 20, 20);   // 100003
  Start(b);
  Run_Frame();
  Run_Frame();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.user0:100001", "a.user0:100001"}));
}

}  // namespace
