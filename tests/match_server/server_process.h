// Starts the match server command on a free port with a log and a record in a
// temporary directory, and reads the record back once it has stopped.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/read_file.h"

extern char** environ;

namespace orvtest {

// One line of the server's record of received messages.
struct RecordLine {
  long long ms = 0;
  unsigned peer = 0, nid = 0;
  std::string phase;
  char channel = 'R';
  int id = -1;
  std::string verdict;
  std::vector<std::string> fields;
};

class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/orv-match-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;  // running() stays false
    m_dir = pattern;
    std::vector<std::string> all = {ORV_BUILD_DIR "/orvolith-match-server", "--port", "0", "--log", m_dir + "/log",
                                     "--record", m_dir + "/record"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // The first line names the port.
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    unsigned port = 0;
    if (std::sscanf(line.c_str(), "listening on port %u", &port) == 1) m_port = int(port);
  }
  ~ServerProcess() {
    Stop();
    if (m_dir.empty()) return;
    std::string rm = "rm -rf '" + m_dir + "'";
    if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", m_dir.c_str());
  }

  int port() const { return m_port; }
  bool running() const { return m_pid > 0 && m_port > 0; }

  // Sends a signal to the running server: SIGKILL ends it as a crash would,
  // SIGSTOP freezes it as a hung machine would.
  void Signal(int signal) {
    if (m_pid <= 0) return;
    kill(m_pid, signal);
    if (signal == SIGSTOP) m_frozen = true;
  }

  // Stops the server (as an operator would) and returns its exit status.
  int Stop() {
    if (m_pid <= 0) return m_status;
    if (m_frozen) kill(m_pid, SIGCONT);  // a frozen server runs again to take the stop
    kill(m_pid, SIGTERM);
    waitpid(m_pid, &m_status, 0);
    m_pid = -1;
    return m_status;
  }

  std::string Log() const { return testsupport::ReadWholeFile(m_dir + "/log"); }

  std::vector<RecordLine> Record() const {
    std::vector<RecordLine> lines;
    std::istringstream in(testsupport::ReadWholeFile(m_dir + "/record"));
    std::string text;
    while (std::getline(in, text)) {
      if (text.empty() || text[0] == '#') continue;
      std::vector<std::string> cols;
      std::stringstream cells(text);
      std::string cell;
      while (std::getline(cells, cell, '\t')) cols.push_back(cell);
      if (cols.size() < 7) continue;
      RecordLine r;
      r.ms = std::atoll(cols[0].c_str());
      r.peer = unsigned(std::atoi(cols[1].c_str()));
      r.nid = unsigned(std::atoi(cols[2].c_str()));
      r.phase = cols[3];
      r.channel = cols[4].empty() ? '?' : cols[4][0];
      r.id = std::atoi(cols[5].c_str());
      r.verdict = cols[6];
      r.fields.assign(cols.begin() + 7, cols.end());
      lines.push_back(r);
    }
    return lines;
  }

 private:
  std::string m_dir;
  pid_t m_pid = -1;
  int m_port = 0;
  int m_status = -1;
  bool m_frozen = false;
};

}  // namespace orvtest
