// A stream of an uncompressed PCM WAV file, read through the library's file
// system. The open completes when the file system calls back, at once or later on
// another thread.
#pragma once

#include <string>

#include "runtime/audio/engine/audio_file_system.h"
#include "runtime/audio/stream/compressed_audio_stream.h"
#include "runtime/audio/stream/wav_reader.h"

class WavFileStream : public CompressedAudioStream {
 public:
  explicit WavFileStream(const char* path) : m_path(path) {}
  // A stream deleted while open still gives its file back.
  ~WavFileStream() override { Release(); }

  void Open() override;
  void Close() override;
  void Fail(const char* text) override;
  void Read(AudioDataBuffer* block) override;
  void Seek(double seconds) override;

  // Fills out from the file's header; out stays as it was when the file is refused.
  static void GetInfo(const char* path, AudioStreamInfo* out);

 private:
  static QkALResult OnFileOpened(AudioFile* file, void* self);
  static QkALResult OnFileOpenFailed(void* self);
  void Release();
  int64_t FilePositionFrames();

  std::string m_path;
  WavReader m_reader;
};
