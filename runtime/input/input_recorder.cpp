/*
 * Records step input into a buffer and plays it back into the same step state. Start writes the
 * header, InputRecorder_StepLive adds a frame each step, and Save fills in the frame count,
 * compresses the buffer and writes it. Load checks a file and restores the random generator,
 * StartPlayback sets the mode, and later steps then read a frame each until the end stops
 * playback. RecordFrame and PlayFrame must handle the same values in the same order, as frames are
 * untagged.
 */
#include "runtime/input/input_recorder.h"

#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/input/input_recording_format.h"
#include "runtime/input/input_state.h"
#include "runtime/platform/async_queue.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/random.h"
#include "runtime/value/arguments.h"

InputRecorder g_InputRecorder;

namespace {

constexpr int32_t kAsyncSystemEvent = 75;

// A real is a double, which holds each 32-bit value exactly, so generator words and code points
// pass unchanged.
void Put(IBuffer* b, int32_t type, double value) {
  RValue v;
  RValue_SetReal(&v, value);
  b->Write(type, &v);
}

int32_t TakeS32(IBuffer* b) {
  RValue v;
  RValue_SetUndefined(&v);
  // A value is read back as an int32 (a checked recording is never cut short).
  return b->Read(BUFFER_S32, &v) == kBufferOk ? RValue_ToInt32(&v) : 0;
}

}  // namespace

bool InputRecorder::Start(int32_t flags) {
  if (m_playing) {
    g_Console->Output("Input already playing back, can't record\n");
    return false;
  }
  if (m_recording) {
    g_Console->Output("Input already recording, can't record\n");
    return false;
  }
  // Save keeps its buffer when compression fails, so a new recording is refused until a later Save
  // gets past that point or Reset drops it.
  if (m_recordBuffer >= 0) {
    g_Console->Output("Record buffer already set, can't record\n");
    return false;
  }
  m_recordBuffer = Buffer_Create(1024, BUFFER_GROW, 1);
  IBuffer* b = Buffer_Get(m_recordBuffer);
  if (b == nullptr) return false;
  m_recording = true;
  m_flags = flags;
  Put(b, BUFFER_S32, kInputRecordingVersion);
  // The generator is stored so that playback can draw the same random numbers as the recorded run.
  RandomState random;
  Random_SaveState(&random);
  Put(b, BUFFER_U32, random.seed);
  Put(b, BUFFER_U32, random.index);
  for (uint32_t word : random.words) Put(b, BUFFER_U32, word);
  Put(b, BUFFER_S32, 0);  // reserved
  // The count is not known yet: a 0 holds its place and Save overwrites it. Twenty 4-byte values
  // come before it, so it sits at byte 80.
  m_frameCountAt = b->position;
  m_frameCount = 0;
  Put(b, BUFFER_S32, 0);
  Put(b, BUFFER_S32, flags);
  b->WriteString(m_header.c_str());
  m_framesPlayed = 0;
  // Text typed before the start is not recorded; the first frame stores only the change from this
  // length.
  m_textLength = IO_StepKeyboard().length;
  return true;
}

void InputRecorder::RecordFrame() {
  if (!m_recording) {
    g_Console->Output("Not recording, can't record frame\n");
    return;
  }
  IBuffer* b = Buffer_Get(m_recordBuffer);
  if (b == nullptr) {
    g_Console->Output("Unable to find RecordBuffer, can't record frame\n");
    return;
  }
  ++m_frameCount;
  const int32_t devices = InputRecording_DeviceCount(m_flags);
  for (int32_t d = 0; d < devices; ++d) {
    const IOMouseState& m = IO_StepMouse(d);
    Put(b, BUFFER_S32, g_MouseWindowX[d]);
    Put(b, BUFFER_S32, g_MouseWindowY[d]);
    Put(b, BUFFER_S32, m.lastButton);
    Put(b, BUFFER_S32, m.button);
    for (int32_t k = 0; k < kIOMouseButtons; ++k) {
      Put(b, BUFFER_S32, m.held[k] != 0);
      Put(b, BUFFER_S32, m.released[k] != 0);
      Put(b, BUFFER_S32, m.pressed[k] != 0);
    }
    Put(b, BUFFER_S32, m.wheelUp);
    Put(b, BUFFER_S32, m.wheelDown);
  }
  const IOKeyboardState& keys = IO_StepKeyboard();
  if ((m_flags & kRecordKeyboard) != 0) {
    Put(b, BUFFER_S32, keys.lastKey);
    Put(b, BUFFER_S32, keys.currentKey);
    Put(b, BUFFER_U32, keys.lastChar);
    // Growth stores the added code points, shrinking only a negative count: from "ab" to "abcd"
    // gives 2, c, d; from "abcd" to "a" gives -3 and the loop does not run.
    const int32_t change = keys.length - m_textLength;
    Put(b, BUFFER_S32, change);
    for (int32_t i = m_textLength; i < keys.length; ++i) Put(b, BUFFER_U32, keys.text[i]);
    for (int32_t k = 0; k < kIOKeyCount; ++k) {
      Put(b, BUFFER_S32, keys.held[k] != 0);
      Put(b, BUFFER_S32, keys.released[k] != 0);
      Put(b, BUFFER_S32, keys.pressed[k] != 0);
    }
    // Three zeros close the keyboard part, and PlayFrame skips as many.
    for (int k = 0; k < 3; ++k) Put(b, BUFFER_S32, 0);
  }
  m_textLength = keys.length;
}

bool InputRecorder::Save(const char* name) {
  // Recording stops even if the save then fails.
  m_recording = false;
  IBuffer* b = Buffer_Get(m_recordBuffer);
  if (b == nullptr) {
    g_Console->Output("Unable to find RecordBuffer, can't save recording\n");
    return false;
  }
  RValue count;
  RValue_SetReal(&count, m_frameCount);
  b->Poke(int32_t(m_frameCountAt), BUFFER_S32, &count);
  b->Seek(BUFFER_SEEK_END, 0);
  int32_t length = 0;
  uint8_t* packed = b->Compress(0, int32_t(b->usedSize), &length);
  if (packed == nullptr || length <= 0) {
    MemoryManager::Free(packed);
    g_Console->Output("Unable to Compress buffer\n");
    return false;
  }
  const bool written = LoadSave_WriteSaveFile(name, packed, size_t(length));
  MemoryManager::Free(packed);
  // The buffer goes whether or not the write succeeded, which lets Start run again.
  Buffer_Delete(m_recordBuffer);
  m_recordBuffer = -1;
  if (!written) g_Console->Output("Unable to write input recording %s\n", name);
  return written;
}

bool InputRecorder::Load(const char* name) {
  size_t size = 0;
  char* bytes = LoadSave_BundleFileExists(name) ? LoadSave_ReadBundleFile(name, &size) : nullptr;
  if (bytes == nullptr) bytes = LoadSave_ReadSaveFile(name, &size);
  if (bytes == nullptr) {
    g_Console->Output("Unable to load file unable to playback input %s\n", name);
    return false;
  }
  const bool loaded = LoadBytes(reinterpret_cast<const uint8_t*>(bytes), size, name);
  MemoryManager::Free(bytes);
  return loaded;
}

// The checks of the file run before any member changes, so a refused file leaves the former play
// buffer, counts and generator state as they were.
bool InputRecorder::LoadBytes(const uint8_t* bytes, size_t length, const char* name) {
  std::string data, error;
  InputRecordingHeader header;
  if (!InputRecording_Inflate(bytes, length, &data, &error) ||
      !InputRecording_ReadHeader(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &header, &error)) {
    g_Console->Output("Damaged input recording %s: %s\n", name, error.c_str());
    return false;
  }
  if (header.version != kInputRecordingVersion) {
    g_Console->Output("Version mismatch in input playback %d to %d \n", header.version, kInputRecordingVersion);
    return false;
  }
  if (!InputRecording_CheckFrames(reinterpret_cast<const uint8_t*>(data.data()), data.size(), header, &error)) {
    g_Console->Output("Damaged input recording %s: %s\n", name, error.c_str());
    return false;
  }
  if (m_playBuffer >= 0) Buffer_Delete(m_playBuffer);
  m_playBuffer = Buffer_Create(int32_t(data.size()), BUFFER_FIXED, 1);
  IBuffer* b = Buffer_Get(m_playBuffer);
  if (b == nullptr) {
    m_playBuffer = -1;
    return false;
  }
  std::memcpy(b->Data(), data.data(), data.size());
  b->usedSize = uint32_t(data.size());
  // PlayFrame reads on from the current position, so it must stand at the first frame.
  b->Seek(BUFFER_SEEK_START, int32_t(header.framesAt));
  m_playLength = int32_t(data.size());
  RandomState random;
  std::memcpy(random.words, header.words, sizeof random.words);
  random.index = header.index;
  random.seed = header.seed;
  // Restored at load, not in StartPlayback: numbers drawn between the two calls already advance
  // the recorded sequence.
  Random_RestoreState(&random);
  m_frameCount = header.frameCount;
  m_flags = header.flags;
  m_header = header.text;
  m_framesPlayed = 0;
  g_Console->Output("Found input playback of %d frames \n", m_frameCount);
  return true;
}

// Only sets the mode. Load sets the position and the played count, so after playback has reached
// its end another Load is needed to play again.
bool InputRecorder::StartPlayback() {
  if (m_playing) {
    g_Console->Output("Input already playing back\n");
    return false;
  }
  if (m_recording) {
    g_Console->Output("Input already recording, can't playback\n");
    return false;
  }
  m_playing = true;
  return true;
}

void InputRecorder::PlayFrame() {
  if (m_recording) {
    g_Console->Output("Recording, can't playback frame\n");
    return;
  }
  IBuffer* b = Buffer_Get(m_playBuffer);
  if (b == nullptr) {
    g_Console->Output("Unable to find PlayBuffer, can't playback frame\n");
    return;
  }
  // Stops once 16 bytes or fewer remain, or when the counted frames are played: with 1000 bytes,
  // from position 984. Signed 64-bit values keep the comparison right even for lengths below 16.
  if (int64_t(b->position) >= int64_t(m_playLength) - 16 || m_framesPlayed >= m_frameCount) {
    g_Console->Output("Ending playback as we have reached the end of the buffer %d\n", m_playLength);
    m_playing = false;
    // This step's state is left untouched, so live input is back from here on.
    Async_PostEvent(CreateDsMap(1, "event_type", 0.0, "debug_input_playback_stopped"), kAsyncSystemEvent);
    return;
  }
  ++m_framesPlayed;
  const int32_t devices = InputRecording_DeviceCount(m_flags);
  for (int32_t d = 0; d < devices; ++d) {
    IOMouseState& m = IO_StepMouse(d);
    g_MouseWindowX[d] = TakeS32(b);
    g_MouseWindowY[d] = TakeS32(b);
    m.lastButton = TakeS32(b);
    m.button = TakeS32(b);
    for (int32_t k = 0; k < kIOMouseButtons; ++k) {
      m.held[k] = uint8_t(TakeS32(b) != 0);
      m.released[k] = uint8_t(TakeS32(b) != 0);
      m.pressed[k] = uint8_t(TakeS32(b) != 0);
    }
    m.wheelUp = TakeS32(b) != 0;
    m.wheelDown = TakeS32(b) != 0;
  }
  if ((m_flags & kRecordKeyboard) == 0) return;
  // The keyboard part plays back too, so a recording made with the keyboard
  // replays what was typed as well as what was clicked.
  IOKeyboardState& keys = IO_StepKeyboard();
  keys.lastKey = TakeS32(b);
  keys.currentKey = TakeS32(b);
  keys.lastChar = uint32_t(TakeS32(b));
  const int32_t change = TakeS32(b);
  if (change < 0) {
    // Clamped at empty: length 2 with change -5 gives 0.
    keys.length = keys.length + change > 0 ? keys.length + change : 0;
  }
  for (int32_t i = 0; i < change; ++i) {
    // Read even when the text is full, since skipping it would shift each later value.
    const uint32_t c = uint32_t(TakeS32(b));
    if (keys.length < kIOKeyboardStringMax) keys.text[keys.length++] = c;
  }
  keys.text[keys.length] = 0;
  // The event state takes the text too, or the next step's takeover would
  // put the live text back.
  IO_SetKeyboardString(IO_GetKeyboardString());
  for (int32_t k = 0; k < kIOKeyCount; ++k) {
    keys.held[k] = uint8_t(TakeS32(b) != 0);
    keys.released[k] = uint8_t(TakeS32(b) != 0);
    keys.pressed[k] = uint8_t(TakeS32(b) != 0);
  }
  for (int k = 0; k < 3; ++k) TakeS32(b);
}

void InputRecorder::Reset() {
  // The ids must be used before the assignment below puts them back to -1, or the buffers would
  // stay in the table.
  if (m_recordBuffer >= 0) Buffer_Delete(m_recordBuffer);
  if (m_playBuffer >= 0) Buffer_Delete(m_playBuffer);
  *this = InputRecorder{};
}

void InputRecorder_StepLive() {
  // Recording only reads the step state while playback overwrites it, so this has to run after the
  // live state is taken.
  if (g_InputRecorder.Recording()) {
    g_InputRecorder.RecordFrame();
  } else if (g_InputRecorder.Playing()) {
    g_InputRecorder.PlayFrame();
  }
}
