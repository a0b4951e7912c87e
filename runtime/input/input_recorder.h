// The debug input recorder behind debug_input_record, debug_input_save and
// debug_input_playback: chosen parts of each live step's input recorded into a
// grow buffer, saved zlib-compressed to the save area with the state of the
// random generator, and played back from such a file, the end announced by an
// asynchronous event 75 ("debug_input_playback_stopped").
//
// A recording is a sequence of 4-byte little-endian values: the version 20833,
// the generator's seed, index and 16 state words, a reserved 0, the frame
// count, the flags (bit 0 mouse device 0, bit 1 all ten devices, bit 2 the
// keyboard) and a 0-terminated header text; then one frame per recorded step
// (see input_recording_format.h). A file is checked whole when it is loaded:
// a damaged one is refused with a console line and nothing plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class InputRecorder {
 public:
  // debug_input_record: false (and a console line) while playing, recording or
  // holding a record buffer.
  bool Start(int32_t flags);
  // debug_input_save: stops recording and writes the file.
  bool Save(const char* name);
  // debug_input_playback: the file read from the bundle, else the save area,
  // checked and made the play buffer; the generator takes the recorded state.
  bool Load(const char* name);
  // The same from the file's bytes (compressed, as saved).
  bool LoadBytes(const uint8_t* bytes, size_t length, const char* name);
  bool StartPlayback();

  // Each live step: records it, or else replaces it with the next played one.
  void RecordFrame();
  void PlayFrame();

  bool Recording() const { return m_recording; }
  bool Playing() const { return m_playing; }
  int32_t FrameCount() const { return m_frameCount; }
  int32_t FramesPlayed() const { return m_framesPlayed; }
  // Drops both buffers and stops (between games, in tests).
  void Reset();

 private:
  std::string m_header;
  int32_t m_recordBuffer = -1;
  int32_t m_playBuffer = -1;
  int32_t m_frameCount = 0;
  int32_t m_flags = 0;
  uint32_t m_frameCountAt = 0;  // where the frame count sits in the record buffer
  int32_t m_playLength = 0;
  int32_t m_framesPlayed = 0;
  int32_t m_textLength = 0;  // keyboard-string length at the last recorded frame
  bool m_playing = false;
  bool m_recording = false;
};

extern InputRecorder g_InputRecorder;

// The recorder's part of a live step.
void InputRecorder_StepLive();
