// The runner's command line: joining the process arguments into one text, and
// parsing that text into start-up switches and the script-visible parameter list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Size of the first command-line block that main builds from the process arguments.
constexpr size_t kCommandLineBlockSize = 8192;

// The command-line block that the next parse reads. The first block comes from
// the C heap (built from the process arguments), later ones from engine memory
// (built for a restart); g_CommandLineInCHeap says which.
extern char* g_CommandLineText;
extern bool g_CommandLineInCHeap;
// Frees the command-line block from whichever heap it came from.
void CommandLine_FreeBlock();
// The game to run in the next pass (the "-exit" file once the game ended).
extern char* g_PendingGameFile;
// Limits of the parameter list and of one token; longer input is cut, never overrun.
constexpr int kCommandLineMaxParameters = 100;
constexpr size_t kCommandLineTokenSize = 4096;

// Every switch's setting. The parser only records them here; start-up hands the
// settings that other areas read to those areas (audio, input, graphics, run loop,
// debug overlay, networking, extensions, builtins, collector) once per pass.
struct CommandLineSettings {
  char* gamePath = nullptr;      // "-game": engine-memory string, null when not given
  char* exitFile = nullptr;      // "-exit": game run next in the same process
  bool trace = false;            // "-trace": code execution prints script names
  bool vmTrace = false;          // "-vmtrace"
  bool errorDialog = true;       // cleared by "-noerrors"
  bool codeExecution = true;     // cleared by "-oldexec"
  bool inAWindow = false;        // "-inawindow": full-screen bit cleared on load
  bool miniDump = false;         // "-minidump" / "-fullminidump"
  bool fullMiniDump = false;
  bool outputDebugString = false;  // "-outputdebugstring"
  std::string miniDumpDir;       // "-minidumpdir"
  std::string dir;               // "-dir"
  std::string qkDebugPath;       // "-qkdebugpath"
  bool softwareRendering = false;  // "-software"
  bool vanillaGFX = false;         // "-vanillaGFX"
  bool multiVB[2] = {false, false};  // "-multivb"
  bool noVB[2] = {false, false};     // "-novb"
  bool compressTextures = false;   // "-compresstextures"
  bool manualVSync = false;        // "-manualvsync"
  bool runTest = false;            // "-runTest"
  bool steamRestart = true;        // cleared by "-nosteamrestart"
  bool wallpaper = false;          // "-wallpaper": live-wallpaper mode
  bool headless = false;           // "-headless": no dialogs, no collector
  bool jsonErrors = false;         // "-jsonErrors"
  int monitorChoice = 0;           // "-monitor": 0 "main", 1 a number, 2 "span"
  int monitorNumber = 0;
  // Read by other areas. Those marked "per parse" start from their default in
  // every pass; the others stay in force after a restart.
  bool extensionCallsDisabled = false;  // "-ext" (per parse)
  bool record = false;                  // "-record" (per parse)
  bool playback = false;                // "-playback" (per parse)
  std::string recordFile;               // the file of "-record" or "-playback"
  bool noAudio = false;                 // "-noaudio" (per parse)
  uint32_t debugOverlayFlags[2] = {0, 0};  // "-debug", "-audiodebug" ([0] per parse)
  bool storeFlag = false;               // "-steam"
  bool intelWorkaround = false;         // "-intel"
  bool networkDebug = false;            // "-networkdebug"
  std::string profileDumpFile;          // "-profiledump" file
  int profileDumpCount = 0;             // and its frame count
  bool sleepMarginSet = false;          // "-sleepmargin" given
  int sleepMargin = 0;
  bool noDirectInput = false;           // "-nodirectinput"
  // The debugger link on the game header's debugger port ("-debugger"); with
  // "-waitfordebugger" the game also waits, held, until a debugger connects.
  bool debugger = false;
  bool waitForDebugger = false;
};
extern CommandLineSettings g_CommandLine;

// Joins argv[1..argc-1] into `out` (capacity `size`): an argument holding a blank or
// a tab is wrapped in double quotes, and every argument is followed by one blank.
// Arguments are taken whole or not at all: the first one that does not fit, and
// every one after it, is left out. Returns the number of arguments left out.
int CommandLine_Join(int argc, const char* const* argv, char* out, size_t size);

// Parses the whole command text; null or empty only resets the per-pass switches.
void Runner_ParseCommandLine(const char* text);

// Reads the token that starts at or after `pos` into the token buffer, keeps a copy
// in the parameter list and returns the position after it. At the end of the text
// the token buffer is left empty and nothing is kept.
size_t CommandLine_NextToken(size_t pos, const char* text);
// The token buffer (the last token read).
const char* CommandLine_Token();

// The parameter list behind parameter_count and parameter_string.
int CommandLine_ParameterCount();
// Token n (0-based), or null outside 0 to count-1.
const char* CommandLine_ParameterString(int n);
