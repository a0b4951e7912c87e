// The library's table of open audio inputs (capture devices opened by a game), by
// handle. Handles of removed inputs are reused oldest first; fresh ones count up
// from 0 since the last Clear. The table never closes a capture device: the entry
// points stop capture before they remove an entry. Engine thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

class ALCdevice_struct;

// An entry owns its capture device object: it is freed with the entry (closed
// first by the entry points).
struct AudioInput {
  AudioInput() = default;
  ~AudioInput();
  AudioInput(const AudioInput&) = delete;
  AudioInput& operator=(const AudioInput&) = delete;

  int32_t handle = 0;
  std::string deviceName;
  ALCdevice_struct* capture = nullptr;  // null when the device could not be opened
  bool active = false;
};

// A new entry with its capture device opened (16 kHz mono 16-bit); a device that
// cannot be opened is logged and leaves the entry without one.
std::unique_ptr<AudioInput> AudioInput_Open(int32_t handle, const std::string& deviceName);

class AudioInputRegistry {
 public:
  static AudioInputRegistry& Get();

  int32_t TakeHandle();
  void GiveBackHandle(int32_t handle) { m_released.push_back(handle); }
  // The entry made for the handle; an entry that already has it is kept instead.
  AudioInput* Open(int32_t handle, const std::string& deviceName);
  AudioInput* Find(int32_t handle);
  AudioInput* FindByName(const std::string& deviceName);
  void Remove(int32_t handle);
  void Clear();
  std::map<int32_t, std::unique_ptr<AudioInput>>& GetEntries() { return m_entries; }

 private:
  std::map<int32_t, std::unique_ptr<AudioInput>> m_entries;
  std::deque<int32_t> m_released;
  int32_t m_nextHandle = 0;
};
