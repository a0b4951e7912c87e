// The registrars of the builtin families, and the guard body of a row given no
// function: every row has its function today, and a row added without one
// still resolves for game data naming it, says so and returns undefined
// (tools/stub_report lists such rows).
#pragma once

#include "runtime/value/rvalue.h"

class CInstance;
class Mutex;

// The body of a row without a function: prints "<name> is not built yet" (once
// per builtin and run) and leaves the result undefined.
void Builtin_NotBuilt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Forgets which builtins already said so (a new run).
void Builtin_ResetNotBuiltReports();

// Registrars in the order of the builtin registration (runtime/boot/family_registrars.cpp;
// each also runs the registrars of its builtins that exist already).
// Game_RegisterBuiltins, Layer_RegisterBuiltins and
// Platform_RegisterOtherPlatformBuiltins are built (runtime/run/builtins/game_builtins.cpp,
// runtime/run/builtins/layer_registrar.cpp and runtime/builtins/other_platform_builtins.cpp).
void Game_RegisterBuiltins();
void Math_RegisterBuiltins();
void Graphics_RegisterBuiltins();
void SphereVisibility_RegisterBuiltins();  // run right after the graphics family
void Resource_RegisterBuiltins();
void Graphics3D_RegisterBuiltins();
void Particle_RegisterBuiltins();
void Misc_RegisterBuiltins();
void Time_RegisterBuiltins();
void Sound_RegisterBuiltins();
void Physics_RegisterBuiltins();
void VertexBuffer_RegisterBuiltins();
void Network_RegisterBuiltins();  // creates "SocketMutex"
void Shader_RegisterBuiltins();
void VertexFormat_RegisterBuiltins();
void Platform_RegisterOtherPlatformBuiltins();
void Layer_RegisterBuiltins();
void Rollback_RegisterBuiltins();
void Wallpaper_RegisterBuiltins();
// Run by the early start-up, before the families.
void Camera_RegisterBuiltins();

extern Mutex* g_pBufferMutex;
extern Mutex* g_pSocketMutex;
