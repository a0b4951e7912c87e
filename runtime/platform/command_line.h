// The runner's command line: joining the process arguments into one text, and
// parsing that text into start-up switches and the script-visible parameter list.
#pragma once

#include <cstddef>
#include <string>

// Size of the first command-line block that main builds from the process arguments.
constexpr size_t kCommandLineBlockSize = 8192;
// Limits of the parameter list and of one token; longer input is cut, never overrun.
constexpr int kCommandLineMaxParameters = 100;
constexpr size_t kCommandLineTokenSize = 4096;

// Switch settings whose reader is the platform layer, the script runtime or the
// collector, or that nothing reads. Settings of other areas live in those areas
// (audio, input, graphics, run loop, debug overlay, networking, extensions, builtins).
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
