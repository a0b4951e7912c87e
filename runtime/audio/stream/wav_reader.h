// Header reader of uncompressed PCM WAV files (RIFF/WAVE, 1 or 2 channels, 8 or
// 16 bits, one of six sample rates), over a file of the library's file system. A
// file it refuses gets the first problem as a message; it never reads past the
// file's end or the data chunk's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct AudioFile;
struct AudioStreamInfo;
class CompressedAudioStream;

class WavReader {
 public:
  // Reads the header; false with a message when the file is refused. The reader
  // keeps the file only when it accepted it (the caller closes a refused one).
  bool Open(AudioFile* file);
  void Close();
  bool IsOpen() const { return m_file != nullptr; }
  bool HasError() const { return !m_error.empty(); }

  size_t Read(void* destination, size_t size, size_t count);
  int Seek(long offset, int whence);
  long Tell();

  int32_t GetNumChannels() const { return m_channels; }
  int32_t GetSampleRate() const { return int32_t(m_sampleRate); }
  int32_t GetBitsPerSample() const { return m_bitsPerSample; }
  int32_t GetBlockAlign() const { return m_blockAlign; }
  uint32_t GetDataSize() const { return m_dataSize; }
  uint32_t GetDataOffset() const { return m_dataOffset; }
  const std::string& GetError() const { return m_error; }
  AudioFile* GetFile() const { return m_file; }
  // Duration, sample rate and channels; with a stream, also its source size,
  // length and loop end: the data chunk's frames.
  void GetInfo(AudioStreamInfo* out, CompressedAudioStream* stream = nullptr) const;

 private:
  bool ReadRiffHeader();
  bool ReadFmt(uint32_t chunkSize);
  bool Fail(const char* message);

  uint16_t m_formatTag = 0;
  uint16_t m_channels = 0;
  uint32_t m_sampleRate = 0;
  uint32_t m_byteRate = 0;
  uint16_t m_blockAlign = 0;
  uint16_t m_bitsPerSample = 0;
  uint32_t m_dataSize = 0;
  uint32_t m_dataOffset = 0;
  AudioFile* m_file = nullptr;
  std::string m_error;
};
