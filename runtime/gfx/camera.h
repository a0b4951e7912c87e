// Cameras as room drawing, views and surfaces use them: a camera is a 2D view
// rectangle with an angle and the view and projection matrices built from it
// (with their product and inverses), applied to the device for drawing; the
// manager hands out ids, keeps the active and default cameras, and makes and
// sweeps the cameras of rooms' views. A camera follows a target (an object's
// first live instance or an instance id) inside a border at a limited speed, and
// can run begin, end and update scripts.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;
class Camera_GCProxy;
class RootedValues;
class SaveReader;
class SaveWriter;
struct CView;

// A camera as the saved game keeps it: id, the six matrices (projection, view,
// their product and the three inverses), the nine view values (x, y, width,
// height, speed x and y, border x and y, angle), target, the three scripts (-1
// for a method value or none) and two flags (orthographic, dirty).
struct CameraRecord {
  int32_t id = -1;
  float matrices[6][16] = {};
  float values[9] = {};
  int32_t target = -1;
  int32_t scripts[3] = {-1, -1, -1};  // begin, end, update
  int32_t flags[2] = {1, 0};
};

class CCamera {
 public:
  CCamera();
  CCamera(const CCamera&) = delete;
  CCamera& operator=(const CCamera&) = delete;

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
  // Follow settings: a negative speed jumps at once; target -1 none, below
  // 100000 an object index, else an instance id.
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
  // The projection Apply sends to the current target: flipped in y while
  // drawing goes to the back buffer.
  void GetTargetProjMat(float* out) const;

  // Orthographic (or perspective) matrices for the view rectangle, looking at (cx, cy).
  void BuildMatricesFromView(float centreX, float centreY);
  void BuildPerspectiveFromView(float centreX, float centreY);
  // The rectangle's centre, and the kind by the projection.
  void BuildMatricesFromView();
  void RebuildMatrices();
  // Sends the matrices to the device (flipped in y on the back buffer) and derives
  // the current view area.
  void Apply();
  // Copies the six matrices, the view rectangle and the angle, nothing else:
  // follow settings, target, scripts, id and dirty flag stay the camera's own.
  void CopyTransforms(const CCamera& other);
  // Scripts: a script index or reference, or a function value; -1 none. The
  // setters raise "<builtin> :: invalid script reference" for anything else
  // (stored anyway while errors are swallowed).
  void SetBeginScript(const RValue& script) { StoreScript(&m_beginScript, script, "camera_set_begin_script"); }
  void SetEndScript(const RValue& script) { StoreScript(&m_endScript, script, "camera_set_end_script"); }
  void SetUpdateScript(const RValue& script) { StoreScript(&m_updateScript, script, "camera_set_update_script"); }
  const RValue& GetBeginScript() const { return m_beginScript; }
  const RValue& GetEndScript() const { return m_endScript; }
  const RValue& GetUpdateScript() const { return m_updateScript; }
  // True when a script ran (event_object reads the camera id meanwhile).
  bool RunBeginScript() { return RunScript(m_beginScript); }
  bool RunEndScript() { return RunScript(m_endScript); }
  // Once per drawn frame: the update script, else following the target; a
  // camera still dirty afterwards is rebuilt.
  void Update();
  // Drops the scripts and the collector proxy that keeps function values alive.
  void Release();
  ~CCamera();
  // Room drawing's view set-up (pointing at a rectangle, with its state cache).
  void SetupView(float x, float y, float width, float height, float angle);
  // The saved game's record of this camera, and the camera made again from one
  // (every matrix and both flags as recorded; the id is the manager's).
  void ToRecord(CameraRecord* out) const;
  void FromRecord(const CameraRecord& record);
  // One record of the saved game's camera section, written or read in its field
  // order (run/saved_game/camera_record.cpp). A read that fails changes nothing.
  void Serialize(SaveWriter& out) const;
  bool Deserialize(SaveReader& in);

  int32_t m_id = -1;
  bool m_roomCreated = false;  // a live room's clone, swept when the room ends
  bool m_keep = false;         // a persistent room's view camera: survives the sweep

 private:
  friend class Camera_GCProxy;
  friend class CCameraManager;
  void Derive();
  void StoreScript(RValue* slot, const RValue& script, const char* builtin);
  bool RunScript(const RValue& script);
  void Follow();

  float m_projection[16];
  float m_view[16];
  float m_viewProj[16];
  float m_invProjection[16];
  float m_invView[16];
  float m_invViewProj[16];
  float m_viewX = 0, m_viewY = 0, m_viewWidth = 0, m_viewHeight = 0;
  float m_angle = 0;
  float m_speedX = 0, m_speedY = 0, m_borderX = 0, m_borderY = 0;
  int32_t m_target = -1;
  RValue m_beginScript, m_endScript, m_updateScript;
  RootedValues* m_proxy = nullptr;  // a Camera_GCProxy (run/camera_script)
  bool m_orthographic = true;
  bool m_dirty = false;
};

class CCameraManager {
 public:
  ~CCameraManager();
  // A new camera with the defaults at the lowest free id from the first
  // searched slot; the table doubles when full.
  CCamera* CreateCamera();
  // The camera with that id, or null (null for -1 and unknown ids): the slot
  // found last, the running room's view cameras, then the table.
  CCamera* GetCamera(int32_t id) const;
  // Places a camera at an id, the manager taking it over: -1 as CreateCamera
  // places a new one; another id grows the table as needed and takes the place
  // of a camera there. A camera given no place (an id below -1) is deleted.
  void AddCamera(CCamera* camera, int32_t id);
  CCamera* GetActiveCamera() const { return m_active; }
  // Makes the camera with that id active (none for -1 or unknown ids); returns it.
  CCamera* SetActiveCamera(int32_t id);
  // The manager's fallback camera, made on first use (never null).
  CCamera* GetDefaultCamera();
  void DestroyCamera(int32_t id);
  // Drops every camera (game data reloaded); the capacity stays.
  void Reset();
  // The room data's cameras exist: later searches for a free slot and the
  // room-end sweep start at the last one made, never below it.
  void KeepRoomAssetSlots();
  int32_t FirstSearchedSlot() const { return m_firstSearched; }
  // While a room runs: the default camera and the cameras of its eight views,
  // looked up before the table (room start, a camera destroyed).
  void RefreshViewCameras();
  // Saved games: the slots, which of them hold a camera, and every camera destroyed.
  int32_t SlotCount() const { return m_capacity; }
  bool OwnsCamera(int32_t id) const { return id >= 0 && id < m_capacity && m_table[id] != nullptr; }
  void DestroyAllCameras();
  // The saved game's camera section (run/saved_game/camera_record.cpp): the
  // slot count, then each slot's flag and camera record. Deserialize reads the
  // whole section first; only a complete one replaces every camera (each
  // placed at its id), and the reader then stands after it.
  void Serialize(SaveWriter& out) const;
  bool Deserialize(SaveReader& in);
  // The camera of a room asset's view (view rectangle, border, speed, target).
  CCamera* CreateCameraFromView(const CView& view);
  // A copy of a camera for a live room (null when the id names none).
  CCamera* CloneCamera(int32_t id);
  // Room start: the instance camera scripts run as, and the view cameras. Room
  // end: it goes, every room-made camera not kept is destroyed and the view
  // cameras are forgotten.
  void RoomStart();
  void RoomEnd();
  // Self and other of camera scripts (null outside a room).
  CInstance* GetScriptInstance() const { return m_scriptInstance; }

 private:
  // The script instance goes (the collector frees it) and is forgotten.
  void DropScriptInstance();
  // Grows the table to at least `capacity` slots (new ones empty).
  bool Grow(int32_t capacity);
  // The slot's camera by the table alone, remembering the slot.
  CCamera* FindInTable(int32_t id) const;

  CCamera** m_table = nullptr;
  int32_t m_capacity = 0;
  int32_t m_firstSearched = 0;
  mutable int32_t m_cachedIndex = -1;
  CCamera* m_viewCameras[9] = {};  // [0] the default camera, [1..8] views 0 to 7
  CCamera* m_active = nullptr;
  CCamera* m_fallback = nullptr;
  CInstance* m_scriptInstance = nullptr;
};

// Raises "<builtin> :: invalid script reference" unless the value can name a
// script: a number, a bool, a function value or a script reference.
bool ScriptRef_Validate(const RValue& value, const char* builtin);

extern CCameraManager* g_CameraManager;
// The default camera's id (camera_get_default); -1 until the game data made it.
extern int32_t g_DefaultCameraID;
