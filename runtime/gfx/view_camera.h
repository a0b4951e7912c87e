// Pointing cameras at rectangles for room drawing: the default camera made at
// game-data load, the camera a surface target draws through, and a 16-slot cache
// of complete orthographic camera states keyed by rectangle and angle, so that
// re-pointing a camera at a recent rectangle is a copy instead of a rebuild.
#pragma once

#include <cstdint>

class CCamera;

constexpr int32_t kCameraCacheSlots = 16;

// The cached state matching the rectangle within the comparison epsilon (its
// stamp refreshed), or null.
const CCamera* CameraCache_Find(float x, float y, float width, float height, float angle);
void CameraCache_Store(const CCamera& camera);
// Empties every slot (device start, tests).
void CameraCache_Reset();
// How many times a cache miss built matrices (tests and the overlay).
int64_t CameraCache_Builds();

// Creates the default camera and records its id (game-data load).
void Room_CreateDefaultCamera();
// Before the chunks are read: every camera dropped, the cache emptied and a new
// default camera made.
void Camera_ResetCurrent();
// The camera named by the default id, else the manager's fallback camera.
CCamera* Camera_GetDefault();
// Points the default camera at the rectangle, makes it active and returns the
// camera that was active before.
CCamera* Camera_SetupForTarget(float x, float y, float width, float height, float angle);
