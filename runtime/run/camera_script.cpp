// Camera scripts and following: the script values a camera keeps (alive through
// a collected proxy), running them, the per-frame update that follows a target,
// and the cameras the manager makes for rooms' views.
#include <cmath>

#include "runtime/gfx/camera.h"
#include "runtime/run/event.h"
#include "runtime/run/room.h"
#include "runtime/run/rooted_values.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/script_table.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "runtime/value/qk_object.h"

// A camera's function-valued scripts stay alive through its proxy while the
// camera lives.
class Camera_GCProxy final : public RootedValues {
 public:
  explicit Camera_GCProxy(CCamera* camera)
      : RootedValues({&camera->m_beginScript, &camera->m_endScript, &camera->m_updateScript}, &camera->m_proxy) {}
};

bool ScriptRef_Validate(const RValue& value, const char* builtin) {
  switch (RValue_Kind(&value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      return true;
    case VALUE_OBJECT:
      if (IsScriptRefObject(value.obj)) return true;
      break;
    case VALUE_REF:
      if (int32_t(value.i64 >> 32) == kRefTagScript) return true;
      break;
    default:
      break;
  }
  Code_Error("%s :: invalid script reference", builtin);
  return false;
}

CCamera::~CCamera() { Release(); }

void CCamera::Release() {
  if (m_proxy != nullptr) {
    // The collector frees the detached proxy.
    m_proxy->Detach();
    m_proxy = nullptr;
  }
  for (RValue* v : {&m_beginScript, &m_endScript, &m_updateScript}) {
    RValue_Free(v);
    v->kind = VALUE_UNDEFINED;
    v->bits = 0;
  }
}

void CCamera::StoreScript(RValue* slot, const RValue& script, const char* builtin) {
  // A failed check stores nothing unless errors are being swallowed.
  if (!ScriptRef_Validate(script, builtin) && !g_CodeErrorSwallow) return;
  if (RValue_Kind(&script) == VALUE_OBJECT && m_proxy == nullptr) m_proxy = new Camera_GCProxy(this);
  const GCOwnerScope owner(m_proxy);
  RValue_Assign(slot, &script);
}

bool CCamera::RunScript(const RValue& script) {
  // A script that raises leaves neither its result nor the camera as the
  // current object behind.
  struct ObjectScope {
    int32_t saved = g_CurrentObjectIndex;
    ~ObjectScope() { g_CurrentObjectIndex = saved; }
  } objectScope;
  g_CurrentObjectIndex = m_id;
  CInstance* self = g_CameraManager->GetScriptInstance();
  RValueTemp result;
  RValue_SetReal(&result.v, 0);
  if (RValue_Kind(&script) == VALUE_OBJECT) {
    if (self != nullptr) Method_CallIfCallable(self, &result.v, &script, 0, nullptr);
    return true;
  }
  RValue copy = script;
  int32_t id = QkGetInt32(&copy, 0);
  if (id == -1) return false;
  if (self != nullptr) {
    if (id < 100000) id += 100000;
    Script_Perform(id, self, self, 0, &result.v, nullptr);
  }
  return true;
}

namespace {

// The instance a target names, unless it is deactivated or being destroyed.
CInstance* TargetInstance(int32_t target) {
  constexpr uint32_t kGone = INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DEACTIVATED | 0x100000;
  if (target >= 100000) {
    CInstance* i = CInstance_Find(target);
    return i != nullptr && (i->i_flags & kGone) == 0 ? i : nullptr;
  }
  CObjectDef* object = Object_Get(target);
  if (object == nullptr) return nullptr;
  for (ObjectInstanceNode* n = object->m_allInstances.head; n != nullptr; n = n->next) {
    if ((n->instance->i_flags & kGone) == 0) return n->instance;
  }
  return nullptr;
}

// One axis of following: keep the target inside the border, within the room,
// moving at most `speed` (negative: at once).
float FollowAxis(float view, float size, float border, float speed, float at, float roomSize, bool inRoom) {
  float next;
  if (2 * border >= size) next = at - 0.5f * size;
  else if (view > at - border) next = at - border;
  else if (at + border > view + size) next = at + border - size;
  else next = view;
  next = std::max(0.0f, next);
  if (inRoom && next + size > roomSize) next = roomSize - size;
  if (speed >= 0) {
    if (next < view && view - next > speed) next = view - speed;
    if (next > view && next - view > speed) next = view + speed;
  }
  return next;
}

}  // namespace

void CCamera::Follow() {
  if (m_target < 0) return;
  CInstance* target = TargetInstance(m_target);
  if (target == nullptr) return;
  if ((target->i_flags & INSTANCE_FLAG_BBOX_DIRTY) != 0) target->ComputeBoundingBox(true);
  const float ix = std::floor(target->i_x);
  const float iy = std::floor(target->i_y);
  const bool inRoom = g_RunRoom != nullptr;
  const float roomW = inRoom ? float(g_RunRoom->width) : 0;
  const float roomH = inRoom ? float(g_RunRoom->height) : 0;
  const float nx = FollowAxis(m_viewX, m_viewWidth, m_borderX, m_speedX, ix, roomW, inRoom);
  const float ny = FollowAxis(m_viewY, m_viewHeight, m_borderY, m_speedY, iy, roomH, inRoom);
  m_viewX = nx;
  m_viewY = ny;
  m_dirty = true;
  RebuildMatrices();
}

void CCamera::Update() {
  if (!RunScript(m_updateScript)) Follow();
  if (m_dirty) RebuildMatrices();
}

// ---- Room cameras ------------------------------------------------------------------

CCamera* CCameraManager::CreateCameraFromView(const CView& view) {
  CCamera* c = CreateCamera();
  if (c == nullptr) return nullptr;
  c->SetViewX(view.xview);
  c->SetViewY(view.yview);
  c->SetViewWidth(view.wview);
  c->SetViewHeight(view.hview);
  c->SetViewBorder(float(view.hborder), float(view.vborder));
  c->SetViewSpeed(float(view.hspeed), float(view.vspeed));
  c->SetViewTarget(view.object);
  c->SetViewAngle(0);
  c->BuildMatricesFromView();
  return c;
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
  const CCamera* source = GetCamera(id);
  if (source == nullptr) return nullptr;
  CCamera* c = CreateCamera();
  if (c == nullptr) return nullptr;
  c->CopyTransforms(*source);
  c->SetViewSpeed(source->GetViewSpeedX(), source->GetViewSpeedY());
  c->SetViewBorder(source->GetViewBorderX(), source->GetViewBorderY());
  c->SetViewTarget(source->GetViewTarget());
  c->SetUpdateScript(source->GetUpdateScript());
  c->SetBeginScript(source->GetBeginScript());
  c->SetEndScript(source->GetEndScript());
  c->m_roomCreated = true;
  c->m_keep = source->m_keep;
  c->m_dirty = false;
  return c;
}

void CCameraManager::RefreshViewCameras() {
  if (g_RunRoom == nullptr) return;
  // By the table, not by the slots being refreshed.
  m_viewCameras[0] = g_DefaultCameraID != -1 ? FindInTable(g_DefaultCameraID) : nullptr;
  for (int32_t v = 0; v < 8; ++v) {
    const CView* view = g_RunRoom->views[v];
    m_viewCameras[v + 1] = view != nullptr && view->cameraId != -1 ? FindInTable(view->cameraId) : nullptr;
  }
}

void CCameraManager::RoomStart() {
  if (m_scriptInstance == nullptr) {
    // An instance of the engine's internal object, rooted while the room runs;
    // the collector frees it after the room ends.
    m_scriptInstance = new CInstance(0, 0, 0, g_ObjectInternalIndex, false);
    GCRootContainer_Add(m_scriptInstance);
  }
  RefreshViewCameras();
}

void CCameraManager::DropScriptInstance() {
  if (m_scriptInstance != nullptr) GCRootContainer_Remove(m_scriptInstance);
  m_scriptInstance = nullptr;
}

void CCameraManager::RoomEnd() {
  DropScriptInstance();
  for (int32_t i = m_firstSearched; i < m_capacity; ++i) {
    CCamera* c = m_table[i];
    if (c != nullptr && c->m_roomCreated && !c->m_keep) DestroyCamera(i);
  }
  for (CCamera*& c : m_viewCameras) c = nullptr;
}
