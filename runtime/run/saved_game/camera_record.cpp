// The cameras' section of a saved game: every slot of the camera manager, and
// for each camera its record in field order.
#include <memory>
#include <vector>

#include "runtime/gfx/camera.h"
#include "runtime/run/saved_game/save_stream.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/script/execution_helpers.h"

namespace {

bool ReadRecord(SaveReader& in, CameraRecord* r) {
  r->id = in.S32();
  for (auto& m : r->matrices) {
    for (float& v : m) v = in.F32();
  }
  for (float& v : r->values) v = in.F32();
  r->target = in.S32();
  for (int32_t& s : r->scripts) {
    s = in.S32();
    // A script that is no function of this game runs nothing.
    if (s != -1 && !Code_IsFunctionIndex(s)) s = -1;
  }
  for (int32_t& f : r->flags) f = in.S32();
  return in.ok();
}

// The section's records, each in the slot its id names.
bool ReadSection(SaveReader& in, int32_t* slots, std::vector<CameraRecord>* records) {
  *slots = in.S32();
  if (!in.Count(*slots, 4, "camera slot")) return false;
  for (int32_t slot = 0; slot < *slots && in.ok(); ++slot) {
    if (!in.Flag()) continue;
    CameraRecord r;
    if (!ReadRecord(in, &r)) break;
    if (r.id != slot) return in.Fail("camera " + std::to_string(r.id) + " is in slot " + std::to_string(slot));
    records->push_back(r);
  }
  return in.ok();
}

// Every camera gives way to the saved ones, at their ids.
void PlaceAll(const std::vector<CameraRecord>& records) {
  g_CameraManager->DestroyAllCameras();
  for (const CameraRecord& r : records) {
    auto* camera = new CCamera();
    camera->FromRecord(r);
    g_CameraManager->AddCamera(camera, r.id);
  }
}

}  // namespace

void CCamera::Serialize(SaveWriter& out) const {
  CameraRecord r;
  ToRecord(&r);
  out.S32(r.id);
  for (const auto& m : r.matrices) {
    for (float v : m) out.F32(v);
  }
  for (float v : r.values) out.F32(v);
  out.S32(r.target);
  for (int32_t s : r.scripts) out.S32(s);
  for (int32_t f : r.flags) out.S32(f);
}

bool CCamera::Deserialize(SaveReader& in) {
  CameraRecord r;
  if (!ReadRecord(in, &r)) return false;
  FromRecord(r);
  return true;
}

void CCameraManager::Serialize(SaveWriter& out) const {
  out.S32(m_capacity);
  for (int32_t id = 0; id < m_capacity; ++id) {
    const CCamera* camera = m_table[id];
    out.Flag(camera != nullptr);
    if (camera != nullptr) camera->Serialize(out);
  }
}

bool CCameraManager::Deserialize(SaveReader& in) {
  int32_t slots = 0;
  std::vector<CameraRecord> records;
  if (!ReadSection(in, &slots, &records)) return false;
  PlaceAll(records);
  return true;
}

void Cameras_Save(SaveWriter& out) { g_CameraManager->Serialize(out); }

bool Cameras_Read(SaveReader& in, SavedGame* out) { return ReadSection(in, &out->cameraSlots, &out->cameras); }

void Cameras_Load(const SavedGame& game) { PlaceAll(game.cameras); }
