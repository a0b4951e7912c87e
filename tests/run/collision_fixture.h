// Shared set-up of the spatial index, collision and placement tests: a fresh
// object table and sprite table, a running room whose active list holds the
// instances made here, and collision events whose code records into a trace.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/platform/command_line.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/thread.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/collision_events.h"
#include "runtime/run/event.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/room.h"
#include "runtime/run/run_state.h"
#include "runtime/run/spatial_index.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/world/object_lists.h"

// One Collision event as its code saw it.
struct CollisionTraceEntry {
  int32_t self, other;
  float selfX, selfY, otherX, otherY;
};
extern std::vector<CollisionTraceEntry> g_CollisionTrace;
// Set: the next collision event marks its self for deletion (instance_destroy).
extern bool g_CollisionDestroySelf;
void kwl_Object_test_Collision(CInstance* self, CInstance* other);

class CollisionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Thread_MarkMainThread();
    g_CodeErrorSwallow = false;
    Object_CreateTable();
    Sprite_Init();
    Run_ResetInstanceLists();
    RunState_Reset();
    m_savedRoom = g_RunRoom;
    m_savedOptions = g_Options.bits;
    g_Options.bits = 0;
    g_RunRoom = nullptr;
    m_room = new CRoom();
    g_RunRoom = m_room;
    SpatialIndex_Reset();
    SpatialIndex_SetIndexAll(false);
    g_RollbackManagedChecks = false;
    g_CollisionTrace.clear();
    g_CollisionDestroySelf = false;
    m_rows[0] = KwlRow("kwl_Object_test_Collision", kwl_Object_test_Collision, nullptr);
    m_module = CompiledCodeModule{nullptr, 0, 0, 0, 1, nullptr, nullptr, m_rows, nullptr};
    g_CommandLine.codeExecution = true;
    CompiledCode_SetModule(&m_module);
    CompiledCode_InitLink(&m_link);
    GameData_SetLink(&m_link);
  }
  void TearDown() override {
    g_RollbackManagedChecks = false;
    SpatialIndex_RollbackEnd();
    for (CInstance* instance : m_instances) Forget(instance);
    m_instances.clear();
    g_RunRoom = nullptr;
    delete m_room;
    m_room = nullptr;
    SpatialIndex_Reset();
    SpatialIndex_SetIndexAll(false);
    Run_ResetInstanceLists();
    Sprite_Init();
    ObjectLists_Free();
    g_ObjectAnyManaged = false;
    Object_DeleteAll();
    m_events.clear();
    GameData_SetLink(nullptr);
    CompiledCode_SetModule(nullptr);
    g_RunRoom = m_savedRoom;
    g_Options.bits = m_savedOptions;
  }

  // Objects follow box changes (0x10) unless flags say otherwise.
  CObjectDef* AddObject(int32_t index, uint32_t flags = OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_BOX_TRACKED,
                        int32_t parent = -1) {
    auto* object = new CObjectDef(index);
    object->m_parentIndex = parent;
    object->m_flags = flags;
    Object_Add(object);
    if ((flags & OBJECT_DEF_FLAG_MANAGED) != 0) g_ObjectAnyManaged = true;  // as the loader does
    return object;
  }
  // A Collision event of `object` with `other`, recording into the trace; the
  // collision-pair tables are built again, marking both objects.
  void AddCollisionEvent(int32_t object, int32_t other) {
    auto event = std::make_unique<CEvent>();
    event->code = new CCode(0, 0);
    event->objectIndex = object;
    Object_Get(object)->m_events.Insert(Object_EventKey(EVENT_COLLISION, other), event.get());
    m_events.push_back(std::move(event));
    CreateColPairs();
  }
  CSprite* AddSprite(int32_t index, int32_t width, int32_t height, int32_t originX = 0, int32_t originY = 0,
                     int32_t kind = SPRITE_COLLISION_RECT, int32_t frames = 1) {
    m_sprites.push_back(std::make_unique<CSprite>());
    CSprite* s = m_sprites.back().get();
    s->width = width;
    s->height = height;
    s->bboxRight = float(width - 1);
    s->bboxBottom = float(height - 1);
    s->originX = originX;
    s->originY = originY;
    s->collisionKind = kind;
    s->frameCount = frames;
    Sprite_Put(index, s, nullptr, false);
    return s;
  }
  // A created instance of the running room, in the instance table and the index.
  CInstance* Make(int32_t objectIndex, float x, float y) {
    auto* instance = new CInstance(x, y, m_nextId++, objectIndex, true);
    instance->i_flags |= INSTANCE_FLAG_CREATED;
    Instance_TableAdd(instance);
    m_room->active.Append(instance);
    instance->EnterSpatialIndex();
    m_instances.push_back(instance);
    return instance;
  }
  void Delete(CInstance* instance) {
    std::erase(m_instances, instance);
    Forget(instance);
  }
  // Moves an instance as the motion phase does: previous position, then the new one.
  static void Move(CInstance* instance, float x, float y) {
    instance->i_xprevious = instance->i_x;
    instance->i_yprevious = instance->i_y;
    instance->SetPosition(x, y);
  }
  static int32_t Entries(int32_t tree) {
    InstanceRTree* t = SpatialIndex_GetTree(tree);
    return InstanceRTree::CountEntries(t->m_root);
  }

  CRoom* m_room = nullptr;
  std::vector<CInstance*> m_instances;

 private:
  void Forget(CInstance* instance) {
    CInstanceList& list = (instance->i_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0 ? m_room->deactivated
                                                                                        : m_room->active;
    if (list.Contains(instance)) list.Unlink(instance);
    delete instance;
  }

  CRoom* m_savedRoom = nullptr;
  uint64_t m_savedOptions = 0;
  int32_t m_nextId = 100001;
  std::vector<std::unique_ptr<CSprite>> m_sprites;
  std::vector<std::unique_ptr<CEvent>> m_events;
  ScriptTableRow m_rows[1] = {};
  CompiledCodeModule m_module{};
  CompiledCodeLink m_link{};
};
