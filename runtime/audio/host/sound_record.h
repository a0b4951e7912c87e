// The record shared by audio assets, buffer sounds, play queues and streams, and
// the one number space of sound ids: 0-99999 assets, 100000+ buffer sounds,
// 200000+ play queues, 300000+ streams, 400000 and up voices (handed out from
// 400001).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/audio/al/audio_gain.h"
#include "runtime/audio/stream/audio_stream_info.h"

struct AudioNoise;

using SoundInfo = AudioStreamInfo;

struct SoundRecord {
  std::string name;
  AudioGain gain{1.0f};
  float pitch = 1.0f;
  double loopStart = 0.0;
  double loopEnd = 0.0;  // 0 or less: the duration
  // The caller's block {u32 byte count, bytes} (a data-file or group-file entry).
  const uint8_t* encoded = nullptr;
  int32_t userBufferId = 0;
  int32_t entryIndex = 0;
  int32_t alBuffer = 0;  // 0 or -1 when none
  bool streamed = false;
  bool compressed = false;
  bool decodeOnLoad = false;
  bool hidden = false;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  std::string filePath;
  SoundInfo info;
  float startPosition = 0.0f;
  int32_t groupId = 0;
  int32_t queueSampleWidth = 0;
  int32_t queueChannels = 0;
  AudioNoise* queueVoice = nullptr;
  bool isQueue = false;
  bool queueEvents = false;

  // Readies the sound for playing (library side, see the library's sound code):
  // decodes it whole, makes its AL buffer from a WAVE image, or keeps its
  // compressed bytes for decoding while it plays.
  void Prepare();
  // Deletes the AL buffer (id -1); FreeALBuffer also drops the queue voice and the
  // gain's fade.
  void DeleteALBuffer();
  void FreeALBuffer();
};

constexpr int32_t kSoundIdBlock = 100000;
constexpr int32_t kFirstVoiceId = 400000;

// The library's four tables; a slot is empty (null) when its sound is gone.
struct SoundTables {
  std::vector<std::unique_ptr<SoundRecord>> assets;
  // No empty asset slot lies below this index: a new asset is placed from here,
  // so filling the table (a data file's sounds) costs no scan per sound.
  size_t firstFreeAsset = 0;
  std::vector<std::unique_ptr<SoundRecord>> bufferSounds;
  std::vector<std::unique_ptr<SoundRecord>> queues;
  std::vector<std::unique_ptr<SoundRecord>> streams;
};
SoundTables& Audio_GetSoundTables();

// The record a sound id names, or null (negative id, empty or missing slot).
SoundRecord* Audio_LookupAsset(int32_t id);
// Voice ids are the ids from 400000 up.
inline bool Audio_IsVoiceId(int32_t id) { return id >= kFirstVoiceId; }
