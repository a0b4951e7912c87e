// Watches the PulseAudio server's default output while another device plays, and
// asks the library to reopen its output when that default changes.
#pragma once

#include <string>

#include "runtime/audio/device/pulse_connection.h"

class DefaultSinkWatcher {
 public:
  DefaultSinkWatcher();
  // Asks the server for its default sink; signals a device change when it moved.
  void Poll();
  bool IsAvailable() const { return m_available; }
  const std::string& GetSinkName() const { return m_sinkName; }

 private:
  PulseAudioConnection m_connection;
  std::string m_sinkName;
  bool m_available = false;
};
