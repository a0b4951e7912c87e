#include "runtime/value/instance_lists.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"

namespace {

// An ordered list of instances, each at most once, with a membership set so that
// adding thousands (instance_deactivate_all) stays linear. Every change counts
// as an instance-list edit: what a read by object number finds depends on the
// deferred sets too, and readers that keep an answer check that count.
class OrderedInstanceSet {
 public:
  bool Add(CInstance* instance) {
    if (!m_members.insert(instance).second) return false;
    m_order.push_back(instance);
    ++g_InstanceListEdits;
    return true;
  }
  bool Contains(CInstance* instance) const { return m_members.count(instance) != 0; }
  void Remove(CInstance* instance) {
    if (m_members.erase(instance) == 0) return;
    m_order.erase(std::find(m_order.begin(), m_order.end(), instance));
    ++g_InstanceListEdits;
  }
  CInstance* At(int32_t position) const {
    return position >= 0 && size_t(position) < m_order.size() ? m_order[size_t(position)] : nullptr;
  }
  int32_t Count() const { return int32_t(m_order.size()); }
  void Clear() {
    if (m_order.empty()) return;
    m_order.clear();
    m_members.clear();
    ++g_InstanceListEdits;
  }

 private:
  std::vector<CInstance*> m_order;
  std::unordered_set<CInstance*> m_members;
};

struct DeferredSets {
  OrderedInstanceSet changedObject, pending, activation;
};
// Never destroyed: instances freed during exit still leave the sets.
DeferredSets& Sets() {
  static auto* sets = new DeferredSets();
  return *sets;
}

// The last position answered over one list, valid while no instance list changed.
template <class Node>
struct Cursor {
  const void* list = nullptr;
  Node* node = nullptr;
  int32_t position = -1;
  uint64_t edits = 0;

  // Walks from the remembered node when the request lies at or after it, else
  // from the head; next(node) steps along the list.
  template <class Next>
  Node* Seek(const void* which, Node* head, int32_t wanted, Next next) {
    if (wanted < 0) return nullptr;
    Node* n = head;
    int32_t at = 0;
    if (list == which && edits == g_InstanceListEdits && node != nullptr && position <= wanted) {
      n = node;
      at = position;
    }
    for (; n != nullptr && at < wanted; ++at) n = next(n);
    if (n != nullptr) {
      list = which;
      node = n;
      position = at;
      edits = g_InstanceListEdits;
    }
    return n;
  }
};

Cursor<CInstance> g_ActiveCursor, g_DeactivatedCursor;
Cursor<ObjectInstanceNode> g_ObjectCursor;

CInstance* RoomListAt(Cursor<CInstance>& cursor, const CInstanceList& list, int32_t position) {
  return cursor.Seek(&list, list.head, position, [](CInstance* i) { return i->i_roomnext; });
}

// Linked into a list: it has neighbours, or it is a list's only entry.
bool LooksLinked(const CInstance* instance, const CInstanceList& list) {
  return instance->i_roomnext != nullptr || instance->i_roomprev != nullptr || list.head == instance;
}

}  // namespace

uint32_t Object_GetFlags(int32_t objectIndex) {
  CObjectDef* object = Object_Get(objectIndex);
  return object != nullptr ? object->m_flags : 0;
}

bool Object_IsOrDescendsFrom(int32_t object, int32_t ancestor) {
  if (object < 0) return false;
  if (object == ancestor) return true;
  CObjectDef* def = Object_Get(object);
  return def != nullptr && def->IsDescendantOf(ancestor);
}

CInstance* Object_GetInstance(int32_t objectIndex, int32_t position) {
  CObjectDef* object = Object_Get(objectIndex);
  if (object == nullptr) return nullptr;
  ObjectInstanceNode* node = g_ObjectCursor.Seek(&object->m_allInstances, object->m_allInstances.head, position,
                                                  [](ObjectInstanceNode* n) { return n->next; });
  return node != nullptr ? node->instance : nullptr;
}

CInstance* Room_GetActiveInstance(int32_t position) {
  return g_RunRoom != nullptr ? RoomListAt(g_ActiveCursor, g_RunRoom->active, position) : nullptr;
}

CInstance* Room_GetDeactivatedInstance(int32_t position) {
  return g_RunRoom != nullptr ? RoomListAt(g_DeactivatedCursor, g_RunRoom->deactivated, position) : nullptr;
}

CInstance* Run_GetChangedObjectInstance(int32_t position) { return Sets().changedObject.At(position); }
void Run_AddChangedObjectInstance(CInstance* instance) { Sets().changedObject.Add(instance); }
void Run_ClearChangedObjectInstances() { Sets().changedObject.Clear(); }

CInstance* Run_GetPendingInstance(int32_t position) { return Sets().pending.At(position); }
void Run_AddPendingInstance(CInstance* instance) { Sets().pending.Add(instance); }
void Run_ClearPendingInstances() { Sets().pending.Clear(); }

void Run_FilePendingInstances() {
  CRoom* room = g_RunRoom;
  OrderedInstanceSet& pending = Sets().pending;
  if (room == nullptr || pending.Count() == 0) return;
  for (int32_t i = 0; CInstance* instance = pending.At(i); ++i) {
    // Filed once: a second link would break the room's list.
    if (!LooksLinked(instance, room->active) && !LooksLinked(instance, room->deactivated)) room->AddInstance(instance);
    CObjectDef* object = instance->i_object;
    if (object != nullptr && object->m_ownInstances.firstNode.count(instance) == 0) object->AddInstance(instance);
  }
  pending.Clear();
}

void ActivationChangeSet_Add(CInstance* instance) { Sets().activation.Add(instance); }
bool ActivationChangeSet_Contains(CInstance* instance) { return Sets().activation.Contains(instance); }
int32_t ActivationChangeSet_Count() { return Sets().activation.Count(); }
CInstance* ActivationChangeSet_At(int32_t position) { return Sets().activation.At(position); }
void ActivationChangeSet_Clear() { Sets().activation.Clear(); }

void Instance_ForgetPending(CInstance* instance) {
  Sets().activation.Remove(instance);
  Sets().changedObject.Remove(instance);
  Sets().pending.Remove(instance);
  Run_ForgetDepthChanged(instance);
  // The room unlinks what it frees itself; this covers instances freed from
  // elsewhere while still listed, which would leave the room a dead pointer.
  CRoom* room = g_RunRoom;
  if (room != nullptr && (LooksLinked(instance, room->active) || LooksLinked(instance, room->deactivated))) {
    room->UnlinkInstance(instance);
  }
}

void Run_ResetInstanceLists() {
  Sets().changedObject.Clear();
  Sets().pending.Clear();
  Sets().activation.Clear();
}
