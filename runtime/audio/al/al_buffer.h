// Buffers of the software audio layer: a run of sample frames in one format at one
// frequency. A buffer points at its caller's memory and never copies it; it frees
// the memory only when told that it owns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/audio/al/audio_data_buffer.h"

struct ALbuffer {
  ALbuffer* next = nullptr;  // context's buffer list
  ALbuffer* previous = nullptr;
  ALbuffer* queueNext = nullptr;  // queue of the one source that has it queued
  ALbuffer* queuePrevious = nullptr;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  int32_t format = 0;
  int32_t frequency = 0;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
  int32_t frameCount = 0;
  bool ownsData = false;
  int32_t id = 0;
  std::string name;
  const std::vector<AudioSegment>* segments = nullptr;  // a streaming block's, not owned

  void SetLoopStart(double seconds);
  void SetLoopEnd(double seconds);
  bool IsInLoop(int32_t frame) const { return loopStart <= frame && frame < loopEnd; }
  int32_t GetLoopLength() const { return loopEnd - loopStart; }
};

// Format table: channels and bytes per sample (0 for numbers it does not know).
int32_t qkalFormatChannels(int32_t format);
int32_t qkalFormatBytesPerSample(int32_t format);
// Frame bytes of the eight mono and stereo formats that take data; 0 for the rest.
int32_t qkalFormatFrameBytesForData(int32_t format);

void qkalGenBuffers(int32_t count, int32_t* ids);
void qkalDeleteBuffers(int32_t count, const int32_t* ids);
bool qkalIsBuffer(int32_t id);
void qkalBufferSetOwnsData(int32_t id);
void qkalBufferSetName(int32_t id, const char* name);
void qkalBufferData(int32_t id, int32_t format, const void* data, int32_t size, int32_t frequency);
void qkalBufferAudioData(AudioDataBuffer* block);
void qkalGetBufferi(int32_t id, int32_t parameter, int32_t* out);

// Uploads of whole sounds; each returns the new buffer's id, or 0.
int32_t Audio_CreateBufferFromWave(const uint8_t* image, uint32_t size);
int32_t Audio_CreateBufferFromPCM(const void* data, int32_t size, int32_t channels, int32_t bits,
                                  int32_t sampleRate);

// count samples of bytesPerSample (1 unsigned, 2 signed, 4 float, 8 double) to floats.
void qkalConvertToFloat(float* destination, const void* source, int32_t bytesPerSample, int32_t count);
