#include "runtime/audio/stream/wav_reader.h"

#include <cstring>

#include "runtime/audio/host/stream_file.h"
#include "runtime/audio/stream/compressed_audio_stream.h"

namespace {
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
constexpr uint32_t kRates[] = {5512, 11025, 22050, 32000, 44100, 48000};
}  // namespace

size_t WavReader::Read(void* destination, size_t size, size_t count) {
  return m_file ? AudioStreamFile_Read(destination, size, count, m_file) : 0;
}
int WavReader::Seek(long offset, int whence) { return m_file ? AudioStreamFile_Seek(m_file, offset, whence) : -1; }
long WavReader::Tell() { return m_file ? AudioStreamFile_Tell(m_file) : -1; }

bool WavReader::Fail(const char* message) {
  if (m_error.empty()) m_error = message;
  return false;
}

bool WavReader::ReadRiffHeader() {
  uint8_t header[12];
  if (Read(header, 1, 12) != 12) return Fail("Failed to read RIFF header\n");
  if (std::memcmp(header, "RIFF", 4) != 0) return Fail("File is not of RIFF format\n");
  if (Le32(header + 4) < 4) return Fail("RIFF chunk size is invalid\n");
  if (std::memcmp(header + 8, "WAVE", 4) != 0) return Fail("File is not of WAV format\n");
  return true;
}

bool WavReader::ReadFmt(uint32_t chunkSize) {
  uint8_t fmt[16];
  if (chunkSize < 16 || Read(fmt, 1, 16) != 16) return Fail("Failed to read 'fmt' subchunk\n");
  m_formatTag = Le16(fmt);
  m_channels = Le16(fmt + 2);
  m_sampleRate = Le32(fmt + 4);
  m_byteRate = Le32(fmt + 8);
  m_blockAlign = Le16(fmt + 12);
  m_bitsPerSample = Le16(fmt + 14);
  if (m_formatTag != 1) return Fail("Invalid 'fmt' subchunk: Format is not uncompressed PCM\n");
  if (m_channels != 1 && m_channels != 2) return Fail("Invalid 'fmt' subchunk: Number of channels is not supported\n");
  bool rateKnown = false;
  for (uint32_t r : kRates) rateKnown = rateKnown || r == m_sampleRate;
  if (!rateKnown) return Fail("Invalid 'fmt' subchunk: Sample rate is not supported\n");
  if (m_bitsPerSample != 8 && m_bitsPerSample != 16) return Fail("Invalid 'fmt' subchunk: Bit depth is not supported\n");
  uint32_t bytes = uint32_t(m_bitsPerSample / 8);
  if (m_byteRate != m_sampleRate * m_channels * bytes) return Fail("Invalid 'fmt' subchunk: Byte rate is invalid\n");
  if (m_blockAlign != m_channels * bytes) return Fail("Invalid 'fmt' subchunk: Block align is invalid\n");
  // A longer fmt chunk (an extension block) is skipped, keeping the scan aligned.
  if (chunkSize > 16 && Seek(long(chunkSize - 16), 1) != 0) return Fail("Failed to read 'fmt' subchunk\n");
  return true;
}

bool WavReader::Open(AudioFile* file) {
  m_file = file;
  m_error.clear();
  bool ok = ReadRiffHeader();
  bool haveFmt = false, haveData = false;
  long fileEnd = -1;
  if (ok && Seek(0, 2) == 0) fileEnd = Tell();
  if (ok && (fileEnd < 0 || Seek(12, 0) != 0)) ok = Fail("Failed to read RIFF header\n");
  // Chunks in any order; odd-sized chunks are followed by a pad byte.
  while (ok && !(haveFmt && haveData)) {
    uint8_t chunk[8];
    if (Read(chunk, 1, 8) != 8) break;
    uint32_t size = Le32(chunk + 4);
    long body = Tell();
    if (body < 0) break;
    // A fmt chunk cut short fails its own read; a data chunk cut short plays
    // what the file holds of it; any other ends the scan.
    const bool cut = uint64_t(body) + size > uint64_t(fileEnd);
    // Every fmt chunk met is read: the last one before the scan ends wins.
    if (std::memcmp(chunk, "fmt", 3) == 0) {
      ok = ReadFmt(size);
      haveFmt = ok;
      if (ok && (size & 1)) Seek(1, 1);
      continue;
    }
    if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
      m_dataSize = size;
      m_dataOffset = uint32_t(body);
      haveData = true;
    }
    if (cut || Seek(long(size + (size & 1)), 1) != 0) break;
  }
  if (ok && !haveFmt) ok = Fail("Failed to find 'fmt' subchunk\n");
  if (ok && !haveData) ok = Fail("Failed to find 'data' subchunk\n");
  if (ok && Seek(long(m_dataOffset), 0) != 0) ok = Fail("Failed to find 'data' subchunk\n");
  if (!ok) m_file = nullptr;
  return ok;
}

void WavReader::Close() {
  if (m_file) AudioStreamFile_Close(m_file);
  *this = WavReader();
}

void WavReader::GetInfo(AudioStreamInfo* out, CompressedAudioStream* stream) const {
  out->duration = double(m_dataSize) / (double(m_blockAlign) * double(m_sampleRate));
  out->sampleRate = int32_t(m_sampleRate);
  out->channels = m_channels;
  if (stream == nullptr) return;
  // Block align is never 0 once a header was accepted; a reader that has not
  // read one has no frames.
  const int64_t frames = m_blockAlign != 0 ? int64_t(m_dataSize / m_blockAlign) : 0;
  stream->m_sourceSize = stream->m_length = stream->m_loopEnd = frames;
}
