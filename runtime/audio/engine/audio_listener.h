// The library's one listener: its settings are kept here and reach the AL context
// at the next tick (Update), except the gain, which is set at once.
#pragma once

class AudioListener {
 public:
  void SetPosition(float x, float y, float z);
  void SetVelocity(float x, float y, float z);
  void SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
  void SetGain(float gain);
  float GetGain() const { return m_gain; }
  // Pushes position, velocity and orientation to the current context (if any).
  void Update();

  const float* GetPosition() const { return m_position; }
  const float* GetVelocity() const { return m_velocity; }
  const float* GetOrientation() const { return m_orientation; }  // at x, y, z, up x, y, z

 private:
  float m_position[3] = {0, 0, 0};
  float m_velocity[3] = {0, 0, 0};
  float m_orientation[6] = {0, 0, 0, 0, 0, 0};
  float m_gain = 1.0f;
};
