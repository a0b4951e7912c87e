// What the OS services answer on Linux: opening URLs, OS version, machine id,
// language and region, environment, and the fixed answers of this platform.
#pragma once

// Opens url in the desktop's browser: "/usr/bin/open" when it exists, else
// "/usr/bin/xdg-open", run in a forked child that is not waited for. A program
// that cannot run prints "<program>: <error>" from the child.
void Platform_OpenURL(const char* url);
// The program Platform_OpenURL runs.
const char* Platform_URLOpenerProgram();
// The choice behind it, given where "open" would be: that path when it exists,
// else "/usr/bin/xdg-open".
const char* Platform_ChooseURLOpener(const char* openPath);
// Runs program with the single argument url, detached (no shell, so the text of the
// URL never changes what runs). Returns false when the process could not be made.
bool Platform_RunDetached(const char* program, const char* url);

// The release number printed by "lsb_release -r"; -1 when the command cannot run.
double Platform_GetOSVersion();
// The version number in one line of that output: leading label characters (codes
// above '9') skipped, the rest read as a number.
double Platform_ParseOSVersion(const char* line);

// The machine id text (at most 256 bytes, line feed kept) in a new memory-manager
// block, or a copy of "NOT YET SUPPORTED". The caller frees it.
char* Platform_GetMachineId();
// The same over the given files, tried in order.
char* Platform_ReadMachineId(const char* first_path, const char* second_path);

// Two-character language code of the LC_TIME locale ("en" until one is read; keeps
// its last value when the query fails).
const char* Platform_GetLanguage();
// Takes the first two characters of a locale name as the language code; a null
// name leaves the code as it was. Returns the code.
const char* Platform_SetLanguageFromLocale(const char* locale_name);
// The region code: always "us" here.
const char* Platform_GetRegion();

// A memory-manager copy of the environment variable's value, or null when unset.
char* Platform_GetEnv(const char* name);

// Fixed answers of this platform.
inline bool Platform_IsNetworkConnected() { return true; }
inline int Platform_GetDeviceType() { return -1; }         // os_device
inline int Platform_GetDisplayOrientation() { return 0; }
inline int Platform_GetVirtualKeyboardHeight() { return 0; }
inline bool Platform_IsBigEndian() { return false; }
