// Cameras as the view conversions use them (stub until sprites, fonts, text and
// cameras land: a camera holds the two matrices a caller gives it).
#pragma once

#include <cstdint>

class CCamera {
 public:
  // True when the view changed since the matrices were built.
  bool NeedsMatrixUpdate() const { return m_needsUpdate; }
  // Stub: the matrices are given directly, so a rebuild only clears the mark.
  void BuildMatricesFromView();
  // Copies the inverse view-projection / view-projection matrix (16 floats,
  // translation in elements 12 to 14).
  void GetInvViewProjMat(float* out) const;
  void GetViewProjMat(float* out) const;

  // Stub-only state.
  float m_viewProj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float m_invViewProj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool m_needsUpdate = false;
  int32_t m_rebuildCount = 0;
};

class CCameraManager {
 public:
  static constexpr int32_t kMaxCameras = 64;
  // The camera with that id, or null (null for -1 and unknown ids).
  CCamera* GetCamera(int32_t id) const;
  // Stub-only: installs (or with null removes) the camera of an id.
  void SetCamera(int32_t id, CCamera* camera);

 private:
  CCamera* m_cameras[kMaxCameras] = {};
};

extern CCameraManager* g_CameraManager;
