/*
 * Keeps the cameras and the matrices each one draws with. A camera holds a view and a projection,
 * either set directly or rebuilt from its view rectangle and angle, and derives the product and
 * the inverses from them whenever one changes; applying it rebuilds if it is dirty and hands the
 * matrices to the device. The manager owns the cameras in a growing table whose index is the
 * camera's id, and remembers the last slot used to speed up lookups. The active, fallback and
 * view-slot pointers refer to cameras without owning them, so destroying one clears them too.
 * Cameras can also be copied to and from a flat record for saved games.
 */
#include "runtime/gfx/camera.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/value/arguments.h"

namespace {
CCameraManager s_cameraManager;

// The two arrays must be different ones, because the matrix is copied first and then inverted in
// place.
void InvertInto(float* out, const float* m) {
  std::memcpy(out, m, 16 * sizeof(float));
  Matrix_Invert(out, out);  // a singular matrix leaves its own copy
}
}  // namespace

CCameraManager* g_CameraManager = &s_cameraManager;
int32_t g_DefaultCameraID = -1;

CCamera::CCamera() {
  for (float* m : {m_projection, m_view, m_viewProj, m_invProjection, m_invView, m_invViewProj}) {
    Matrix_BuildIdentity(m);
  }
  // A script index of -1 stands for no script, the same value ScriptIndexOf gives for an empty
  // slot.
  for (RValue* v : {&m_beginScript, &m_endScript, &m_updateScript}) {
    v->flags = 0;
    RValue_SetReal(v, -1);
  }
}

// Has to run after each change to m_view or m_projection, or the other matrices and m_orthographic
// go stale. The product is made before its inverse, which reads it.
void CCamera::Derive() {
  InvertInto(m_invProjection, m_projection);
  InvertInto(m_invView, m_view);
  Matrix_Multiply(m_viewProj, m_view, m_projection);
  InvertInto(m_invViewProj, m_viewProj);
  const float* p = m_projection;
  // Orthographic here means that depth does not affect w (p[11]), the tested off-diagonal terms
  // are zero, and the view looks straight along z (m_view[2] and [6]). Turning the camera about
  // the z axis keeps it true; tilting it does not.
  m_orthographic = p[11] == 0.0f && p[4] == 0.0f && p[8] == 0.0f && p[1] == 0.0f && p[9] == 0.0f &&
                   p[2] == 0.0f && p[6] == 0.0f && m_view[2] == 0.0f && m_view[6] == 0.0f;
}

void CCamera::SetViewMat(const float* m) {
  std::memcpy(m_view, m, sizeof m_view);
  Derive();
}

void CCamera::SetProjMat(const float* m) {
  std::memcpy(m_projection, m, sizeof m_projection);
  Derive();
}

void CCamera::GetViewMat(float* out) const { std::memcpy(out, m_view, sizeof m_view); }
void CCamera::GetProjMat(float* out) const { std::memcpy(out, m_projection, sizeof m_projection); }
void CCamera::GetViewProjMat(float* out) const { std::memcpy(out, m_viewProj, sizeof m_viewProj); }
void CCamera::GetInvViewProjMat(float* out) const { std::memcpy(out, m_invViewProj, sizeof m_invViewProj); }

void CCamera::GetTargetProjMat(float* out) const {
  std::memcpy(out, m_projection, sizeof m_projection);
  // Only the copy in out is flipped, and m_projection stays as set, so one camera can draw to the
  // back buffer and to surfaces in turn.
  if (Graphics::IsBackBufferTarget()) {
    // projection x F, F the identity with element 5 = -1: the back buffer is bottom-up.
    for (int r = 0; r < 4; ++r) out[r * 4 + 1] = -out[r * 4 + 1];
  }
}

void CCamera::BuildMatricesFromView(float cx, float cy) {
  // Degrees to radians with the sign reversed. An angle of 0 gives the up vector (0, 1, 0), and 90
  // gives about (-1, 0, 0).
  const float a = m_angle * -0.017453292f;
  // The eye sits halfway into the depth range of 32000, so z from -16000 to 16000 is in view.
  const float eye[3] = {cx, cy, -16000.0f};
  const float at[3] = {cx, cy, 0.0f};
  const float up[3] = {std::sin(a), std::cos(a), 0.0f};
  Matrix_BuildLookAt(m_view, eye, at, up);
  Matrix_BuildOrtho(m_projection, m_viewWidth, m_viewHeight, 0.0f, 32000.0f);
  GR_D3D_SetProjection(true, 0.0f, 32000.0f);
  Derive();
  m_dirty = false;
}

void CCamera::BuildPerspectiveFromView(float cx, float cy) {
  const float a = m_angle * -0.017453292f;
  // The eye stands back by the view's width. A 640 by 480 view puts it at z -640 and passes a
  // height of -0.75; a width of 0 passes 0 instead of dividing by it.
  const float eye[3] = {cx, cy, -m_viewWidth};
  const float at[3] = {cx, cy, 0.0f};
  const float up[3] = {std::sin(a), std::cos(a), 0.0f};
  Matrix_BuildLookAt(m_view, eye, at, up);
  Matrix_BuildPerspective(m_projection, 1.0f, m_viewWidth != 0.0f ? -m_viewHeight / m_viewWidth : 0.0f, 1.0f,
                          32000.0f);
  GR_D3D_SetProjection(false, 1.0f, 32000.0f);
  Derive();
  m_dirty = false;
}

// The position fields hold the top-left corner, while the builders take the centre: x 100 with
// width 640 gives 420.
void CCamera::BuildMatricesFromView() { BuildMatricesFromView(m_viewX + 0.5f * m_viewWidth, m_viewY + 0.5f * m_viewHeight); }

void CCamera::RebuildMatrices() {
  const float cx = m_viewX + 0.5f * m_viewWidth;
  const float cy = m_viewY + 0.5f * m_viewHeight;
  // A nonzero element 11 marks a perspective projection, so a rebuild keeps the kind of projection
  // the camera already has.
  if (m_projection[11] != 0.0f || std::isnan(m_projection[11])) {
    BuildPerspectiveFromView(cx, cy);
  } else {
    BuildMatricesFromView(cx, cy);
  }
}

void CCamera::Apply() {
  // A rebuild replaces both matrices with ones made from the view fields, and must come first so
  // that everything below sees the new ones.
  if (m_dirty) RebuildMatrices();
  // The view area is derived from the unflipped projection; only the matrix sent to the device
  // goes through GetTargetProjMat.
  GR_D3D_DeriveViewArea(m_view, m_projection, m_invView, m_invViewProj);
  float projection[16];
  GetTargetProjMat(projection);
  GR_SetMatrix(kMatrixView, m_view);
  GR_SetMatrix(kMatrixProjection, projection);
}

// Copies what the camera shows and not what drives it: the id, target, speeds, borders, scripts
// and m_dirty stay the destination's own.
void CCamera::CopyTransforms(const CCamera& o) {
  std::memcpy(m_projection, o.m_projection, sizeof m_projection);
  std::memcpy(m_view, o.m_view, sizeof m_view);
  std::memcpy(m_viewProj, o.m_viewProj, sizeof m_viewProj);
  std::memcpy(m_invProjection, o.m_invProjection, sizeof m_invProjection);
  std::memcpy(m_invView, o.m_invView, sizeof m_invView);
  std::memcpy(m_invViewProj, o.m_invViewProj, sizeof m_invViewProj);
  m_viewX = o.m_viewX;
  m_viewY = o.m_viewY;
  m_viewWidth = o.m_viewWidth;
  m_viewHeight = o.m_viewHeight;
  m_angle = o.m_angle;
  m_orthographic = o.m_orthographic;  // follows from the matrices
}

CCameraManager::~CCameraManager() {
  for (int32_t i = 0; i < m_capacity; ++i) delete m_table[i];
  MemoryManager::Free(m_table);
}

bool CCameraManager::Grow(int32_t capacity) {
  if (capacity <= m_capacity) return true;
  // A table that cannot grow stays as it was (the failure is reported).
  if (MemoryManager::ReAllocPtr(&m_table, sizeof(CCamera*) * size_t(capacity), __FILE__, __LINE__) == nullptr) {
    return false;
  }
  // The new slots must be null, because the searches take a null slot as free and the destructor
  // deletes whatever is not.
  for (int32_t i = m_capacity; i < capacity; ++i) m_table[i] = nullptr;
  m_capacity = capacity;
  return true;
}

CCamera* CCameraManager::CreateCamera() {
  int32_t slot = m_firstSearched;
  while (slot < m_capacity && m_table[slot] != nullptr) ++slot;
  if (slot >= m_capacity) {
    // Full: the table doubles (from its one first slot) and the first new slot is taken.
    slot = m_capacity;
    // Capacity goes 0, 1, 2, 4 and so on. The old capacity is the index of the first new slot.
    if (!Grow(m_capacity > 0 ? 2 * m_capacity : 1) || slot >= m_capacity) return nullptr;
  }
  auto* camera = new CCamera();
  camera->m_id = slot;
  m_table[slot] = camera;
  m_cachedIndex = slot;
  return camera;
}

CCamera* CCameraManager::FindInTable(int32_t id) const {
  if (id < 0 || id >= m_capacity || m_table[id] == nullptr) return nullptr;
  m_cachedIndex = id;
  return m_table[id];
}

CCamera* CCameraManager::GetCamera(int32_t id) const {
  if (m_cachedIndex >= 0 && m_cachedIndex < m_capacity) {
    CCamera* cached = m_table[m_cachedIndex];
    // The remembered slot is only a hint, so the id is compared before it is trusted.
    if (cached != nullptr && cached->m_id == id) return cached;
  }
  for (CCamera* c : m_viewCameras) {
    if (c != nullptr && c->m_id == id) return c;
  }
  // Tested after the view slots, so a camera there whose own id is -1 can still be found; the
  // table has no such index.
  if (id == -1) return nullptr;
  return FindInTable(id);
}

// Takes ownership in every case: the camera ends up in the table or is deleted, so the caller must
// not use it after a failure. An id of -1 asks for a free slot.
void CCameraManager::AddCamera(CCamera* camera, int32_t id) {
  if (camera == nullptr) return;
  if (id == -1) {
    // The lowest free slot from the first searched one, as CreateCamera takes it.
    int32_t slot = m_firstSearched;
    while (slot < m_capacity && m_table[slot] != nullptr) ++slot;
    if (slot >= m_capacity && !Grow(m_capacity > 0 ? 2 * m_capacity : 1)) slot = -2;
    id = slot;
  } else if (id >= m_capacity && (id > INT32_MAX - 16 || !Grow(id < 2 * m_capacity ? 2 * m_capacity : id + 16))) {
    id = -2;
  }
  if (id < 0 || id >= m_capacity) {
    delete camera;  // nowhere to keep it
    return;
  }
  // A different camera in that slot is destroyed first; adding the same camera again must not
  // delete it.
  if (m_table[id] != nullptr && m_table[id] != camera) DestroyCamera(id);
  m_table[id] = camera;
  camera->m_id = id;
  m_cachedIndex = id;
}

CCamera* CCameraManager::SetActiveCamera(int32_t id) {
  // An unknown id leaves no active camera instead of keeping the previous one.
  m_active = GetCamera(id);
  return m_active;
}

CCamera* CCameraManager::GetDefaultCamera() {
  // Made on first use and again after it was destroyed, since DestroyCamera clears m_fallback.
  if (m_fallback == nullptr) m_fallback = CreateCamera();
  return m_fallback;
}

void CCameraManager::DestroyCamera(int32_t id) {
  if (id == -1) return;
  CCamera* camera = FindInTable(id);
  if (camera == nullptr) return;
  if (camera == m_active) m_active = nullptr;
  if (camera == m_fallback) m_fallback = nullptr;
  // Done by id before the camera is deleted, so no surface still names it when the slot is reused.
  GR_Surface_ForgetCamera(id);
  delete camera;
  m_table[id] = nullptr;
  if (m_cachedIndex == id) m_cachedIndex = -1;
  // A view slot must never keep the camera that just went.
  for (CCamera*& c : m_viewCameras) {
    if (c == camera) c = nullptr;
  }
  RefreshViewCameras();
}

void CCameraManager::Reset() {
  // Deletes the cameras directly, without DestroyCamera's work on surfaces and view cameras. The
  // table keeps its capacity for reuse.
  for (int32_t i = 0; i < m_capacity; ++i) {
    delete m_table[i];
    m_table[i] = nullptr;
  }
  for (CCamera*& c : m_viewCameras) c = nullptr;
  m_active = nullptr;
  DropScriptInstance();
  m_fallback = nullptr;
  m_cachedIndex = -1;
  // The next data file's cameras are searched for from the start again.
  m_firstSearched = 0;
}

void CCameraManager::KeepRoomAssetSlots() {
  // Later searches for a free slot begin here, so lower slots are not refilled even when freed:
  // with 4 remembered, destroying camera 2 leaves slot 2 empty. The remembered slot also moves on
  // a lookup, so the call belongs right after the cameras were added.
  if (m_cachedIndex >= 0) m_firstSearched = m_cachedIndex;
}

namespace {
// A script slot as the saved game keeps it: its index, or -1 for a method value
// or none.
int32_t ScriptIndexOf(const RValue& script) {
  switch (RValue_Kind(&script)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return RValue_ToInt32(&script);
    default:
      return -1;
  }
}
}  // namespace

void CCamera::ToRecord(CameraRecord* out) const {
  out->id = m_id;
  // FromRecord lists the matrices, values and scripts in this same order; a change to one must be
  // made in both.
  const float* matrices[6] = {m_projection, m_view, m_viewProj, m_invProjection, m_invView, m_invViewProj};
  for (int i = 0; i < 6; ++i) std::memcpy(out->matrices[i], matrices[i], sizeof out->matrices[i]);
  const float values[9] = {m_viewX,  m_viewY,  m_viewWidth, m_viewHeight, m_speedX,
                           m_speedY, m_borderX, m_borderY,  m_angle};
  std::memcpy(out->values, values, sizeof values);
  out->target = m_target;
  out->scripts[0] = ScriptIndexOf(m_beginScript);
  out->scripts[1] = ScriptIndexOf(m_endScript);
  out->scripts[2] = ScriptIndexOf(m_updateScript);
  out->flags[0] = m_orthographic ? 1 : 0;
  out->flags[1] = m_dirty ? 1 : 0;
}

void CCamera::FromRecord(const CameraRecord& record) {
  float* matrices[6] = {m_projection, m_view, m_viewProj, m_invProjection, m_invView, m_invViewProj};
  // All six matrices come from the record, so nothing is derived again, and m_orthographic is
  // likewise taken from its flag. The record's id is not read: the camera keeps its own.
  for (int i = 0; i < 6; ++i) std::memcpy(matrices[i], record.matrices[i], sizeof m_projection);
  m_viewX = record.values[0];
  m_viewY = record.values[1];
  m_viewWidth = record.values[2];
  m_viewHeight = record.values[3];
  m_speedX = record.values[4];
  m_speedY = record.values[5];
  m_borderX = record.values[6];
  m_borderY = record.values[7];
  m_angle = record.values[8];
  m_target = record.target;
  RValue* slots[3] = {&m_beginScript, &m_endScript, &m_updateScript};
  for (int i = 0; i < 3; ++i) {
    RValue index;
    // Scripts come back as plain numbers, so a slot that held a method value when saved returns as
    // -1.
    RValue_SetReal(&index, record.scripts[i]);
    RValue_Assign(slots[i], &index);
  }
  m_orthographic = record.flags[0] != 0;
  m_dirty = record.flags[1] != 0;
}

void CCameraManager::DestroyAllCameras() {
  for (int32_t i = 0; i < m_capacity; ++i) {
    // Goes through DestroyCamera, unlike Reset, so surfaces, view slots and the shared pointers
    // are updated for each camera. The table and m_firstSearched stay as they are.
    if (m_table[i] != nullptr) DestroyCamera(i);
  }
}
