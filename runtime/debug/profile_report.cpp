// The profile report: a text file of the profiler's sections, one line per
// distinct section (entries under different parents summed), by total time.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/debug/profiler.h"
#include "runtime/io/builtins/os_builtins.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/function_registry.h"

namespace {

// One line of the report: the totals of the profiler entries that share an id. The id holds the
// kind of section in its top four bits and an index within that kind in the other 28.
struct ReportItem {
  uint32_t id;
  uint64_t calls;
  uint64_t time;
};

// The report file while WriteReport writes it.
FILE* s_reportFile = nullptr;

// The names of the operating-system constants, as the report's first line gives them.
constexpr const char* kOSNames[] = {"Win32",   "MacOSX",    "PSP",  "iOS",  "Android",        "Symbian", "Linux",
                                    "WindowsPhone", "Tizen", "Windows8Native", "WiiU", "3DS", "PSVita", "BB10",
                                    "PS4",     "XboxOne",   "PS3",  "Xbox360", "Windows UWP"};

// The bound follows from the array's size, so a name added at the end is picked up by itself. 6
// gives "Linux", while -1 or 19 gives "?".
const char* OSName(int32_t os) {
  return os >= 0 && os < int32_t(sizeof kOSNames / sizeof kOSNames[0]) ? kOSNames[os] : "?";
}

}  // namespace

void Profiler_WriteLine(const char* format, ...) {
  // Lines are dropped unless WriteReport has its file open.
  if (s_reportFile == nullptr) return;
  char line[1022];
  va_list args;
  va_start(args, format);
  // A longer line is cut to 1021 characters and a terminator. The newline is written separately,
  // so even a cut line ends properly.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fputs(line, s_reportFile);
  std::fputc('\n', s_reportFile);
}

bool Profiler::WriteReport() {
  FILE* file = std::fopen(m_reportPath.c_str(), "w");
  g_Console->Output("Dumping profile data to %s\n", m_reportPath.c_str());
  if (file == nullptr) {
    g_Console->Output("...FAILED to open file\n");
    return false;
  }
  // The table of code names is built by the first report and reused by later ones. Codes with an
  // index out of range or without a name are passed over, and an empty slot prints as "<?>".
  if (!m_codeNamesBuilt) {
    m_codeNames.assign(size_t(m_codeCount > 0 ? m_codeCount : 0), std::string());
    for (CCode* code = Code_ListHead(); code != nullptr; code = code->m_next) {
      if (code->m_codeIndex >= 0 && code->m_codeIndex < m_codeCount && code->m_name != nullptr)
        m_codeNames[size_t(code->m_codeIndex)] = code->m_name;
    }
    m_codeNamesBuilt = true;
  }
  const int32_t frames = m_frameCount;
  const float totalMs = float(m_totalFrameTime) / 1000.0f;
  const float stepMs = float(m_totalStepTime) / 1000.0f;
  std::vector<ReportItem> items;
  // Starts at 1, so the first entry is not part of the report.
  for (size_t i = 1; i < m_entries.size(); ++i) {
    const ProfilerEntry& e = m_entries[i];
    // A section met under two parents, with 3 and 5 calls, becomes one item with 8 calls and the
    // sum of both times.
    auto it = std::find_if(items.begin(), items.end(), [&](const ReportItem& r) { return r.id == e.id; });
    if (it != items.end()) {
      it->calls += e.calls;
      it->time += e.time;
    } else {
      items.push_back(ReportItem{e.id, e.calls, e.time});
    }
  }
  const float averageFrame = totalMs / float(frames);
  const float averageStep = stepMs / float(frames);
  // Largest time first; being stable, the sort leaves items with equal times in the order they
  // were met.
  std::stable_sort(items.begin(), items.end(), [](const ReportItem& a, const ReportItem& b) { return a.time > b.time; });
  // From here on Profiler_WriteLine writes to the file; the failed open above returned before this
  // was set.
  s_reportFile = file;
  const char* game = g_CommandLine.gamePath != nullptr ? g_CommandLine.gamePath : "assets/game.unx";
  // The format ends the line itself and Profiler_WriteLine adds another newline, which leaves a
  // blank line under the heading.
  Profiler_WriteLine("%s (%s)\n", game, OSName(Platform_GetOSType()));
  Profiler_WriteLine("%-30s %d", "Frame Count:", frames);
  Profiler_WriteLine("%-30s %d", "Frame total ms:", Real_ToInt32(double(totalMs)));
  Profiler_WriteLine("%-30s %.2f", "Average frame time(ms):", double(averageFrame));
  Profiler_WriteLine("%-30s %.2f", "Average step time(ms):", double(averageStep));
  Profiler_WriteLine("%s", "");
  Profiler_WriteLine("%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
  for (const ReportItem& item : items) {
    // Undoes the packing: 0x20000005 is kind 2, index 5.
    const uint32_t kind = item.id >> 28;
    const int32_t index = int32_t(item.id & 0x0FFFFFFF);
    // Stays when the kind is none of those below, the index is out of range or no name is found.
    std::string name = "<?>";
    if (kind == uint32_t(kProfileBuiltin) && index < m_builtinCount) {
      if (const char* n = Function_GetName(Function_GetEntry(index))) name = n;
    } else if (kind == uint32_t(kProfileCode) && index < m_codeCount && !m_codeNames[size_t(index)].empty()) {
      name = m_codeNames[size_t(index)];
    } else if (kind == uint32_t(kProfileEngine) && Profiler_EngineSectionName(index) != nullptr) {
      char bracketed[256];
      std::snprintf(bracketed, sizeof bracketed, "[%s]", Profiler_EngineSectionName(index));
      name = bracketed;
    }
    // The factor 0.001 turns the counted time into milliseconds. A time of 500000 in 250 calls
    // over 100 frames gives 5.000 per frame, 2.000 per call and 2.500 calls per frame.
    const float perFrame = float(double(item.time) / double(frames) * 0.001);
    const float perCall = float(double(item.time) / double(item.calls) * 0.001);
    const float callsPerFrame = float(double(item.calls) / double(frames));
    Profiler_WriteLine("%-50s %-12.3f %-12.3f %.3f", name.c_str(), double(perFrame), double(perCall),
              double(callsPerFrame));
  }
  // Cleared before the file is closed, so that a later Profiler_WriteLine does nothing instead of
  // writing to a closed file.
  s_reportFile = nullptr;
  std::fclose(file);
  return true;
}
