// Registration of every builtin family, called by the game-data pre-scan once the
// game header is known. Stub until the start-up sequence lands.
#pragma once

void InitKwLFunctions();
extern int g_InitKwLFunctionsStubCalls;
