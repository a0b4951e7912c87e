// The instance spatial index: three R-trees of instance bounding boxes (room
// layers; other layers; GUI layers), kept up to date lazily through the update
// queue, plus the collision-event list of instances that search for partners in
// the next collision-event pass. Objects that nothing has asked about are not
// indexed until a query needs them. Main thread only.
//
// The per-instance entry points are CInstance members (value/instance.h):
// QueueSpatialUpdate, UpdateSpatialEntry, RemoveFromSpatialIndex, EnterSpatialIndex.
#pragma once

#include <cstdint>

#include "runtime/run/rtree.h"
#include "runtime/value/instance.h"

class CInstance;
class CObjectDef;
struct InstanceListNode;

// Instance query targets.
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetFirstInstanceId = 100000;  // above 99999: an instance id

// The tree (0..2), made on first use with 1024 nodes per pool block; null for
// another index.
InstanceRTree* SpatialIndex_GetTree(int32_t tree);
// 2 for GUI-space instances (0x4000000), 1 for other non-room layers
// (0x2000000), else 0; a null or non-instance argument uses the current self.
// Inline: every candidate of a collision query asks.
inline int32_t SpatialIndex_TreeIndexFor(CInstance* instance) {
  // Without an instance the current self would decide; no script self is
  // published by the code runtime, so such calls use the room tree.
  if (instance == nullptr || !Object_IsInstance(instance)) return 0;
  if ((instance->i_flags & INSTANCE_FLAG_GUI_SPACE) != 0) return 2;
  if ((instance->i_flags & INSTANCE_FLAG_UI_SPACE) != 0) return 1;
  return 0;
}
// True when tree is 3 (any) or the instance's tree.
inline bool SpatialIndex_InTree(CInstance* instance, int32_t tree) {
  return tree == 3 || SpatialIndex_TreeIndexFor(instance) == tree;
}
// The instance's box with its corners ordered.
InstanceRTree::Rect SpatialIndex_RectOf(const CInstance* instance);
// Whether box changes of the instance reach its tree.
bool SpatialIndex_IsTracked(const CInstance* instance);

// Refreshes every queued box and empties the update queue.
void SpatialIndex_ProcessQueued();
// New trees filled from the running room; with clearObjectMarks every object
// loses flag 0x20 first.
void SpatialIndex_Rebuild(bool clearObjectMarks);
// New empty trees; both lists emptied.
void SpatialIndex_Reset();
// Deletes the three trees (made again on next use).
void SpatialIndex_DropTrees();
// Makes sure the target's instances are indexed: -1 nothing can match, 1 search
// the tree, 2 scan the candidates directly. *object gets the target's object
// (null for -3, ids and unknown objects).
int32_t SpatialIndex_PrepareObject(int32_t target, CObjectDef** object);
// Rollback games keep managed instances out of the trees.
void SpatialIndex_RollbackStart();
void SpatialIndex_RollbackEnd();
// Flags that keep an instance out of a rebuild or a lazy insertion.
uint32_t SpatialIndex_ExclusionMask();

// The index-all flag: set by a query for all instances, cleared with the room.
bool SpatialIndex_IndexAll();
void SpatialIndex_SetIndexAll(bool on);

// The sentinels of the two intrusive lists (empty when a sentinel links to itself).
InstanceListNode* SpatialIndex_UpdateQueueHead();
InstanceListNode* SpatialIndex_CollisionListHead();
// Nodes in a list.
int32_t SpatialIndex_ListCount(InstanceListNode* head);
// The instance of an update-queue or collision-list node.
CInstance* SpatialIndex_InstanceOfSpatialNode(InstanceListNode* node);
CInstance* SpatialIndex_InstanceOfCollisionNode(InstanceListNode* node);

// Searches a tree with the lock flag held (the callback may not start another
// tree query). False when the callback stopped the search.
bool SpatialIndex_Search(int32_t tree, const InstanceRTree::Rect& rect, InstanceRTree::Callback callback,
                         void* user);
bool SpatialIndex_SearchSegment(int32_t tree, float x1, float y1, float x2, float y2,
                                InstanceRTree::Callback callback, void* user);
