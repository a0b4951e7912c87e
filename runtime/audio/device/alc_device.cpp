#include "runtime/audio/device/alc_device.h"

#include <cmath>

#include "runtime/audio/al/device_handover.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// The library's configuration lookup: no configuration is read, so every key
// answers the default its caller gives.
const char* ConfigText(const char* /*key*/, const char* fallback) { return fallback; }
bool ConfigBool(const char* /*key*/, bool fallback) { return fallback; }
}  // namespace

ALCdevice_struct::ALCdevice_struct() : catchUpPending(!Audio_IsFirstDevice()) {}

// Stereo layout: two speakers at -90 and +90 degrees, gains by sine/cosine
// panning between neighbours (the back half through the wrap-around pair).
void ALCdevice_struct::SetupPanning() {
  outputChannelCount = 2;
  outputChannelMap[0] = FrontLeft;
  outputChannelMap[1] = FrontRight;
  const int speakers[2] = {FrontLeft, FrontRight};
  const float angles[2] = {float(-kPi / 2), float(kPi / 2)};
  const int count = 2;
  // The two options a configuration could set; they answer their defaults (no
  // layout, no scaling), so the angles stay as listed and the table is not rescaled.
  [[maybe_unused]] const char* layout = ConfigText("layout", "");
  [[maybe_unused]] const bool scaleMix = ConfigBool("scalemix", false);
  for (int p = 0; p < kPanSteps; ++p) {
    float* gains = panningTable[p];
    for (int k = 0; k < kSpeakerKinds; ++k) gains[k] = 0.0f;
    float theta;
    if (p <= 127)
      theta = float(std::atan(double(float(p) / float(128 - p))));
    else if (p <= 255)
      theta = float(std::atan(double(float(p - 128) / float(256 - p))) + kPi / 2);
    else if (p <= 383)
      theta = float(std::atan(double(float(p - 256) / float(384 - p))) - kPi);
    else
      theta = float(std::atan(double(float(p - 384) / float(512 - p))) - kPi / 2);
    bool matched = false;
    for (int k = 1; k < count && !matched; ++k) {
      if (angles[k - 1] <= theta && theta < angles[k]) {
        float t = (theta - angles[k - 1]) * float(kPi / 2) / (angles[k] - angles[k - 1]);
        gains[speakers[k - 1]] = std::cos(t);
        gains[speakers[k]] = std::sin(t);
        matched = true;
      }
    }
    if (!matched) {
      float wrapped = theta < angles[0] ? theta + float(2 * kPi) : theta;
      float t = (wrapped - angles[count - 1]) * float(kPi / 2) / (angles[0] + float(2 * kPi) - angles[count - 1]);
      gains[speakers[count - 1]] = std::cos(t);
      gains[speakers[0]] = std::sin(t);
    }
  }
  UpdateFormat();
}

void ALCdevice_struct::CatchUp(int32_t frames) {
  if (!catchUpPending) return;
  int32_t extra = Audio_WaitForFrames(frames, frequency);
  if (extra > 0) AdvanceSources(extra);
  catchUpPending = false;
}
