// The library's log and its last-error text. Levels: 1 notes of the software AL
// layer on unsupported queries, 2 errors, 3 warnings, 4 information, 5 progress.
#pragma once

#include "runtime/audio/host/qkal_result.h"

// Formats (cut to 1023 characters) and hands the text to the installed logger.
void QkAL_Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats into the 1024-byte last-error text and returns code unchanged.
QkALResult QkAL_SetLastError(QkALResult code, const char* format, ...) __attribute__((format(printf, 2, 3)));
const char* QkAL_GetLastError();
