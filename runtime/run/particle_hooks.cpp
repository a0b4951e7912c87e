/*
 * Defines the one hook table, whose pointers all start null.
 */
#include "runtime/run/particle_hooks.h"

RunParticleHooks g_RunParticleHooks;
