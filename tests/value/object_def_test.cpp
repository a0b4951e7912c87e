// Object definitions: the OBJT chunk read from builder-made files, parents,
// inherited events, collision propagation and the object table lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/run/event.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "tools/builder/builder.h"

namespace {

using gamedata::EV_COLLISION;
using gamedata::EV_CREATE;
using gamedata::EV_STEP;

class ObjectDefs : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedVersion = g_GameHeader.formatVersion;
    g_GameHeader.formatVersion = gamedata::FORMAT_VERSION;
    // The events name code indices of a code table these files do not carry.
    g_GameData.codeCount = kCodeTableSize;
    Object_CreateTable();
  }
  void TearDown() override {
    Object_DeleteAll();
    g_GameHeader.formatVersion = m_savedVersion;
    g_GameData.codeCount = 0;
  }
  static constexpr int32_t kCodeTableSize = 64;

  // Builds the file, lets the caller patch its OBJT chunk (the chunk data and
  // the whole file), then reads the chunk.
  void Load(const orvbuild::GameFileBuilder& b,
            const std::function<void(uint8_t* chunk, std::vector<uint8_t>& file)>& patch = nullptr) {
    m_file = b.build();
    for (const orvbuild::ChunkInfo& c : orvbuild::ListChunks(m_file)) {
      if (c.tag != gamedata::TAG_OBJT) continue;
      if (patch) patch(m_file.data() + c.offset + 8, m_file);
      OBJT_Load(m_file.data() + c.offset + 8, c.length, m_file.data(), m_file.size());
      return;
    }
    FAIL() << "no OBJT chunk";
  }
  // Writes a field of object k's record.
  static void PatchRecord(uint8_t* chunk, std::vector<uint8_t>& file, int k, uint32_t field, uint32_t value) {
    uint32_t record = 0;
    std::memcpy(&record, chunk + 4 + 4 * k, 4);
    std::memcpy(file.data() + record + field, &value, 4);
  }

  static int32_t CodeOf(int32_t object, uint32_t type, int32_t number) {
    CEvent* e = Object_Get(object)->FindEvent(type, number);
    return e != nullptr ? e->codeIndex : -1;
  }
  static int32_t DefinerOf(int32_t object, uint32_t type, int32_t number) {
    CEvent* e = Object_Get(object)->FindEvent(type, number);
    return e != nullptr ? e->objectIndex : -1;
  }

  std::vector<uint8_t> m_file;
  uint8_t m_savedVersion = 0;
};

TEST_F(ObjectDefs, RoundTripFromBuilderFile) {
  orvbuild::GameFileBuilder b;
  int create = b.add_code("kwl_Object_obj_wall_Create_0");
  int step = b.add_code("kwl_Object_obj_wall_Step_0");
  b.add_sprite(3, "spr_wall", 8, 8, 1, orvbuild::Shape::Rect);
  b.add_sprite(4, "spr_mask", 8, 8, 1, orvbuild::Shape::Rect);
  orvbuild::Object& wall = b.add_object(0, "obj_wall");
  wall.sprite = 3;
  wall.solid = true;
  wall.visible = false;
  wall.depth = -20;
  wall.mask = 4;
  wall.on(EV_CREATE, 0, create).on(EV_STEP, 2, step);
  orvbuild::Object& ghost = b.add_object(2, "obj_ghost");  // index 1 stays empty
  ghost.persistent = true;
  ghost.managed = true;
  ghost.parent = 0;
  Load(b);

  CObjectDef* w = Object_Get(0);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->m_name, "obj_wall");
  EXPECT_EQ(w->m_spriteIndex, 3);
  EXPECT_EQ(w->m_maskIndex, 4);
  EXPECT_EQ(w->m_depth, -20);
  EXPECT_EQ(w->m_parentIndex, -1);
  EXPECT_EQ(w->m_flags & 0xFF, uint32_t(OBJECT_DEF_FLAG_SOLID | OBJECT_DEF_FLAG_BOX_TRACKED | OBJECT_DEF_FLAG_PROPAGATED));
  EXPECT_EQ(CodeOf(0, EV_CREATE, 0), create);
  EXPECT_EQ(CodeOf(0, EV_STEP, 2), step);
  EXPECT_FALSE(w->HasEvent(EV_STEP, 0));
  EXPECT_FALSE(w->m_usesPhysics);
  EXPECT_EQ(w->m_friction, 0.2f);  // the writer's physics defaults
  EXPECT_TRUE(w->m_awake);

  EXPECT_FALSE(Object_Exists(1));
  EXPECT_STREQ(Object_GetName(1), "<undefined>");

  CObjectDef* g = Object_Get(2);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->m_parent, w);
  EXPECT_EQ(w->m_children.Find(2), g);
  EXPECT_EQ(g->m_flags & 0xFF,
            uint32_t(OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_PERSISTENT | OBJECT_DEF_FLAG_MANAGED | OBJECT_DEF_FLAG_BOX_TRACKED |
                     OBJECT_DEF_FLAG_PROPAGATED));
  EXPECT_TRUE(g_ObjectAnyManaged);
  // Inherited entries share the parent's event.
  EXPECT_EQ(g->FindEvent(EV_STEP, 2), w->FindEvent(EV_STEP, 2));
  EXPECT_EQ(DefinerOf(2, EV_STEP, 2), 0);

  // The internal object follows the last index of the chunk.
  EXPECT_EQ(g_ObjectInternalIndex, 3);
  EXPECT_EQ(g_ObjectNextIndex, 4);
  EXPECT_STREQ(Object_GetName(3), "__QkInternalObject__3");
  std::vector<int32_t> ids;
  Object_GetIndices(ids);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2}));
}

TEST_F(ObjectDefs, NearestAncestorEventWins) {
  orvbuild::GameFileBuilder b;
  int gStep = b.add_code("kwl_Object_gp_Step_0");
  int pStep = b.add_code("kwl_Object_p_Step_0");
  int ownStep = b.add_code("kwl_Object_own_Step_0");
  int gDraw = b.add_code("kwl_Object_gp_Draw_0");
  b.add_object(0, "grandparent").on(EV_STEP, 0, gStep).on(gamedata::EV_DRAW, 0, gDraw);
  b.add_object(1, "parent").on(EV_STEP, 0, pStep).parent = 0;
  b.add_object(2, "child").parent = 1;
  b.add_object(3, "own").on(EV_STEP, 0, ownStep).parent = 1;
  Load(b);

  struct Case {
    int32_t object;
    uint32_t type;
    int32_t expected;
  } cases[] = {
      {2, EV_STEP, pStep},  {3, EV_STEP, ownStep},        {2, gamedata::EV_DRAW, gDraw},
      {1, EV_STEP, pStep},  {0, EV_STEP, gStep},          {3, gamedata::EV_DRAW, gDraw},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.object, c.type, 0), c.expected) << c.object << "/" << c.type;

  CObjectDef* child = Object_Get(2);
  EXPECT_TRUE(child->IsDescendantOf(1));
  EXPECT_TRUE(child->IsDescendantOf(0));
  EXPECT_FALSE(child->IsDescendantOf(2));  // not itself
  EXPECT_FALSE(child->IsDescendantOf(3));
}

TEST_F(ObjectDefs, CollisionWithParentReachesDescendantsUnlessShielded) {
  // a collides with p; p's children are c1 and c2, c2's child is c3. a has its
  // own handler for c2, which shields c2 and c3 from the event with p.
  // A separate object b collides only with p: all three descendants get it.
  orvbuild::GameFileBuilder b;
  int withP = b.add_code("kwl_Object_a_Collision_p");
  int withC2 = b.add_code("kwl_Object_a_Collision_c2");
  b.add_object(0, "p");
  b.add_object(1, "c1").parent = 0;
  b.add_object(2, "c2").parent = 0;
  b.add_object(3, "c3").parent = 2;
  b.add_object(4, "a").on(EV_COLLISION, 0, withP).on(EV_COLLISION, 2, withC2);
  b.add_object(5, "a_child").parent = 4;
  b.add_object(6, "b").on(EV_COLLISION, 0, withP);
  Load(b);

  struct Case {
    int32_t object, target, expected;
  } cases[] = {
      // c3 is reached by the event with c2 (its parent), not by the one with p.
      {4, 0, withP}, {4, 1, withP}, {4, 2, withC2}, {4, 3, withC2},
      // The child of a takes the parent's collision events too.
      {5, 0, withP}, {5, 1, withP}, {5, 2, withC2},
      {6, 1, withP}, {6, 2, withP}, {6, 3, withP},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.object, EV_COLLISION, c.target), c.expected) << c.object << "->" << c.target;
}

TEST_F(ObjectDefs, FindByNameTakesTheFirstInTableOrder) {
  // The builder refuses duplicate names, so the table is filled directly.
  for (int32_t index : {2, 0, 1}) {
    auto* object = new CObjectDef(index);
    object->SetName(index == 1 ? "other" : "twin");
    Object_Add(object);
  }
  EXPECT_EQ(Object_FindByName("twin"), 0);
  EXPECT_EQ(Object_FindByName("other"), 1);
  EXPECT_EQ(Object_FindByName("missing"), -1);
  EXPECT_EQ(Object_FindByName(nullptr), -1);
}

// A hand-made block: one object record at the given layout, one Create event
// whose action names code 7.
std::vector<uint8_t> SmallBlock(bool preVersion6) {
  std::vector<uint8_t> block(512, 0);
  auto put = [&](uint32_t at, uint32_t v) { std::memcpy(block.data() + at, &v, 4); };
  const uint32_t chunk = 16, record = 64, list = 256, event = 288, action = 320, name = 400;
  std::memcpy(block.data() + name, "old_one", 8);
  put(chunk, 1);
  put(chunk + 4, record);
  put(record + gamedata::OBJT_NAME, name);
  put(record + gamedata::OBJT_SPRITE, 0x80000005u);  // bit 31: the debug marker
  put(record + gamedata::OBJT_PARENT, 0xFFFFFFFFu);
  put(record + gamedata::OBJT_MASK, 0xFFFFFFFFu);
  const uint32_t types = preVersion6 ? record + 36 : record + gamedata::OBJT_FIXED_SIZE;
  put(types, 1);
  put(types + 4, list);
  put(list, 1);
  put(list + 4, event);
  put(event, 0);  // event number
  put(event + 4, 1);  // one action
  put(event + 8, action);
  put(action + gamedata::ACTION_CODE_INDEX, 7);
  return block;
}

TEST_F(ObjectDefs, Version5RecordsHaveTheEventTableAfterTheMask) {
  std::vector<uint8_t> block = SmallBlock(true);
  g_GameHeader.formatVersion = 5;
  g_ObjectSpriteMarker = false;
  OBJT_Load(block.data() + 16, uint32_t(block.size() - 16), block.data(), block.size());
  CObjectDef* o = Object_Get(0);
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->m_name, "old_one");
  EXPECT_EQ(o->m_spriteIndex, 5);
  EXPECT_TRUE(g_ObjectSpriteMarker);
  EXPECT_FALSE(o->m_usesPhysics);
  EXPECT_EQ(CodeOf(0, EV_CREATE, 0), 7);
}

TEST_F(ObjectDefs, DamagedChunksLoadWhatIsSoundAndNeverReadOutside) {
  std::vector<uint8_t> block = SmallBlock(false);
  auto put = [&](uint32_t at, uint32_t v) { std::memcpy(block.data() + at, &v, 4); };
  // Object count far beyond the chunk, a second record offset outside the block,
  // and an event-type count beyond the block.
  put(16, 1000000);
  put(24, 0x7FFFFFF0u);
  put(64 + gamedata::OBJT_FIXED_SIZE, 0x40000000u);
  const uint32_t length = uint32_t(block.size() - 16);
  OBJT_Load(block.data() + 16, length, block.data(), block.size());
  ASSERT_TRUE(Object_Exists(0));
  EXPECT_FALSE(Object_Get(0)->HasEvent(EV_CREATE, 0));
  EXPECT_FALSE(Object_Exists(1));
  // The internal object still follows the chunk's entries that fit.
  EXPECT_EQ(g_ObjectInternalIndex, int32_t((length - 4) / 4));
}

TEST_F(ObjectDefs, RecordsAndEventsOutsideTheObjectChunkAreRefused) {
  // The record of object 0 lies past the chunk's end, inside the file.
  std::vector<uint8_t> block = SmallBlock(false);
  OBJT_Load(block.data() + 16, 8, block.data(), block.size());
  EXPECT_FALSE(Object_Exists(0));

  // The record is inside, but its Create event's list lies past the chunk.
  Object_CreateTable();
  OBJT_Load(block.data() + 16, 256 - 16, block.data(), block.size());
  ASSERT_TRUE(Object_Exists(0));
  EXPECT_FALSE(Object_Get(0)->HasEvent(EV_CREATE, 0));
}

TEST_F(ObjectDefs, EventListsSharedByManyTypesDoNotMultiplyTheEvents) {
  // Every one of T event types names the same list of M event records, all the
  // same record: read as trusted counts this builds T x M events.
  constexpr uint32_t kTypes = 1000, kEvents = 1000;
  std::vector<uint8_t> block(16 + 8 + gamedata::OBJT_FIXED_SIZE + 4 + 4 * kTypes + 4 + 4 * kEvents + 64, 0);
  auto put = [&](uint32_t at, uint32_t v) { std::memcpy(block.data() + at, &v, 4); };
  const uint32_t chunk = 16, record = 24, types = record + gamedata::OBJT_FIXED_SIZE;
  const uint32_t list = types + 4 + 4 * kTypes, event = list + 4 + 4 * kEvents, action = event + 12;
  put(chunk, 1);
  put(chunk + 4, record);
  put(record + gamedata::OBJT_PARENT, 0xFFFFFFFFu);
  put(types, kTypes);
  for (uint32_t t = 0; t < kTypes; ++t) put(types + 4 + 4 * t, list);
  put(list, kEvents);
  for (uint32_t k = 0; k < kEvents; ++k) put(list + 4 + 4 * k, event);
  put(event + 4, 1);
  put(event + 8, action);
  block.resize(action + gamedata::ACTION_RECORD_SIZE, 0);
  put(action + gamedata::ACTION_CODE_INDEX, 7);
  const uint32_t length = uint32_t(block.size() - chunk);
  const int64_t before = MemoryManager::GetBytesInUse();
  OBJT_Load(block.data() + chunk, length, block.data(), block.size());
  ASSERT_TRUE(Object_Exists(0));
  EXPECT_TRUE(Object_Get(0)->HasEvent(EV_CREATE, 0));
  // What the events take stays within a small multiple of the chunk.
  EXPECT_LT(MemoryManager::GetBytesInUse() - before, int64_t(64) * length);
}

TEST_F(ObjectDefs, ObjectsNamingOneLongNameDoNotCopyItForEach) {
  // N object records all name one long text: read as trusted, a few kilobytes
  // copy it for each object.
  constexpr uint32_t N = 256, kLongName = 64 * 1024;
  const uint32_t chunk = 16, name = chunk + 4 + 4 * N, records = name + kLongName + 4;
  const uint32_t recordSize = gamedata::OBJT_FIXED_SIZE + 4;  // no vertices, no event types
  std::vector<uint8_t> block(records + N * recordSize, 0);
  auto put = [&](uint32_t at, uint32_t v) { std::memcpy(block.data() + at, &v, 4); };
  std::memset(block.data() + name, 'o', kLongName + 3);
  put(chunk, N);
  for (uint32_t i = 0; i < N; ++i) {
    const uint32_t record = records + i * recordSize;
    put(chunk + 4 + 4 * i, record);
    put(record + gamedata::OBJT_NAME, name);
    put(record + gamedata::OBJT_PARENT, 0xFFFFFFFFu);
  }
  const int64_t before = MemoryManager::GetBytesInUse();
  OBJT_Load(block.data() + chunk, uint32_t(block.size() - chunk), block.data(), block.size());
  const int64_t used = MemoryManager::GetBytesInUse() - before;
  int64_t named = 0;
  for (uint32_t i = 0; i < N; ++i) named += Object_Exists(int32_t(i)) && Object_Get(int32_t(i))->m_name != nullptr;
  EXPECT_GE(named, 1);
  EXPECT_LE(named, 2 * int64_t(block.size()) / kLongName);
  EXPECT_LT(used, int64_t(64) * int64_t(block.size()));
}

TEST_F(ObjectDefs, ParentLoopsAreRefused) {
  orvbuild::GameFileBuilder b;
  int step = b.add_code("kwl_Object_x_Step_0");
  b.add_object(0, "x").on(EV_STEP, 0, step);
  b.add_object(1, "y").parent = 0;
  // A damaged file: x names y as its parent, closing a loop.
  Load(b, [](uint8_t* chunk, std::vector<uint8_t>& file) { PatchRecord(chunk, file, 0, gamedata::OBJT_PARENT, 1); });
  // One of the two links is made, the one closing the loop is not.
  CObjectDef* x = Object_Get(0);
  CObjectDef* y = Object_Get(1);
  EXPECT_TRUE((x->m_parent == nullptr) != (y->m_parent == nullptr));
  EXPECT_FALSE(x->IsDescendantOf(0));
  EXPECT_FALSE(y->IsDescendantOf(1));
}

TEST_F(ObjectDefs, MarkTrackedStopsAtTrackedOrCollidingObjects) {
  orvbuild::GameFileBuilder b;
  b.add_object(0, "root");
  b.add_object(1, "mid").parent = 0;
  b.add_object(2, "leaf").parent = 1;
  b.add_object(3, "side").parent = 0;
  Load(b);
  Object_Get(1)->m_flags |= OBJECT_DEF_FLAG_COLLISIONS;
  Object_Get(0)->MarkTracked();
  EXPECT_NE(Object_Get(0)->m_flags & OBJECT_DEF_FLAG_TRACKED, 0u);
  EXPECT_NE(Object_Get(3)->m_flags & OBJECT_DEF_FLAG_TRACKED, 0u);
  EXPECT_EQ(Object_Get(1)->m_flags & OBJECT_DEF_FLAG_TRACKED, 0u);
  EXPECT_EQ(Object_Get(2)->m_flags & OBJECT_DEF_FLAG_TRACKED, 0u);
}

// The object table keeps its 512 buckets however many objects a game has: the
// order asset lists and name lookups see is bucket order (index mod 512), then
// the order the objects joined.
TEST_F(ObjectDefs, TableOrderIsThatOfFiveHundredAndTwelveBuckets) {
  constexpr int32_t kObjects = 1300;
  for (int32_t i = 0; i < kObjects; ++i) {
    auto* object = new CObjectDef(i);
    object->SetName(i == 100 || i == 520 ? "twin" : "obj");
    Object_Add(object);
  }
  std::vector<int32_t> expected;
  for (int32_t bucket = 0; bucket < 512; ++bucket) {
    for (int32_t i = bucket; i < kObjects; i += 512) expected.push_back(i);
  }
  std::vector<int32_t> ids;
  Object_GetIndices(ids);
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(Object_FindByName("twin"), 520);  // bucket 8 comes before bucket 100
}

// An instance made outside the object lists (the engine's own script hosts, one
// read back from a save) still names its object: the object's deletion, alone
// or with the table, leaves it none, so the instance's end (a later collection)
// reaches into nothing freed.
TEST_F(ObjectDefs, AnInstanceOutsideTheListsLosesItsObjectWithIt) {
  for (const bool wholeTable : {false, true}) {
    SCOPED_TRACE(wholeTable ? "the table" : "the object");
    Object_Add(new CObjectDef(3));
    auto* instance = new CInstance(0, 0, 0, 3, false);
    ASSERT_EQ(instance->i_object, Object_Get(3));
    ASSERT_EQ(Object_Get(3)->m_allInstances.count, 0);
    if (wholeTable) {
      Object_DeleteAll();
      Object_CreateTable();
    } else {
      Object_Delete(3);
    }
    EXPECT_EQ(instance->i_object, nullptr);
    delete instance;
  }
}

TEST(ObjectTableEmpty, LookupsWithoutATable) {
  Object_DeleteAll();
  EXPECT_FALSE(Object_Exists(0));
  EXPECT_STREQ(Object_GetName(0), "<undefined>");
  EXPECT_EQ(Object_FindByName("x"), -1);
}

TEST(EventMap, ManyKeysStayFindable) {
  // Enough entries to grow the map several times past its initial capacity.
  RobinHoodMap<uint64_t, CEvent> map;
  map.Create(8);
  std::vector<CEvent> events(300);
  for (int i = 0; i < 300; ++i) map.Insert(Object_EventKey(uint32_t(i % 15), i), &events[size_t(i)]);
  EXPECT_EQ(map.used, 300);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(map.Find(Object_EventKey(uint32_t(i % 15), i)), &events[size_t(i)]);
  EXPECT_EQ(map.Find(Object_EventKey(0, 1)), nullptr);
  map.Insert(Object_EventKey(0, 0), &events[5]);  // replacing keeps the count
  EXPECT_EQ(map.used, 300);
  EXPECT_EQ(map.Find(Object_EventKey(0, 0)), &events[5]);
  map.Destroy();
}

}  // namespace

namespace {

// The list's instances in order, as letters (instance n is stored as address 16n).
std::string Letters(const ObjectInstanceList& list) {
  std::string out;
  for (const ObjectInstanceNode* n = list.head; n != nullptr; n = n->next) {
    out += char('a' - 1 + int(reinterpret_cast<uintptr_t>(n->instance) / 16));
  }
  return out;
}
CInstance* Fake(int n) { return reinterpret_cast<CInstance*>(uintptr_t(16 * n)); }

}  // namespace

TEST(ObjectInstanceLists, LeavingTakesTheFirstNodeWhereverItStands) {
  CObjectDef parent(0), child(1);
  child.m_parent = &parent;
  for (int n : {1, 2, 3, 2, 4}) child.AddInstance(Fake(n));  // b listed twice
  struct Step {
    int leaving;
    const char* own;
  };
  for (const Step& s : {Step{3, "abbd"}, Step{2, "abd"}, Step{2, "ad"}, Step{2, "ad"}, Step{4, "a"}, Step{9, "a"}}) {
    child.RemoveInstance(Fake(s.leaving));
    EXPECT_EQ(Letters(child.m_ownInstances), s.own) << "after " << s.leaving;
    EXPECT_EQ(Letters(child.m_allInstances), s.own) << "after " << s.leaving;
    EXPECT_EQ(Letters(parent.m_allInstances), s.own) << "after " << s.leaving;
    EXPECT_EQ(child.m_ownInstances.count, int32_t(std::strlen(s.own)));
  }
  child.RemoveInstance(Fake(1));
  EXPECT_EQ(child.m_ownInstances.head, nullptr);
  EXPECT_EQ(parent.m_allInstances.tail, nullptr);
  child.AddInstance(Fake(5));  // the lists work again once empty
  EXPECT_EQ(Letters(parent.m_allInstances), "e");
  child.RemoveInstance(Fake(5));
}

// The array a long walk reads is the list itself after every kind of change,
// also when it was read in between (a stale array would hand the walk a
// departed instance or miss a new one).
TEST(ObjectInstanceLists, WalkOrderFollowsEveryChange) {
  CObjectDef object(0);
  auto walked = [&] {
    std::string out;
    const ObjectInstanceNode* expectedNode = object.m_ownInstances.head;
    for (const ObjectInstanceWalkEntry& e : ObjectInstanceList_WalkOrder(object.m_ownInstances)) {
      EXPECT_EQ(e.node, expectedNode);
      EXPECT_EQ(e.node->instance, e.instance);
      expectedNode = expectedNode != nullptr ? expectedNode->next : nullptr;
      out += char('a' - 1 + int(reinterpret_cast<uintptr_t>(e.instance) / 16));
    }
    EXPECT_EQ(expectedNode, nullptr);
    return out;
  };
  struct Change {
    int instance;  // > 0 added, < 0 removed, 0 every instance removed
    const char* order;
  };
  const Change changes[] = {{1, "a"},   {2, "ab"}, {3, "abc"}, {-2, "ac"}, {2, "acb"}, {-1, "cb"},
                            {-3, "b"},  {4, "bd"}, {0, ""},    {5, "e"},   {-5, ""},   {6, "f"}};
  for (const Change& c : changes) {
    if (c.instance > 0) {
      object.AddInstance(Fake(c.instance));
    } else if (c.instance < 0) {
      object.RemoveInstance(Fake(-c.instance));
    } else {
      object.Clear();
    }
    EXPECT_EQ(walked(), c.order) << "after " << c.instance;
    EXPECT_EQ(walked(), c.order) << "read again after " << c.instance;
  }
  object.RemoveInstance(Fake(6));
}

TEST(ChainedHashMaps, GrowingKeepsEveryEntryAndTheOrderOfRepeatedKeys) {
  ChainedHashMap<CInstance> map;
  ASSERT_TRUE(map.Create(4));
  // A repeated key: the first node inserted is found and removed first.
  map.Insert(5, Fake(1));
  map.Insert(5, Fake(2));
  for (int32_t key = 100000; key < 110000; ++key) map.Insert(key, Fake(key - 99990));
  EXPECT_GT(map.mask + 1, 4) << "the buckets grew";
  EXPECT_EQ(map.count, 10002);
  bool all = true;
  for (int32_t key = 100000; key < 110000; ++key) all = all && map.Find(key) == Fake(key - 99990);
  EXPECT_TRUE(all);
  EXPECT_EQ(map.Remove(5), Fake(1));
  EXPECT_EQ(map.Find(5), Fake(2));
  EXPECT_EQ(map.Find(99999), nullptr);
  map.Destroy();
}
