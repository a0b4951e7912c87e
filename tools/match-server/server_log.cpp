/*
 * Writes timestamped lines to a log and to a tab-separated record, flushing each one so that a
 * later crash of the process does not lose it. A null file pointer means off: writes then return
 * at once, which is how a quiet log and an unopened record stay silent. Text from clients passes
 * through the quoting function before it reaches the record.
 */
#include "tools/match-server/server_log.h"

#include <cstdarg>

namespace matchserver {

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  // Unsigned, so UTF-8 bytes above 0x7F pass through unchanged instead of comparing as negative
  // and being escaped as control bytes.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7F) {
      // Room for a backslash, x, two digits and the terminator: a newline becomes \x0a.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out + '"';
}

ServerLog::~ServerLog() {
  // Standard output stays open, since m_own is set just for a file opened by path.
  if (m_own) std::fclose(m_file);
}

bool ServerLog::Open(const std::string& path, bool quiet) {
  if (quiet) return true;
  if (path.empty()) {
    m_file = stdout;
    return true;
  }
  m_file = std::fopen(path.c_str(), "a");
  m_own = m_file != nullptr;
  return m_own;
}

void ServerLog::Line(const char* format, ...) {
  if (m_file == nullptr) return;
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  std::fprintf(m_file, "[%9.3f] ", t);
  va_list args;
  va_start(args, format);
  std::vfprintf(m_file, format, args);
  va_end(args);
  std::fputc('\n', m_file);
  std::fflush(m_file);
}

MessageRecord::~MessageRecord() {
  if (m_file != nullptr) std::fclose(m_file);
}

bool MessageRecord::Open(const std::string& path) {
  // Truncates an existing file, where the log appends to it.
  m_file = std::fopen(path.c_str(), "w");
  if (m_file == nullptr) return false;
  std::fputs("# ms\tpeer\tnid\tphase\tchannel\tid\tverdict\tfields\n", m_file);
  std::fflush(m_file);
  return true;
}

void MessageRecord::Add(uint32_t peer, uint16_t nid, const char* phase, quelnet::Channel channel, int id,
                        const char* verdict, const quelnet::Message* message) {
  if (m_file == nullptr) return;
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
  std::fprintf(m_file, "%lld\t%u\t%u\t%s\t%c\t%d\t%s", ms, peer, unsigned(nid), phase,
               channel == quelnet::Channel::Reliable ? 'R' : 'U', id, verdict);
  if (message != nullptr) {
    for (size_t i = 0; i < message->fields.size(); ++i) {
      const quelnet::Value& v = message->fields[i].value;
      std::fputc('\t', m_file);
      // Matched by position: if the identity's fields change order, this index must follow.
      if (message->id == quelnet::msg::kIdentity && i == 3) {
        std::fputc('*', m_file);  // the device id stays out of files
      } else if (v.kind == quelnet::Value::Kind::Text) {
        std::fputs(Quoted(v.s).c_str(), m_file);
      } else if (v.kind == quelnet::Value::Kind::Real) {
        // Seventeen significant digits let a double be read back exactly.
        std::fprintf(m_file, "%.17g", v.d);
      } else {
        std::fprintf(m_file, "%lld", static_cast<long long>(v.i));
      }
    }
  }
  std::fputc('\n', m_file);
  std::fflush(m_file);
}

}  // namespace matchserver
