// Audio capture: the capture device list, opening inputs by device index and
// reading their 16-bit mono samples by handle.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/device/alc_device.h"
#include "runtime/audio/device/output_device.h"
#include "runtime/audio/engine/audio_input_registry.h"
#include "runtime/audio/library/library_common.h"
#include "runtime/audio/library/qkal.h"

using qkal::Fail;

namespace {

// QkAL_InputGetInfo hands out pointers into these strings, so replacing the list invalidates them.
std::vector<std::string> g_Devices;
// Handles stopped by QkAL_InputPauseAll, waiting for QkAL_InputResumeAll.
std::vector<int32_t> g_Paused;

constexpr const char* kNotActive = "Handle did not map to an active audio input\n";

// The capture device names, refreshed from the AL layer; the list's length.
int32_t RefreshInputDevices() {
  const char* list = qkalcGetString(nullptr, al::kCaptureDeviceSpecifier);
  if (!list) {
    g_Devices.clear();
    return 0;
  }
  std::vector<std::string> names;
  // The list is a run of null-terminated names closed by an empty one: "A\0B\0\0" gives A and B.
  // Stepping by length plus one lands on the next name or on the final null.
  for (const char* p = list; *p; p += std::strlen(p) + 1) names.emplace_back(p);
  // An unchanged list is left in place, so name pointers given out earlier stay valid until the
  // devices really change.
  if (names != g_Devices) g_Devices = std::move(names);
  return int32_t(g_Devices.size());
}

// A paused input counts as missing here, so stopping or reading it gives NotFound until it is
// resumed.
AudioInput* ActiveInput(int32_t handle) {
  AudioInput* input = AudioInputRegistry::Get().Find(handle);
  return input && input->active ? input : nullptr;
}

// Starts capture on an input whose device was closed by a pause or a stop: the
// device is opened again first, so the restarted capture delivers samples.
void StartCapture(AudioInput* input) {
  input->capture->CaptureCloseDevice();
  input->capture->CaptureOpenDevice(16000, 32000);
  ALCdevice_StartCapture(input->capture);
  input->active = true;
}

}  // namespace

QkALResult QkAL_InputGetCount(int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  *out = RefreshInputDevices();
  return Ok;
}

QkALResult QkAL_InputGetCachedCount(int32_t* out) {
  // Answers from the last refresh without asking the AL layer, so it is 0 until some other call
  // has refreshed the list.
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  *out = int32_t(g_Devices.size());
  return Ok;
}

QkALResult QkAL_InputGetInfo(int32_t deviceIndex, const char** out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  // The refresh happens inside the test, so the index is compared with the current list and is in
  // range for the access below. A negative index fails first, without a refresh.
  if (deviceIndex < 0 || deviceIndex >= RefreshInputDevices())
    return Fail(NotFound, "Index did not map to an existing audio input device\n");
  *out = g_Devices[size_t(deviceIndex)].c_str();
  return Ok;
}

QkALResult QkAL_InputStart(int32_t deviceIndex, int32_t* outHandle) {
  if (!outHandle) return Fail(NullArgument, qkal::kNullArgument);
  if (deviceIndex < 0 || deviceIndex >= RefreshInputDevices())
    return Fail(NotFound, "Index does not map to an existing audio input device\n");
  AudioInputRegistry& inputs = AudioInputRegistry::Get();
  const std::string& name = g_Devices[size_t(deviceIndex)];
  // Inputs are found by device name, so a device has one input at a time. An unknown device is
  // opened, an active one is refused, and an inactive one is restarted under its old handle.
  AudioInput* input = inputs.FindByName(name);
  if (!input) {
    const int32_t handle = inputs.TakeHandle();
    input = inputs.Open(handle, name);
    if (!input->capture) {
      // Both steps are undone, the handle and the registry entry. An entry left behind would be
      // found by name on the next start and fail for lack of a capture device.
      inputs.GiveBackHandle(handle);
      inputs.GetEntries().erase(handle);
      return Fail(Failed, "Failed to open audio input device\n");
    }
    ALCdevice_StartCapture(input->capture);
    input->active = true;
    *outHandle = handle;
    return Ok;
  }
  if (input->active) return Fail(InvalidOperation, "Audio input device is already active\n");
  if (!input->capture) {
    QkAL_Log(2, "Error: Unable to capture from audio input device '%s'\n", input->deviceName.c_str());
    return Fail(Failed, "Failed to start audio input device\n");
  }
  StartCapture(input);
  *outHandle = input->handle;
  return Ok;
}

QkALResult QkAL_InputStop(int32_t handle) {
  AudioInput* input = ActiveInput(handle);
  if (!input) return Fail(NotFound, kNotActive);
  if (input->capture) ALCdevice_CloseCapture(input->capture);
  input->active = false;
  AudioInputRegistry::Get().Remove(handle);
  return Ok;
}

QkALResult QkAL_InputPauseAll() {
  for (auto& [handle, input] : AudioInputRegistry::Get().GetEntries()) {
    // Only inputs running now are remembered, so a second pause in a row adds nothing.
    if (!input->active) continue;
    if (input->capture) ALCdevice_CloseCapture(input->capture);
    input->active = false;
    g_Paused.push_back(handle);
  }
  return Ok;
}

QkALResult QkAL_InputResumeAll() {
  for (int32_t handle : g_Paused) {
    AudioInput* input = AudioInputRegistry::Get().Find(handle);
    // An input may have been removed or started again since the pause; both are passed over, so a
    // running capture is not reopened.
    if (!input || input->active) continue;
    if (input->capture)
      StartCapture(input);
    else
      QkAL_Log(2, "Error: Unable to capture from audio input device '%s'\n", input->deviceName.c_str());
  }
  // The list is emptied even when an input could not be restarted, so a later resume does not try
  // it again.
  g_Paused.clear();
  return Ok;
}

QkALResult QkAL_InputGetNumActive(int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  *out = 0;
  for (auto& [handle, input] : AudioInputRegistry::Get().GetEntries()) *out += input->active ? 1 : 0;
  return Ok;
}

QkALResult QkAL_InputGetAvailableBytes(int32_t handle, int32_t* out) {
  if (!out) return Fail(NullArgument, qkal::kNullArgument);
  AudioInput* input = ActiveInput(handle);
  if (!input) return Fail(NotFound, kNotActive);
  int32_t samples = 0;
  // The AL layer counts samples while callers work in bytes. At 2 bytes per 16-bit mono sample,
  // 160 waiting samples are reported as 320.
  qkalcGetIntegerv(input->capture, al::kCaptureSamples, 1, &samples);
  *out = samples * 2;
  return Ok;
}

QkALResult QkAL_InputRead(int32_t handle, void* destination, int32_t bytes) {
  if (!destination) return Fail(NullArgument, qkal::kNullArgument);
  if (bytes < 0) return Fail(InvalidValue, "Requested audio input data size cannot be less than 0\n");
  if (bytes % 2 != 0) return Fail(InvalidValue, "Requested audio input data size must be a multiple of 2\n");
  AudioInput* input = ActiveInput(handle);
  if (!input) return Fail(NotFound, kNotActive);
  // Converts back from bytes to samples: 640 bytes ask for 320. The check for an even size above
  // keeps this division exact, so no half sample is requested.
  ALCdevice_ReadCapture(input->capture, destination, bytes / 2);
  return Ok;
}
