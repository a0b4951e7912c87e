/*
 * Turns the process arguments into one text and that text into start-up settings. Joining wraps
 * arguments that hold blanks in quotes, and the tokenizer drops the quotes again, so such an
 * argument comes back as one token. Parsing walks the text once: each token lands in a shared
 * static buffer, is copied into the parameter list and is then compared with the switch names. A
 * switch that takes a value reads the next token the same way, so values are listed as parameters
 * too. The buffer and the list are file statics with no locking, so parsing and reading belong on
 * one thread.
 */
#include "runtime/platform/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"

CommandLineSettings g_CommandLine;
char* g_CommandLineText = nullptr;
bool g_CommandLineInCHeap = false;
char* g_PendingGameFile = nullptr;

namespace {
// Overwritten by each token read, so a pointer to it must be used or copied before the next read.
char s_token[kCommandLineTokenSize];
char* s_parameters[kCommandLineMaxParameters];
int s_parameterCount = 0;

constexpr unsigned kRunnerVersion[4] = {2026, 0, 999, 32908};
constexpr uint32_t kOverlayOpen = 0x40000002;
constexpr uint32_t kOverlayAudio = 0x40000010;

// The cast matters for UTF-8 text: where char is signed, bytes from 0x80 up are negative and would
// count as separators. The terminating NUL also tests true, so callers check for it first.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) < 33; }

// Earlier copies are freed here rather than dropped, so every parse of a restart
// does not leak the previous pass's tokens.
void ResetParameters() {
  for (int i = 0; i < s_parameterCount; ++i) EngineString_Free(s_parameters[i]);
  s_parameterCount = 0;
}

void KeepParameter(const char* token) {
  // A full table keeps parsing switches; the extra tokens are just not listed.
  if (s_parameterCount >= kCommandLineMaxParameters) return;
  // The list owns its copies, because the token buffer is reused; ResetParameters frees them.
  char* copy = EngineString_Dup(token, __FILE__, __LINE__);
  if (copy != nullptr) s_parameters[s_parameterCount++] = copy;
}
}  // namespace

// A block must go back to the allocator it came from, so code that sets g_CommandLineText must set
// the flag with it.
void CommandLine_FreeBlock() {
  if (g_CommandLineInCHeap) {
    std::free(g_CommandLineText);
  } else {
    MemoryManager::Free(g_CommandLineText);
  }
  g_CommandLineText = nullptr;
  g_CommandLineInCHeap = false;
}

int CommandLine_Join(int argc, const char* const* argv, char* out, size_t size) {
  // There is no room even for a terminator, so nothing is written and all arguments count as left
  // out.
  if (size == 0) return argc > 1 ? argc - 1 : 0;
  size_t used = 0;
  out[0] = '\0';
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    size_t len = std::strlen(arg);
    bool quote = std::strpbrk(arg, " \t") != nullptr;
    // Text, two quotes if needed, and the blank: "my game" needs 7 + 2 + 1 = 10 bytes, so an empty
    // buffer must have a size of at least 11. As used never passes size - 1, the subtraction below
    // cannot wrap.
    size_t need = len + (quote ? 2 : 0) + 1;
    // Keep one byte for the terminator; an argument is never cut in half.
    if (need > size - 1 - used) return argc - i;
    if (quote) out[used++] = '"';
    std::memcpy(out + used, arg, len);
    used += len;
    if (quote) out[used++] = '"';
    out[used++] = ' ';
    // Terminated after each argument, so the early return above still leaves a complete string.
    out[used] = '\0';
  }
  return 0;
}

size_t CommandLine_NextToken(size_t pos, const char* text) {
  s_token[0] = '\0';
  while (text[pos] != '\0' && IsSeparator(text[pos])) ++pos;
  if (text[pos] == '\0') return pos;

  size_t n = 0;
  bool quoted = false;
  for (; text[pos] != '\0'; ++pos) {
    char c = text[pos];
    if (c == '"') {
      // Quotes toggle anywhere in a token and are not stored, so ab"c d"e reads as abc de. An
      // unclosed quote runs to the end of the text.
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsSeparator(c)) break;
    // Bytes beyond the buffer are consumed as part of the token but not stored.
    if (n < kCommandLineTokenSize - 1) s_token[n++] = c;
  }
  s_token[n] = '\0';
  KeepParameter(s_token);
  return pos;
}

const char* CommandLine_Token() { return s_token; }

int CommandLine_ParameterCount() { return s_parameterCount; }

const char* CommandLine_ParameterString(int n) {
  if (n < 0 || n >= s_parameterCount) return nullptr;
  return s_parameters[n];
}

void Runner_ParseCommandLine(const char* text) {
  // Printed before any switch is read, so the parse that first meets "-output" does not put this
  // banner in its file.
  g_Console->Output(
      "\n***************************************\n *     Corvantis v%d.%d.%d.%d    *\n"
      "***************************************\n",
      kRunnerVersion[0], kRunnerVersion[1], kRunnerVersion[2], kRunnerVersion[3]);

  // Switches that every pass starts from, so a restart does not inherit them.
  g_CommandLine.extensionCallsDisabled = false;
  g_CommandLine.record = false;
  g_CommandLine.playback = false;
  g_CommandLine.codeExecution = true;
  g_CommandLine.noAudio = false;
  g_CommandLine.inAWindow = false;
  g_CommandLine.debugOverlayFlags[0] = 0;
  if (text == nullptr || text[0] == '\0') return;

  ResetParameters();
  size_t pos = 0;
  // Reads a switch's value and moves past it. With no token left it returns an empty string, so a
  // text setting becomes empty and atoi gives 0.
  auto next = [&]() -> const char* {
    pos = CommandLine_NextToken(pos, text);
    return s_token;
  };
  for (;;) {
    while (text[pos] != '\0' && IsSeparator(text[pos])) ++pos;
    // The end is judged by position, not by an empty token: a bare pair of quotes yields an empty
    // token, and parsing must go on after it.
    if (text[pos] == '\0') break;
    const char* t = next();
    // Compares case-sensitively against the shared buffer. Once a branch calls next(), t reads as
    // the value instead of the switch, so name tests must stay in this one else-if chain.
    auto is = [t](const char* name) { return std::strcmp(t, name) == 0; };

    if (is("-debug")) {
      // Only before "-game": a game named first keeps the overlay closed.
      if (g_CommandLine.gamePath == nullptr) {
        g_CommandLine.debugOverlayFlags[0] = kOverlayOpen;
        g_CommandLine.debugOverlayFlags[1] = kOverlayOpen;
      }
    } else if (is("-trace")) {
      g_CommandLine.trace = true;
    } else if (is("-vmtrace")) {
      g_CommandLine.vmTrace = true;
    } else if (is("-ext")) {
      g_CommandLine.extensionCallsDisabled = true;
    } else if (is("-noerrors")) {
      g_CommandLine.errorDialog = false;
    } else if (is("-oldexec")) {
      g_CommandLine.codeExecution = false;
    } else if (is("-noaudio")) {
      g_CommandLine.noAudio = true;
    } else if (is("-inawindow")) {
      g_CommandLine.inAWindow = true;
    } else if (is("-minidump")) {
      g_CommandLine.miniDump = true;
      // Cleared so that the last of the two dump switches decides.
      g_CommandLine.fullMiniDump = false;
    } else if (is("-fullminidump")) {
      g_CommandLine.miniDump = true;
      g_CommandLine.fullMiniDump = true;
    } else if (is("-outputdebugstring")) {
      g_CommandLine.outputDebugString = true;
    } else if (is("-minidumpdir")) {
      g_CommandLine.miniDumpDir = next();
    } else if (is("-game")) {
      EngineString_Set(g_CommandLine.gamePath, next(), __FILE__, __LINE__);
    } else if (is("-exit")) {
      EngineString_Set(g_CommandLine.exitFile, next(), __FILE__, __LINE__);
    } else if (is("-dir")) {
      g_CommandLine.dir = next();
    } else if (is("-qkdebugpath")) {
      g_CommandLine.qkDebugPath = next();
    } else if (is("-record")) {
      g_CommandLine.record = true;
      g_CommandLine.recordFile = next();
    } else if (is("-steam")) {
      g_CommandLine.storeFlag = true;
    } else if (is("-software")) {
      g_CommandLine.softwareRendering = true;
    } else if (is("-intel")) {
      g_CommandLine.intelWorkaround = true;
    } else if (is("-audiodebug")) {
      // Added to the word, so after "-debug" it holds 0x40000002 | 0x40000010 = 0x40000012.
      g_CommandLine.debugOverlayFlags[0] |= kOverlayAudio;
    } else if (is("-networkdebug")) {
      g_CommandLine.networkDebug = true;
    } else if (is("-vanillaGFX")) {
      g_CommandLine.vanillaGFX = true;
    } else if (is("-playback")) {
      g_CommandLine.playback = true;
      g_CommandLine.recordFile = next();
    } else if (is("-output")) {
      g_OutputFile.on = true;
      g_OutputFile.path = next();
    } else if (is("-debugoutput")) {
      g_DebugOutputFile.on = true;
      g_DebugOutputFile.path = next();
      Console_EnableDebugOutput();
    } else if (is("-headless")) {
      g_CommandLine.headless = true;
    } else if (is("-profiledump")) {
      // The file name is copied into the string before the second read overwrites the buffer.
      g_CommandLine.profileDumpFile = next();
      g_CommandLine.profileDumpCount = std::atoi(next());
    } else if (is("-sleepmargin")) {
      g_CommandLine.sleepMarginSet = true;
      g_CommandLine.sleepMargin = std::atoi(next());
    } else if (is("-multivb")) {
      g_CommandLine.multiVB[0] = g_CommandLine.multiVB[1] = true;
    } else if (is("-novb")) {
      g_CommandLine.noVB[0] = g_CommandLine.noVB[1] = true;
    } else if (is("-compresstextures")) {
      g_CommandLine.compressTextures = true;
    } else if (is("-manualvsync")) {
      g_CommandLine.manualVSync = true;
    } else if (is("-nodirectinput")) {
      g_CommandLine.noDirectInput = true;
    } else if (is("-runTest")) {
      g_CommandLine.runTest = true;
    } else if (is("-nosteamrestart")) {
      g_CommandLine.steamRestart = false;
    } else if (is("-wallpaper")) {
      g_CommandLine.wallpaper = true;
    } else if (is("-jsonErrors")) {
      g_CommandLine.jsonErrors = true;
    } else if (is("-monitor")) {
      const char* which = next();
      if (std::strcmp(which, "span") == 0) {
        g_CommandLine.monitorChoice = 2;
      } else if (std::strcmp(which, "main") == 0) {
        g_CommandLine.monitorChoice = 0;
      } else {
        // Other text is taken as a number: "2" gives choice 1 and number 2, and a missing value
        // gives number 0.
        g_CommandLine.monitorChoice = 1;
        g_CommandLine.monitorNumber = std::atoi(which);
      }
    } else if (is("-debugger")) {
      g_CommandLine.debugger = true;
    } else if (is("-waitfordebugger")) {
      g_CommandLine.debugger = true;
      g_CommandLine.waitForDebugger = true;
    }
    // Any other token is only a parameter.
  }
}
