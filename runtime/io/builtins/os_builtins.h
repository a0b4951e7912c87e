// The operating-system and device builtins of the "Orvo.." family: URLs, the
// timer, OS and device information, the pause event, orientation and power
// switches (which this platform ignores), cloud saves (which it keeps nowhere)
// and the release-mode switch.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;

#define ORV_OS_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
ORV_OS_BUILTIN(F_CloudFileSave);
ORV_OS_BUILTIN(F_CloudStringSave);
ORV_OS_BUILTIN(F_CloudSynchronise);
ORV_OS_BUILTIN(F_UrlGetDomain);
ORV_OS_BUILTIN(F_UrlOpen);
ORV_OS_BUILTIN(F_UrlOpenExt);
ORV_OS_BUILTIN(F_ShopLeaveRating);
ORV_OS_BUILTIN(F_GetTimer);
ORV_OS_BUILTIN(F_RealZero);
ORV_OS_BUILTIN(F_RealOne);
ORV_OS_BUILTIN(F_LeaveResult);
ORV_OS_BUILTIN(F_OsGetInfo);
ORV_OS_BUILTIN(F_OsGetConfig);
ORV_OS_BUILTIN(F_OsGetLanguage);
ORV_OS_BUILTIN(F_OsGetRegion);
ORV_OS_BUILTIN(F_OsIsPaused);
ORV_OS_BUILTIN(F_OsIsNetworkConnected);
ORV_OS_BUILTIN(F_OsLockOrientation);
ORV_OS_BUILTIN(F_KwlReleaseMode);
ORV_OS_BUILTIN(F_ExtensionStubfuncString);
#undef ORV_OS_BUILTIN

// Once per game tick: a pending pause event becomes the paused state for that
// tick ("Pause event has been registered for this frame").
void Platform_UpdatePauseEvent();
// The operating-system constant of this platform (6: Linux): os_type, and
// the debugger's game-data packet.
int32_t Platform_GetOSType();

// The read-only variables os_type, os_device, os_version, os_browser,
// browser_width and browser_height.
void OrvoFunctions_InitVariables();
