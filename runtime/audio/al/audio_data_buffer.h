// A block of sample data that a stream fills and an AL buffer then plays. The
// segment list says where each stretch of the block lies in the whole stream, so a
// stream position can be found for any frame of the block after loop jumps.
#pragma once

#include <cstdint>
#include <vector>

struct AudioSegment {
  int64_t frameInBlock;
  int64_t streamFrame;
};

class AudioDataBuffer {
 public:
  AudioDataBuffer() = default;
  AudioDataBuffer(uint8_t* data, uint64_t capacity, int32_t bufferId)
      : m_data(data), m_capacity(capacity), m_bufferId(bufferId) {}

  void Reset() {
    m_used = 0;
    m_segments.clear();
  }
  uint8_t* GetData() const { return m_data; }
  uint8_t* GetWritePointer() const { return m_data + m_used; }
  uint64_t GetUsedBytes() const { return m_used; }
  uint64_t GetFreeBytes() const { return m_capacity - m_used; }
  void Advance(uint64_t bytes) { m_used += bytes; }
  const std::vector<AudioSegment>& GetSegments() const { return m_segments; }
  void AddSegment(int64_t frameInBlock, int64_t streamFrame) { m_segments.push_back({frameInBlock, streamFrame}); }
  int32_t GetBufferId() const { return m_bufferId; }
  int32_t GetSampleRate() const { return m_sampleRate; }
  int32_t GetFormat() const { return m_format; }
  // Picks the format from channels and bytes per sample; -1 (with an error logged)
  // for a pair that names none.
  void SetFormat(int32_t sampleRate, int32_t channels, int32_t bytesPerSample);

 private:
  uint8_t* m_data = nullptr;
  uint64_t m_capacity = 0;
  uint64_t m_used = 0;
  std::vector<AudioSegment> m_segments;
  int32_t m_bufferId = 0;
  int32_t m_sampleRate = 0;
  int32_t m_format = -1;
};
