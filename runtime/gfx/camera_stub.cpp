#include "runtime/gfx/camera_stub.h"

#include <cstring>

namespace {
CCameraManager s_cameraManager;
}

CCameraManager* g_CameraManager = &s_cameraManager;

// Stub until cameras land: there is no view to build matrices from.
void CCamera::BuildMatricesFromView() {
  m_needsUpdate = false;
  ++m_rebuildCount;
}

void CCamera::GetInvViewProjMat(float* out) const { std::memcpy(out, m_invViewProj, sizeof m_invViewProj); }

void CCamera::GetViewProjMat(float* out) const { std::memcpy(out, m_viewProj, sizeof m_viewProj); }

// Stub until cameras land: a fixed table of caller-installed cameras.
CCamera* CCameraManager::GetCamera(int32_t id) const {
  if (id < 0 || id >= kMaxCameras) return nullptr;
  return m_cameras[id];
}

void CCameraManager::SetCamera(int32_t id, CCamera* camera) {
  if (id >= 0 && id < kMaxCameras) m_cameras[id] = camera;
}
