/*
 * Chooses the output device and forwards the capture and query calls. ALCdevice_OpenOutput tries
 * PulseAudio, then the system OpenAL library, then the null device. The device methods for opening
 * and starting return nothing, so the error state read by qkalGetError is what tells a failed
 * step. The playing device is reached through the current context, which Audio_ReopenOutputDevice
 * empties and fills again.
 */
#include "runtime/audio/device/output_device.h"

#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_error.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/device/capture_device.h"
#include "runtime/audio/device/null_device.h"
#include "runtime/audio/device/openal_device.h"
#include "runtime/audio/device/openal_library.h"
#include "runtime/audio/device/pulse_device.h"
#include "runtime/audio/effects/audio_effect.h"
#include "runtime/audio/host/qkal_log.h"
#include "runtime/audio/mixer/bus_registry.h"

namespace {

const char* g_CaptureDeviceList = nullptr;

// The four opening steps, each followed by the error check; false at the first
// failure.
bool OpenChecked(ALCdevice_struct* device) {
  qkalGetError();  // an older error must not count against this device
  device->OpenDevice("null");
  if (qkalGetError() != 0) return false;
  device->SetupPanning();
  if (qkalGetError() != 0) return false;
  device->ResetPlayback();
  if (qkalGetError() != 0) return false;
  device->StartPlayback();
  return qkalGetError() == 0;
}

}  // namespace

void (*g_ALCdeviceOpenedHook)(ALCdevice_struct* device) = nullptr;

ALCdevice_struct* ALCdevice_OpenOutput() {
  qkalGetError();
  ALCdevice_struct* device = new ALCdevice_pulseaudio;
  // The constructor's own error is tested first, since OpenChecked starts by clearing the error.
  if (qkalGetError() != 0 || !OpenChecked(device)) {
    delete device;
    QkAL_Log(3, "Warning: Could not initialise audio output device. Attempting to initialise fallback device.\n");
    device = new ALCdevice_openal;
    if (!OpenChecked(device)) {
      // The destructor only joins the thread, so the system context and device are released here;
      // StopPlayback does nothing if the thread never started.
      device->StopPlayback();
      device->CloseDevice();
      delete device;
      QkAL_Log(3, "Warning: Could not initialize audio output device. Falling back to dummy device.\n");
      QkAL_Log(3, "Note: No audio will be heard.\n");
      // No step is checked from here on: this is the last choice and is kept whatever the steps
      // report.
      device = new ALCdevice_null;
      device->OpenDevice("null");
      device->SetupPanning();
      device->ResetPlayback();
      device->StartPlayback();
    }
  }
  if (g_ALCdeviceOpenedHook != nullptr) g_ALCdeviceOpenedHook(device);
  return device;
}

// Deletes the device, so the caller must drop its pointer; null is accepted and also answers 1.
int32_t ALCdevice_CloseOutput(ALCdevice_struct* device) {
  if (!device) return 1;
  device->StopPlayback();
  device->CloseDevice();
  delete device;
  return 1;
}

// The rate and size asked for are ignored: Create fixes 16000 Hz and a ring of 32000 frames.
ALCdevice_struct* ALCdevice_OpenCapture(const char* deviceName, int32_t, int32_t) {
  return ALCdevice_capture_openal::Create(deviceName);
}

// The object is not deleted, and its system handle stays open until the destructor runs, which
// skips a second CaptureCloseDevice because m_opened is false.
int32_t ALCdevice_CloseCapture(ALCdevice_struct* device) {
  device->CaptureStop();
  device->CaptureCloseDevice();
  return 1;
}

void ALCdevice_StartCapture(ALCdevice_struct* device) { device->CaptureStart(); }

// The answer counts bytes, not frames: 100 frames asked for give at most 200.
int32_t ALCdevice_ReadCapture(ALCdevice_struct* device, void* destination, int32_t frames) {
  return device->CaptureSamples(destination, frames);
}

// The caller's value in out is left as it was for another parameter, a null device or a size below
// 1.
void qkalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out) {
  if (parameter != al::kCaptureSamples) {
    QkAL_Log(1, "VeDevuRi qkalcGetIntegerv currently does not support parameter %d\n", parameter);
    return;
  }
  if (device && size >= 1 && out) *out = device->GetAvailableCaptureSamples();
}

const char* qkalcGetString(ALCdevice_struct* device, int32_t parameter) {
  if (parameter == al::kDeviceSpecifier) return device ? "VeDevuRI Device" : nullptr;
  if (parameter == al::kCaptureDeviceSpecifier) {
    if (device) {
      QkAL_Log(1, "VeDevuRi qkalcGetString currently does not support getting the name of a device\n");
      return nullptr;
    }
    const OpenALLibrary* al = OpenAL_Get();
    g_CaptureDeviceList = al ? al->alcGetString(nullptr, al::kCaptureDeviceSpecifier) : nullptr;
    return g_CaptureDeviceList;
  }
  QkAL_Log(1, "VeDevuRi qkalcGetIntegerv currently does not support parameter %d\n", parameter);
  return nullptr;
}

void Audio_GetOutputFormat(int32_t* sampleRate, int32_t* channels) {
  ALCdevice_struct* device = qkalcGetContextsDevice(qkalcGetCurrentContext());
  *sampleRate = device ? int32_t(device->frequency) : 0;
  *channels = device ? device->outputChannelCount : 0;
}

void Audio_ReopenOutputDevice() {
  ALCcontext_struct* context = qkalcGetCurrentContext();
  if (context == nullptr) return;
  ALCdevice_CloseOutput(qkalcGetContextsDevice(context));
  // The old device is deleted by now; with null in its place, Audio_GetOutputFormat answers zeros
  // until the new one is set.
  qkalcSetContextsDevice(context, nullptr);
  ALCdevice_struct* device = ALCdevice_OpenOutput();
  qkalcSetContextsDevice(context, device);
  // The new device may differ in rate or channel count, so the buses are told.
  if (AudioBusRegistry* registry = AudioBusRegistry_Get())
    registry->OnDeviceChanged({int32_t(device->frequency), device->outputChannelCount});
}

ALCdevice_struct* Audio_GetOutputDevice() { return qkalcGetContextsDevice(qkalcGetCurrentContext()); }

int32_t Audio_GetOutputChannels() {
  const ALCdevice_struct* device = Audio_GetOutputDevice();
  return device != nullptr ? device->outputChannelCount : 0;
}
