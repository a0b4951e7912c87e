// The hooks the physics world reports a failed assertion through: raised as a
// runtime error of the game, or ignored when the physics setting says so. The
// physics area installs one of them.
#pragma once

#include <cwchar>

// Raises the message (converted to at most 1024 bytes) through Code_Error.
void Run_PhysicsAssertion(const wchar_t* message);
// Does nothing.
void Run_PhysicsAssertionIgnored(const wchar_t* message);
