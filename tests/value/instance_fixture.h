// Shared set-up of the instance tests: a fresh object table, sprites in the
// sprite table, and instances that are deleted when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/platform/game_header.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/runner_data.h"
#include "runtime/run/run_state.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

class InstanceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Object_CreateTable();
    Sprite_Init();
    Run_ResetInstanceLists();
    RunState_Reset();
    m_savedRoom = g_RunRoom;
    m_savedOptions = g_Options.bits;
    g_RunRoom = &m_room;
  }
  void TearDown() override {
    // The room deletes what its lists still hold: take the fixture's own out.
    for (CInstance* instance : m_instances) {
      m_room.UnlinkInstance(instance);
      delete instance;
    }
    m_instances.clear();
    Run_ResetInstanceLists();
    Sprite_Init();
    Object_DeleteAll();
    g_RunRoom = m_savedRoom;
    g_Options.bits = m_savedOptions;
  }

  CObjectDef* AddObject(int32_t index, int32_t parent = -1, uint32_t flags = OBJECT_DEF_FLAG_VISIBLE) {
    auto* object = new CObjectDef(index);
    object->m_parentIndex = parent;
    object->m_flags = flags;
    Object_Add(object);
    return object;
  }
  // Links parents (and merges events) after the objects are added.
  void Resolve() { Object_ResolveAll(); }
  // Objects 0 (P), 1 (C, a child of P) and 2 (Q), linked.
  void AddFamily() {
    AddObject(0);
    AddObject(1, 0);
    AddObject(2);
    Resolve();
  }

  CSprite* AddSprite(int32_t index, int32_t width, int32_t height, int32_t originX = 0, int32_t originY = 0,
                     int32_t kind = SPRITE_COLLISION_RECT) {
    m_sprites.push_back(std::make_unique<CSprite>());
    CSprite* s = m_sprites.back().get();
    s->width = width;
    s->height = height;
    s->bboxLeft = 0;
    s->bboxTop = 0;
    s->bboxRight = float(width - 1);
    s->bboxBottom = float(height - 1);
    s->originX = originX;
    s->originY = originY;
    s->collisionKind = kind;
    s->frameCount = 2;
    Sprite_Put(index, s, nullptr, false);
    return s;
  }

  // A created instance (flag 0x4), listed under its object and in the instance table.
  CInstance* Make(int32_t objectIndex, float x = 0, float y = 0, int32_t id = -1, bool listed = true) {
    if (id < 0) id = m_nextId++;
    auto* instance = new CInstance(x, y, id, objectIndex, listed);
    instance->i_flags |= INSTANCE_FLAG_CREATED;
    Instance_TableAdd(instance);
    m_instances.push_back(instance);
    return instance;
  }
  // Puts an instance at the end of the running room's active list.
  void InRoom(CInstance* instance) {
    m_room.active.Append(instance);
    m_room.instanceCount = m_room.active.count;
  }
  // Puts an instance at the end of the running room's deactivated list.
  void InDeactivatedList(CInstance* instance) {
    instance->i_flags |= INSTANCE_FLAG_IN_DEACTIVATED_LIST;
    m_room.deactivated.Append(instance);
  }
  // Deletes an instance made by Make before the test ends.
  void Delete(CInstance* instance) {
    std::erase(m_instances, instance);
    delete instance;
  }

  void WholePixels(bool on) {
    if (on) g_Options.bits |= uint64_t(1) << kOptionCollisionMode;
    else g_Options.bits &= ~(uint64_t(1) << kOptionCollisionMode);
  }

  CRoom m_room;
  CRoom* m_savedRoom = nullptr;
  uint64_t m_savedOptions = 0;
  int32_t m_nextId = 100001;
  std::vector<CInstance*> m_instances;
  std::vector<std::unique_ptr<CSprite>> m_sprites;
};
