// Walks of the area table: start-up in order, reset and shutdown in reverse.
#include <string>

#include "runtime/boot/area_table.h"

namespace {

// Borrowed, not owned: the vector has to outlive the walks made while it is set. Null turns
// logging off.
std::vector<std::string>* s_stepLog = nullptr;

using Duty = AreaStepFn AreaEntry::*;

// The member pointer selects one column of the row, so this serves all five duties. A null entry
// is skipped and leaves no log line.
void Run(const AreaEntry& area, Duty duty, const char* dutyName) {
  AreaStepFn step = area.*duty;
  if (step == nullptr) return;
  if (s_stepLog != nullptr) s_stepLog->push_back(std::string(dutyName) + ":" + area.name);
  step();
}

void Forward(Duty duty, const char* dutyName) {
  for (const AreaEntry& area : Boot_Areas()) Run(area, duty, dutyName);
}

void Backward(Duty duty, const char* dutyName) {
  std::span<const AreaEntry> areas = Boot_Areas();
  for (auto it = areas.rbegin(); it != areas.rend(); ++it) Run(*it, duty, dutyName);
}

}  // namespace

// A row whose read is null is still returned, as for TAG_STRG under Load, so the dispatcher can
// tell a chunk to read past from an unknown one.
const AreaChunk* Boot_FindChunk(uint32_t tag, ChunkPhase phase) {
  for (const AreaEntry& area : Boot_Areas()) {
    for (const AreaChunk& chunk : area.chunks) {
      if (chunk.tag == tag && chunk.phase == phase) return &chunk;
    }
  }
  return nullptr;
}

void Boot_StartAreas() { Forward(&AreaEntry::start, "start"); }
void Boot_BeginLoad() { Forward(&AreaEntry::beginLoad, "beginLoad"); }
void Boot_EndLoad() { Forward(&AreaEntry::endLoad, "endLoad"); }
void Boot_ResetAreas() { Backward(&AreaEntry::reset, "reset"); }
void Boot_ShutdownAreas() { Backward(&AreaEntry::shutdown, "shutdown"); }

void Boot_SetStepLog(std::vector<std::string>* log) { s_stepLog = log; }
