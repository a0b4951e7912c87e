// The update and state answers and the packet that carries them.
#include "runtime/debug/debugger_answers.h"

#include <cstring>

#include "runtime/debug/dbg_server.h"
#include "runtime/debug/debugger_feed.h"
#include "runtime/debug/debugger_link.h"
#include "runtime/debug/debugger_watch.h"
#include "runtime/debug/profiler.h"
#include "runtime/script/code_error.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/frame.h"
#include "runtime/run/runner_data.h"

namespace {

constexpr int32_t kMaxFrameRateSamples = 128;

void WriteConsoleText(DebugOut& out) {
  const std::string text = Debug_TakeConsoleText();
  out.U32(uint32_t(text.size()) + 1);
  out.Bytes(text.data(), int32_t(text.size()));
  out.U8(0);
}

void WriteMemory(DebugOut& out) {
  uint32_t used = 0;
  uint64_t free = 0;
  Debug_MemoryFigures(&used, &free);
  out.U32(used);
  out.U64(free);
}

void WriteUpdate(DebugOut& out, DebugRequest& request) {
  const uint32_t sequence = request.U32();
  const int32_t flags = request.S32();
  out.U32(Debug_IsPaused() ? 1 : 0);
  out.U32(sequence);
  float samples[kMaxFrameRateSamples];
  const int32_t count = Debug_FrameRateSamples(samples, kMaxFrameRateSamples);
  out.U32(uint32_t(count));
  for (int32_t i = 0; i < count; i++) out.F32(samples[i]);
  Debug_ClearFrameRateSamples();
  out.S32(g_RunFramesLastSecond);
  WriteMemory(out);
  const int32_t events = Debug_EventCount();
  out.U16(uint16_t(events));
  for (int32_t i = 0; i < events; i++) {
    out.U16(uint16_t(Debug_EventKind(i)));
    out.String(Debug_EventText(i));
  }
  Debug_ClearEvents();
  WriteConsoleText(out);
  g_Profiler.SetEnabled((flags & 1) != 0);
  g_RunTiming.pacingEnabled = (flags & 2) == 0;
  g_Profiler.WriteFrameData(out.Buffer());
}

void WriteState(DebugOut& out, DebugRequest& request) {
  const int32_t flags = request.S32();
  const bool paused = Debug_IsPaused();
  out.U32(paused ? 1 : 0);
  if (!paused) {
    Debug_WriteGlobals(out, (flags & kDebugStateGlobals) != 0);
    Debug_WriteDsCounts(out);
    Debug_WriteInstanceList(out, (flags & kDebugStateInstances) != 0);
    return;
  }
  WriteMemory(out);
  Debug_WriteFrameBlock(out, flags);
  Debug_WriteGlobals(out, (flags & kDebugStateGlobals) != 0);
  WriteConsoleText(out);
  Debug_WriteDsCounts(out);
  Debug_WriteInstanceList(out, (flags & kDebugStateInstances) != 0);
  Debug_WriteRenderState(out, (flags & kDebugStateRenderState) != 0);
  Debug_WriteTexturesAndSurfaces(out, (flags & kDebugStateTextures) != 0);
  const char* error = Debug_PendingErrorText();
  out.String(error != nullptr ? error : "");
  Debug_ClearPendingErrorText();
}

}  // namespace

void Debug_MemoryFigures(uint32_t* used, uint64_t* free) {
  struct Figures {
    int64_t used = 0, free = 0;
  } figures;
  MemoryManager::ReportUsage(
      [](void* user, const char* key, int64_t value) {
        auto* f = static_cast<Figures*>(user);
        if (strcmp(key, "totalUsed") == 0) f->used = value;
        if (strcmp(key, "free") == 0) f->free = value;
      },
      &figures, true);
  *used = uint32_t(figures.used);
  *free = uint64_t(figures.free < 0 ? 0 : figures.free);
}

void Debug_ReadCommand(uint32_t command, DebugOut& answer, DebugRequest& request) {
  switch (command) {
    case kDebugReadUpdate: WriteUpdate(answer, request); return;
    case kDebugReadInstances: Debug_ReadInstancesById(answer, request); return;
    case kDebugReadStructs: Debug_ReadStructs(answer, request); return;
    case kDebugReadWatches: Debug_EvaluateWatches(answer, request); return;
    case kDebugReadState: WriteState(answer, request); return;
    case kDebugReadArrays: Debug_ReadArrays(answer, request); return;
    case kDebugReadDsContents: Debug_ReadDsContents(answer, request); return;
    case kDebugReadNotSupported: answer.U32(0xFFFFFFFFu); return;
    case kDebugReadBufferPages: Debug_ReadBufferPages(answer, request); return;
    case kDebugWriteDsValue: Debug_WriteDsValue(answer, request); return;
    case kDebugReadPixels: Debug_ReadPixels(answer, request); return;
    case kDebugReadFlexPanelNodes: Debug_ReadFlexPanelNodes(answer, request); return;
    default: g_Console->Output("Debug_ReadCommand: unknown command %d\n", int(command)); return;
  }
}

void Debug_HandleCommandPacket(uint32_t command, DbgSocket* client, const uint8_t* data, int32_t length) {
  // Reading the game for the debugger never raises script errors: conversions
  // and getters that fail give their defaults.
  const CodeErrorSwallowScope quiet;
  DebugOut answer;
  DebugRequest request(data, length);
  answer.U32(kDebugPacketMagicWord);
  answer.U32(0);
  answer.U32(command);
  request.Skip(16);  // the request's header
  if (command == kDebugBatch) {
    const int32_t count = request.S32();
    const uint32_t countAt = answer.Position();
    answer.U32(uint32_t(count));
    // A batch names no more items than its bytes hold: the count answered is
    // that of the items read.
    int32_t answered = 0;
    for (; answered < count && !request.AtEnd(); answered++) {
      const uint32_t sub = request.U32();
      answer.U32(sub);
      Debug_ReadCommand(sub, answer, request);
    }
    answer.PatchU32(countAt, uint32_t(answered));
  } else {
    Debug_ReadCommand(command, answer, request);
  }
  const uint32_t size = answer.Position();
  answer.PatchU32(4, size);
  if (client != nullptr) client->Send(answer.Data(), int32_t(size));
}
