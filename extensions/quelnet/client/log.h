// The extension's log: lines go to the runner's console once the runner has handed
// over its interface table, and nowhere before (a test may install its own printer).
#pragma once

namespace quelnet {

using PrintFn = void (*)(const char* format, ...);

void Log_SetPrinter(PrintFn print);
// printf-style; the line ends with a newline added here.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quelnet
