/*
 * Resolves the entries of g_GL by name through glXGetProcAddress; a missing required entry is
 * reported and fails the load, while a missing optional one leaves its slot as it was.
 */
#include "runtime/gfx/gl_api.h"

#include <GL/glx.h>

#include "runtime/platform/console.h"

GLFunctions g_GL;

namespace {
bool s_loaded = false;

template <class T>
bool LoadOne(T& slot, const char* name) {
  slot = reinterpret_cast<T>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
  if (slot != nullptr) return true;
  g_Console->Output("OpenGL: missing entry point %s\n", name);
  return false;
}

template <class T>
void LoadOptional(T& slot, const char* name) {
  if (auto found = reinterpret_cast<T>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)))) slot = found;
}
}  // namespace

bool GLApi_Load() {
  bool ok = true;
// LoadOne stands left of && so that it still runs after a failure and each missing entry is
// reported.
#define ORV_GL_LOAD(name, type) ok = LoadOne(g_GL.name, "gl" #name) && ok;
  ORV_GL_FUNCTIONS(ORV_GL_LOAD)
#undef ORV_GL_LOAD
#define ORV_GL_LOAD_OPTIONAL(name, type) LoadOptional(g_GL.name, "gl" #name);
  ORV_GL_OPTIONAL_FUNCTIONS(ORV_GL_LOAD_OPTIONAL)
#undef ORV_GL_LOAD_OPTIONAL
  s_loaded = ok;
  return ok;
}

bool GLApi_Loaded() { return s_loaded; }
