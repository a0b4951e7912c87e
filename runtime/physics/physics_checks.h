// The physics library's own parameter checks end the process when they fail.
// The wrapper makes those checks itself before each call that could fail one:
// a failed check never reaches the library, and is reported through the check
// hook with the check's text. physics_debug chooses the hook, one of the run
// loop's two physics assertion hooks: a runtime error raised with the text, or
// (the start-up state) nothing at all.
#pragma once

using PhysicsCheckHook = void (*)(const wchar_t* text);

void Physics_SetCheckHook(PhysicsCheckHook hook);
// Installs the raising hook (enabled) or the silent one.
void Physics_SetDebug(bool enabled);
bool Physics_DebugEnabled();

// ok passed through; a false one is reported with its text first.
bool Physics_Check(bool ok, const wchar_t* text);
