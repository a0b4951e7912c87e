/*
 * Points cameras at rectangles and keeps recently built orthographic states for reuse. SetupView
 * asks the cache first and copies a match; on a miss it builds the matrices, applies them and
 * stores the result, while a perspective camera is computed afresh on each call. The target
 * helpers work on the camera named by g_DefaultCameraID, which Camera_ResetCurrent replaces.
 */
#include "runtime/gfx/view_camera.h"

#include <cmath>

#include "runtime/gfx/camera.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/platform/matrix.h"
#include "runtime/value/value_operators.h"

namespace {
struct CacheSlot {
  CCamera camera;
  int64_t stamp = -1;
};
CacheSlot s_cache[kCameraCacheSlots];
int64_t s_builds = 0;
// The last perspective set-up, kept for culling.
float s_lastPerspective[5] = {0, 0, 0, 0, 0};

bool Near(float a, float b) { return std::fabs(double(a - b)) <= g_MathEpsilon; }
}  // namespace

const CCamera* CameraCache_Find(float x, float y, float w, float h, float angle) {
  for (CacheSlot& s : s_cache) {
    if (s.stamp == -1) continue;
    const CCamera& c = s.camera;
    if (Near(c.GetViewHeight(), h) && Near(c.GetViewWidth(), w) && Near(c.GetViewX(), x) && Near(c.GetViewY(), y) &&
        Near(c.GetViewAngle(), angle)) {
      s.stamp = Graphics::FrameCount();
      return &s.camera;
    }
  }
  return nullptr;
}

// Does not look for an equal entry, so call it only after CameraCache_Find has missed; otherwise
// one rectangle could fill two slots.
void CameraCache_Store(const CCamera& camera) {
  const int64_t now = Graphics::FrameCount();
  int32_t chosen = -1;
  for (int32_t i = 0; i < kCameraCacheSlots; ++i) {
    if (s_cache[i].stamp == -1) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) {
    // The least recently used slot; slot 0 ranks by the smaller of its stamp and
    // the frame after this one.
    int64_t best = 0;
    for (int32_t i = 0; i < kCameraCacheSlots; ++i) {
      const int64_t rank = i == 0 ? std::min(s_cache[0].stamp, now + 1) : s_cache[i].stamp;
      if (chosen < 0 || rank < best) {
        best = rank;
        chosen = i;
      }
    }
    // True only when every stamp lies after the current frame; nothing is replaced then.
    if (chosen == 0 && s_cache[0].stamp > now) return;
  }
  s_cache[chosen].camera.CopyTransforms(camera);
  s_cache[chosen].stamp = now;
}

void CameraCache_Reset() {
  for (CacheSlot& s : s_cache) s.stamp = -1;
}

int64_t CameraCache_Builds() { return s_builds; }

void CCamera::SetupView(float x, float y, float w, float h, float angle) {
  if (IsOrthographic()) {
    if (const CCamera* cached = CameraCache_Find(x, y, w, h, angle)) {
      // The cached state may come from another camera, so this camera's own id is kept across the
      // copy.
      const int32_t id = m_id;
      CopyTransforms(*cached);
      m_id = id;
      Apply();
      return;
    }
    SetViewX(x);
    SetViewY(y);
    SetViewWidth(w);
    SetViewHeight(h);
    SetViewAngle(angle);
    BuildMatricesFromView(x + w * 0.5f, y + h * 0.5f);
    ++s_builds;
    Apply();
    CameraCache_Store(*this);
    return;
  }
  const float cx = x + w * 0.5f;
  const float cy = y + h * 0.5f;
  // Negated and in radians: an angle of 0 gives the up vector (0, 1, 0), and 90 gives about (-1,
  // 0, 0).
  const float a = -angle * 3.14159265f / 180.0f;
  // The eye stands one view width away from the plane z = 0: for 640 by 480 at (0, 0) it is at
  // (320, 240, -640), and the ratio passed to the projection is -0.75.
  const float eye[3] = {cx, cy, -w};
  const float at[3] = {cx, cy, 0};
  const float up[3] = {std::sin(a), std::cos(a), 0};
  float view[16], projection[16];
  Matrix_BuildLookAt(view, eye, at, up);
  Matrix_BuildPerspective(projection, 1.0f, w != 0.0f ? -(h / w) : 0.0f, 1.0f, 32000.0f);
  SetViewMat(view);
  SetProjMat(projection);
  Apply();
  s_lastPerspective[0] = x;
  s_lastPerspective[1] = y;
  s_lastPerspective[2] = w;
  s_lastPerspective[3] = h;
  s_lastPerspective[4] = angle;
  GR_D3D_SetCullArea(x, y, w, h, angle);
}

void Room_CreateDefaultCamera() {
  CCamera* camera = g_CameraManager->CreateCamera();
  g_DefaultCameraID = camera != nullptr ? camera->GetID() : -1;
}

void Camera_ResetCurrent() {
  // The new default camera has to come last, since this reset would drop it.
  g_CameraManager->Reset();
  CameraCache_Reset();
  Room_CreateDefaultCamera();
}

CCamera* Camera_GetDefault() {
  CCamera* camera = g_CameraManager->GetCamera(g_DefaultCameraID);
  return camera != nullptr ? camera : g_CameraManager->GetDefaultCamera();
}

CCamera* Camera_SetupForTarget(float x, float y, float w, float h, float angle) {
  // Read before the switch so that the caller can make it active again; the default camera's own
  // earlier view is overwritten.
  CCamera* previous = g_CameraManager->GetActiveCamera();
  CCamera* camera = Camera_GetDefault();
  g_CameraManager->SetActiveCamera(camera->GetID());
  camera->SetupView(x, y, w, h, angle);
  return previous;
}
