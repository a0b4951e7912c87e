// Creating and destroying instances while a room runs, and changing an
// instance's object: Pre-Create, the caller's struct of variables, then Create;
// Destroy and Clean Up with the record kept until the room's destruction pass.
// Changes that would disturb walked lists are queued for Run_ProcessDeferred.
#pragma once

#include <cstdint>

class CInstance;
class QkObjectBase;
struct CLayer;

// The legacy creation: on the layer chosen by the object's depth, Pre-Create,
// Create. Null without a running room or for a missing object (raised).
CInstance* Instance_Create(int32_t objectIndex, float x, float y);
CInstance* Instance_CreateDepth(int32_t objectIndex, int32_t depth, QkObjectBase* owner, QkObjectBase* vars,
                                float x, float y);
CInstance* Instance_CreateLayer(int32_t objectIndex, int32_t layerId, QkObjectBase* owner, QkObjectBase* vars,
                                float x, float y);
CInstance* Instance_CreateLayerByName(int32_t objectIndex, const char* layerName, QkObjectBase* owner,
                                      QkObjectBase* vars, float x, float y);
void Instance_ApplyStructVariables(CInstance* instance, QkObjectBase* vars);
void Instance_Destroy(CInstance* instance);
void Instance_ChangeObject(CInstance* instance, int32_t objectIndex, bool performEvents);
void Instance_DestroyAtPosition(float x, float y);
void Instance_ChangeAtPosition(int32_t objectIndex, bool performEvents, float x, float y);
bool Instance_PositionMeeting(int32_t objectOrAll, float x, float y);
void Instance_SetSprite(CInstance* instance, int32_t sprite);
// Deferred lists (each instance at most once). Object changes are queued by
// CInstance::ChangeObject on the changed-object list; this applies them.
void Run_ApplyObjectChanges();
// Start-up: the object-change and depth-change lists are empty.
void Run_ResetCounters();
void Run_AddDepthChanged(CInstance* instance);
int32_t Run_DepthChangedCount();
CInstance* Run_DepthChangedAt(int32_t position);
void Run_ClearDepthChanged();
// Called when an instance record is freed.
void Run_ForgetDepthChanged(CInstance* instance);
// Instances marked destroyed since the last destruction pass.
extern int32_t g_DestroyedInstanceCount;
// Cached-list flags: an instance of the active (0) or deactivated (1) list was destroyed.
extern bool g_InstanceListsChanged[2];
