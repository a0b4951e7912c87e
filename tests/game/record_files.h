// The game's record files in a test's save area: reading and writing their
// bytes, and a fixture that starts the game anew over a chosen main file and
// backup (".bak") of one record object.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game_session.h"
#include "runtime/script/variable_access.h"
#include "support/pending_messages.h"

namespace gametest {

// The file's bytes, or "<missing>" when there is no file.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class RecordFileTest : public ::testing::Test {
 protected:
  // `file`: the record's main file in the save area; `object`: the object
  // that keeps the record.
  RecordFileTest(const char* file, int32_t object) : m_file(file), m_object(object) {}

  std::string MainPath() const { return m_session->SaveArea() + "/" + m_file; }
  std::string BackupPath() const { return MainPath() + ".bak"; }
  // Starts the game with those files in the save area (none for an empty text).
  void StartWith(const std::string& main, const std::string& backup) { Start(main, backup, false); }
  // The same, each console line noted beside the messages then waiting (m_lines).
  void StartWatching(const std::string& main, const std::string& backup) { Start(main, backup, true); }
  void End() {
    m_lines.reset();
    if (m_session) m_session->End();
    m_session.reset();
  }
  void TearDown() override { End(); }

  std::unique_ptr<GameSession> m_session;
  std::unique_ptr<testsupport::ConsoleBesideMessages> m_lines;

 private:
  void Start(const std::string& main, const std::string& backup, bool watch) {
    End();
    m_session = std::make_unique<GameSession>();
    if (!main.empty()) WriteFile(MainPath(), main);
    if (!backup.empty()) WriteFile(BackupPath(), backup);
    if (watch) m_lines = std::make_unique<testsupport::ConsoleBesideMessages>();
    ASSERT_TRUE(m_session->Start()) << m_session->ConsoleText();
    ASSERT_NE(Instance_Resolve(m_object), nullptr);
  }

  std::string m_file;
  int32_t m_object;
};

}  // namespace gametest
