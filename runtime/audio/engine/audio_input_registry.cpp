/*
 * Opens capture devices for numbered inputs and keeps them in one process-wide map. TakeHandle
 * supplies a number, Open makes the entry under it, and Remove frees the entry and queues the
 * number for reuse.
 */
#include "runtime/audio/engine/audio_input_registry.h"

#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/device/alc_device.h"
#include "runtime/audio/device/output_device.h"
#include "runtime/audio/host/qkal_log.h"

AudioInput::~AudioInput() { delete capture; }

std::unique_ptr<AudioInput> AudioInput_Open(int32_t handle, const std::string& deviceName) {
  auto input = std::make_unique<AudioInput>();
  input->handle = handle;
  input->deviceName = deviceName;
  input->capture = ALCdevice_OpenCapture(deviceName.c_str(), 16000, al::kMono16);
  if (!input->capture) QkAL_Log(2, "Error: Unable to open audio input device '%s'\n", deviceName.c_str());
  return input;
}

AudioInputRegistry& AudioInputRegistry::Get() {
  static AudioInputRegistry registry;
  return registry;
}

// After 0, 1 and 2 are taken and 1 then 0 removed, the next calls give 1, 0 and 3.
int32_t AudioInputRegistry::TakeHandle() {
  if (m_released.empty()) return m_nextHandle++;
  int32_t handle = m_released.front();
  m_released.pop_front();
  return handle;
}

// For a handle already in the table the name is ignored and no device is opened.
AudioInput* AudioInputRegistry::Open(int32_t handle, const std::string& deviceName) {
  auto it = m_entries.find(handle);
  if (it != m_entries.end()) return it->second.get();
  return m_entries.emplace(handle, AudioInput_Open(handle, deviceName)).first->second.get();
}

AudioInput* AudioInputRegistry::Find(int32_t handle) {
  auto it = m_entries.find(handle);
  return it == m_entries.end() ? nullptr : it->second.get();
}

// The map is walked in handle order, so the lowest handle wins when inputs share a name.
AudioInput* AudioInputRegistry::FindByName(const std::string& deviceName) {
  for (auto& [handle, input] : m_entries)
    if (input->deviceName == deviceName) return input.get();
  return nullptr;
}

// Call once per open handle: the number is queued without a lookup.
void AudioInputRegistry::Remove(int32_t handle) {
  m_released.push_back(handle);
  m_entries.erase(handle);
}

void AudioInputRegistry::Clear() {
  m_entries.clear();
  m_released.clear();
  m_nextHandle = 0;
}
