// The cameras' section of a saved game: every slot of the camera manager, and
// for each camera the manager owns its record.
#include "runtime/gfx/camera.h"
#include "runtime/run/saved_game/save_stream.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/script/execution_helpers.h"

void Cameras_Save(SaveWriter& out) {
  const int32_t slots = g_CameraManager->SlotCount();
  out.S32(slots);
  for (int32_t id = 0; id < slots; ++id) {
    const bool present = g_CameraManager->OwnsCamera(id);
    out.Flag(present);
    if (!present) continue;
    CameraRecord r;
    g_CameraManager->GetCamera(id)->ToRecord(&r);
    out.S32(r.id);
    for (const auto& m : r.matrices) {
      for (float v : m) out.F32(v);
    }
    for (float v : r.values) out.F32(v);
    out.S32(r.target);
    for (int32_t s : r.scripts) out.S32(s);
    for (int32_t f : r.flags) out.S32(f);
  }
}

bool Cameras_Read(SaveReader& in, SavedGame* out) {
  out->cameraSlots = in.S32();
  if (!in.Count(out->cameraSlots, 4, "camera slot")) return false;
  for (int32_t slot = 0; slot < out->cameraSlots && in.ok(); ++slot) {
    if (!in.Flag()) continue;
    CameraRecord r;
    r.id = in.S32();
    for (auto& m : r.matrices) {
      for (float& v : m) v = in.F32();
    }
    for (float& v : r.values) v = in.F32();
    r.target = in.S32();
    for (int32_t& s : r.scripts) {
      s = in.S32();
      // A script that is no function of this game runs nothing.
      if (s != -1 && !Code_IsFunctionIndex(s)) s = -1;
    }
    for (int32_t& f : r.flags) f = in.S32();
    if (in.ok() && r.id != slot) return in.Fail("camera " + std::to_string(r.id) + " is in slot " + std::to_string(slot));
    out->cameras.push_back(r);
  }
  return in.ok();
}

void Cameras_Load(const SavedGame& game) {
  g_CameraManager->DestroyOwnedCameras();
  for (const CameraRecord& r : game.cameras) {
    if (CCamera* camera = g_CameraManager->CreateCameraAt(r.id)) camera->FromRecord(r);
  }
}
