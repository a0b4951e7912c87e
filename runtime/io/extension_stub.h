// Native-extension settings written by the command line (stub until extensions land).
#pragma once

// "-ext": native extension calls return at once without calling the library.
extern bool g_ExtensionCallsDisabled;
