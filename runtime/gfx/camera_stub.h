// Cameras as room drawing, views and surfaces use them: a camera is a 2D view
// rectangle with an angle and the view and projection matrices built from it
// (with their product and inverses), applied to the device for drawing; the
// manager hands out ids and keeps the active and default cameras. Stub until
// sprites, fonts, text and cameras land: no follow targets, no camera scripts,
// no room view cameras, no saved-game records.
#pragma once

#include <cstdint>

class CCamera {
 public:
  CCamera();

  int32_t GetID() const { return m_id; }
  float GetViewX() const { return m_viewX; }
  float GetViewY() const { return m_viewY; }
  float GetViewWidth() const { return m_viewWidth; }
  float GetViewHeight() const { return m_viewHeight; }
  float GetViewAngle() const { return m_angle; }
  // Set a field without marking the camera dirty (their caller rebuilds).
  void SetViewX(float v) { m_viewX = v; }
  void SetViewY(float v) { m_viewY = v; }
  void SetViewWidth(float v) { m_viewWidth = v; }
  void SetViewHeight(float v) { m_viewHeight = v; }
  void SetViewAngle(float v) { m_angle = v; }
  // Follow settings (stored for the builtins; nothing follows a target yet).
  float GetViewSpeedX() const { return m_speedX; }
  float GetViewSpeedY() const { return m_speedY; }
  float GetViewBorderX() const { return m_borderX; }
  float GetViewBorderY() const { return m_borderY; }
  int32_t GetViewTarget() const { return m_target; }
  void SetViewSpeed(float x, float y) { m_speedX = x, m_speedY = y; }
  void SetViewBorder(float x, float y) { m_borderX = x, m_borderY = y; }
  void SetViewTarget(int32_t target) { m_target = target; }
  // The view rectangle or angle changed: matrices are rebuilt before use.
  void MarkDirty() { m_dirty = true; }
  bool NeedsMatrixUpdate() const { return m_dirty; }
  bool IsOrthographic() const { return m_orthographic; }

  // Store a matrix with its derived products and inverses.
  void SetViewMat(const float* m);
  void SetProjMat(const float* m);
  void GetViewMat(float* out) const;
  void GetProjMat(float* out) const;
  void GetViewProjMat(float* out) const;
  void GetInvViewProjMat(float* out) const;

  // Orthographic (or perspective) matrices for the view rectangle, looking at (cx, cy).
  void BuildMatricesFromView(float centreX, float centreY);
  void BuildPerspectiveFromView(float centreX, float centreY);
  // The rectangle's centre, and the kind by the projection.
  void BuildMatricesFromView();
  void RebuildMatrices();
  // Sends the matrices to the device (flipped in y on the back buffer) and derives
  // the current view area.
  void Apply();
  // Copies the matrices, view rectangle and angle (not the id).
  void CopyTransforms(const CCamera& other);
  // Stub: cameras have no scripts yet; nothing runs.
  bool RunBeginScript() { return false; }
  bool RunEndScript() { return false; }
  // Stub: no follow target; only a dirty camera is rebuilt.
  void Update();
  // Room drawing's view set-up (pointing at a rectangle, with its state cache).
  void SetupView(float x, float y, float width, float height, float angle);

  int32_t m_id = -1;

 private:
  void Derive();

  float m_projection[16];
  float m_view[16];
  float m_viewProj[16];
  float m_invProjection[16];
  float m_invView[16];
  float m_invViewProj[16];
  float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0;
  float m_angle = 0;
  float m_speedX = -1, m_speedY = -1, m_borderX = 0, m_borderY = 0;
  int32_t m_target = -1;
  bool m_orthographic = true;
  bool m_dirty = false;
};

class CCameraManager {
 public:
  ~CCameraManager();
  // A new camera with the defaults, placed at the lowest free id.
  CCamera* CreateCamera();
  // The camera with that id, or null (null for -1 and unknown ids).
  CCamera* GetCamera(int32_t id) const;
  // Places a camera the caller owns at an id (null removes what is there); tests
  // and the surface stack's own cameras use it.
  void SetCamera(int32_t id, CCamera* camera);
  CCamera* GetActiveCamera() const { return m_active; }
  // Makes the camera with that id active (none for -1 or unknown ids); returns it.
  CCamera* SetActiveCamera(int32_t id);
  // The manager's fallback camera, made on first use (never null).
  CCamera* GetDefaultCamera();
  void DestroyCamera(int32_t id);
  // Drops every camera (game data reloaded).
  void Reset();

 private:
  CCamera** m_table = nullptr;
  bool* m_owned = nullptr;
  int32_t m_capacity = 0;
  CCamera* m_active = nullptr;
  CCamera* m_fallback = nullptr;
};

extern CCameraManager* g_CameraManager;
// The default camera's id (camera_get_default); -1 until the game data made it.
extern int32_t g_DefaultCameraID;
