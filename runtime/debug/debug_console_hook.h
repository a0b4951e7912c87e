// The debug overlay's log window and the debugger's feed both read what the
// console prints. They share one console hook, put in front of whatever hook
// was there when the first of them set up; setting up again (a second debugger
// link, the overlay after the feed) never puts it in twice, so the console's
// text reaches each listener once.
#pragma once

#include "runtime/platform/console.h"

// Adds a listener (once) and makes sure the shared hook is the console's.
void DebugConsole_Listen(ConsoleLogHook listener);
