// Fuzz target: a debug input recording is a file a player can hand the game.
// Byte 0 picks the form: odd, the rest is taken as the file itself (zlib); even,
// the rest is the recording's unpacked bytes and is packed here first, so the
// header and frame checks are reached. A recording that loads is played to its
// end, frame by frame, into the input state.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "runtime/input/input_recorder.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/thread.h"
#include "runtime/script/code_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    MemoryManager::Init();
    Thread_MarkMainThread();
    g_CodeErrorSwallow = true;
    static DummyConsole quiet;
    g_Console = &quiet;
    IO_Init();
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  std::vector<uint8_t> file(data + 1, data + size);
  if ((data[0] & 1) == 0) {
    uLongf packedSize = compressBound(uLong(file.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, file.data(), uLong(file.size())) != Z_OK) return 0;
    packed.resize(packedSize);
    file.swap(packed);
  }
  InputRecorder recorder;
  // A recording whose flags select no part has empty frames, so any frame count
  // passes its check and plays for that many steps; stepping billions of them
  // here would only time out. (Frames with data cannot number this many in an
  // input of the fuzzer's size.)
  constexpr int32_t kMostFramesPlayed = 1 << 20;
  if (recorder.LoadBytes(file.data(), file.size(), "fuzz") && recorder.FrameCount() <= kMostFramesPlayed &&
      recorder.StartPlayback()) {
    // A checked recording plays every frame and then ends.
    for (int32_t step = 0; step <= recorder.FrameCount() + 1 && recorder.Playing(); ++step) recorder.PlayFrame();
    if (recorder.Playing()) std::abort();
    const IOKeyboardState& keys = IO_StepKeyboard();
    if (keys.length < 0 || keys.length > kIOKeyboardStringMax) std::abort();
  }
  recorder.Reset();
  return 0;
}
