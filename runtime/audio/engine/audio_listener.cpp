/*
 * Stores the listener's vectors and sends them to AL in Update, checking for errors after each
 * call. The vector setters only store, so they need no context and the last value set before a
 * tick wins, while SetGain calls AL straight away.
 */
#include "runtime/audio/engine/audio_listener.h"

#include "runtime/audio/al/al_context.h"
#include "runtime/audio/al/al_numbers.h"
#include "runtime/audio/host/al_error_check.h"

namespace {
constexpr const char* kFile = "QkAL/src/Audio_Listener";
}

void AudioListener::SetPosition(float x, float y, float z) {
  m_position[0] = x;
  m_position[1] = y;
  m_position[2] = z;
}

void AudioListener::SetVelocity(float x, float y, float z) {
  m_velocity[0] = x;
  m_velocity[1] = y;
  m_velocity[2] = z;
}

void AudioListener::SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) {
  // AL takes the orientation as one array, the forward vector first and the up vector after it.
  const float values[6] = {atX, atY, atZ, upX, upY, upZ};
  for (int i = 0; i < 6; ++i) m_orientation[i] = values[i];
}

void AudioListener::SetGain(float gain) {
  m_gain = gain;
  qkalListenerf(al::kGain, gain);
  Audio_CheckALStep("Setting listener gain", kFile, "SetGain");
}

void AudioListener::Update() {
  // The stored values are kept, so they go out at a later tick.
  if (!qkalcGetCurrentContext()) return;
  qkalListener3f(al::kPosition, m_position[0], m_position[1], m_position[2]);
  Audio_CheckALStep("Setting listener position", kFile, "Update");
  qkalListener3f(al::kVelocity, m_velocity[0], m_velocity[1], m_velocity[2]);
  Audio_CheckALStep("Setting listener velocity", kFile, "Update");
  qkalListenerfv(al::kOrientation, m_orientation);
  Audio_CheckALStep("Setting listener orientation", kFile, "Update");
}
