// Device start-up after the window and its GL context exist, capability
// detection, the per-frame hooks and shutdown.
#include "runtime/gfx/gl_device.h"

#include <GL/glx.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "runtime/gfx/builtin_shaders.h"
#include "runtime/gfx/debug_draw.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/vertex_stream.h"
#include "runtime/platform/console.h"
#include "runtime/platform/gl_driver_pin.h"
#include "runtime/platform/window.h"

// Replaced as a whole by each detection; only maxTextureSize is carried over.
GLCapabilities g_GLCaps;
bool g_GR_IntelClearWorkaround = false;
bool g_GR_IntelWorkaround = false;
bool g_GR_SwapLeftToMainLoop = false;

namespace {
bool s_initialised = false;
// Opened by BeginFrame, closed by EndFrame or Shutdown.
bool s_inFrame = false;
int64_t s_frames = 0;
int32_t s_vsync = 0;
bool s_interpolate = false;
bool s_keepAspect = false;
// True only while ReleaseDeviceObjects walks the texture list.
bool s_releasingAll = false;

// GetString can answer null, and so does its do-nothing version; callers must test the result
// before printing it.
const char* Text(const GLubyte* s) { return s != nullptr ? reinterpret_cast<const char*>(s) : nullptr; }

// Makes a scratch texture and asks for anisotropy 1; the maximum when the driver
// accepts it, 0 when it refuses.
int32_t ProbeAnisotropy() {
  // Drops errors left by earlier calls, so that the check below judges the anisotropy request
  // alone.
  while (g_GL.GetError() != GL_NO_ERROR) {
  }
  GLuint scratch = 0;
  g_GL.GenTextures(1, &scratch);
  g_GL.BindTexture(GL_TEXTURE_2D, scratch);
  g_GL.TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
  int32_t result = 0;
  if (g_GL.GetError() == GL_NO_ERROR) {
    GLfloat max = 1.0f;
    g_GL.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max);
    // Never below 1 once the driver has accepted, so 0 can only mean a refusal.
    result = max < 1.0f ? 1 : static_cast<int32_t>(max);
  }
  g_GL.BindTexture(GL_TEXTURE_2D, 0);
  g_GL.DeleteTextures(1, &scratch);
  return result;
}
}  // namespace

namespace Graphics {

bool IsInitialised() { return s_initialised; }
bool InFrame() { return s_inFrame; }
int64_t FrameCount() { return s_frames; }
bool InterpolateTextures() { return s_interpolate; }
bool KeepAspectRatio() { return s_keepAspect; }
bool ReleasingAll() { return s_releasingAll; }

// The minor number counts only when the majors are equal: 4.0 is at least 3.2 although 0 is less
// than 2.
bool IsVersionAtLeast(int32_t major, int32_t minor) {
  return g_GLCaps.major > major || (g_GLCaps.major == major && g_GLCaps.minor >= minor);
}

bool HasExtension(const char* list, const char* name) {
  if (list == nullptr || name == nullptr || *name == '\0') return false;
  const size_t n = std::strlen(name);
  // A hit counts only if the name ends there. Looking for GL_EXT_texture in "GL_EXT_texture3D
  // GL_EXT_texture", the first hit is followed by 3 and skipped, and the second ends the list and
  // counts.
  for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name)) {
    const char after = p[n];
    if (!(std::isalnum(static_cast<unsigned char>(after)) || after == '_')) return true;
  }
  return false;
}

void CheckGLError(const char* label) {
  const GLenum error = g_GL.GetError();
  if (error != GL_NO_ERROR) g_Console->Output("OpenGL Error: %s  -  0x%04X\n", label, error);
}

// Works from strings and a probe passed in, so detection can run without a context; each of the
// four may be null. A null probe leaves anisotropic filtering undetected.
void DetectCapabilitiesFrom(const char* version, const char* glsl, const char* extensions,
                            int32_t (*probeAnisotropy)()) {
  // DetectCapabilities stores this value before calling here, and the reset below would lose it.
  const int32_t maxTexture = g_GLCaps.maxTextureSize;
  g_GLCaps = GLCapabilities{};
  g_GLCaps.maxTextureSize = maxTexture;
  GLCapabilities& c = g_GLCaps;

  if (glsl != nullptr) {
    std::snprintf(c.glslVersion, sizeof c.glslVersion, "%s", glsl);
    g_Console->Output("OpenGL GLSL: version string %s\n", c.glslVersion);
  } else {
    g_Console->Output("Error finding GLSL version, using 0\n");
  }

  int32_t numbers[2] = {0, 0};
  int found = 0;
  // Collects the first two runs of digits, whatever stands around them: "4.6.0" gives 4 and 6,
  // "OpenGL ES 3.2" gives 3 and 2.
  for (const char* p = version; p != nullptr && *p != '\0' && found < 2;) {
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      int32_t value = 0;
      while (std::isdigit(static_cast<unsigned char>(*p))) value = value * 10 + (*p++ - '0');
      numbers[found++] = value;
    } else {
      ++p;
    }
  }
  if (found == 2) {
    c.major = numbers[0];
    c.minor = numbers[1];
    g_Console->Output("OpenGL version - detected %d.%d\n", c.major, c.minor);
  } else {
    if (found == 1) c.major = numbers[0];
    g_Console->Output("OpenGL version - could not detect\n");
    if (version != nullptr) {
      if (std::strstr(version, "OpenGL ES-CM 1.1") != nullptr) c.major = 1, c.minor = 1;
      if (std::strstr(version, "OpenGL ES 2.0") != nullptr) c.major = 2, c.minor = 0;
      if (std::strstr(version, "OpenGL ES 3.2") != nullptr) c.major = 3, c.minor = 2;
    }
  }

  if (IsVersionAtLeast(1, 1)) {
    c.vbos = true;
    g_Console->Output("OpenGL: VBOs supported\n");
    if (IsVersionAtLeast(2, 0)) {
      c.npot = true;
      g_Console->Output("OpenGL: Non-power-of-two textures supported\n");
    }
  } else {
    c.vbos = false;
  }
  if (!IsVersionAtLeast(2, 0)) c.npot = false;
  // Version strings of GL ES contexts also read as 3.x, but ES names these entries apart.
  const bool es = version != nullptr && std::strstr(version, "OpenGL ES") != nullptr;
  c.bufferStorage = !es && (IsVersionAtLeast(4, 4) || HasExtension(extensions, "GL_ARB_buffer_storage"));
  // Core from 3.2 on; a desktop 3.1 context qualifies only when it lists the extension.
  c.sync = !es && (IsVersionAtLeast(3, 2) || HasExtension(extensions, "GL_ARB_sync"));

  if (IsVersionAtLeast(3, 0) || HasExtension(extensions, "GL_OES_packed_depth_stencil") ||
      HasExtension(extensions, "GL_EXT_packed_depth_stencil") || HasExtension(extensions, "WEBGL_depth_texture")) {
    c.packedDepthStencil = true;
    g_Console->Output("OpenGL: packed 24bit depth/8bit stencil supported\n");
  }
  if (IsVersionAtLeast(2, 0)) {
    c.separateStencil8 = true;
    g_Console->Output("OpenGL: seperate 8bit stencil supported\n");
  }
  if (HasExtension(extensions, "GL_EXT_texture_filter_anisotropic") && probeAnisotropy != nullptr) {
    const int32_t max = probeAnisotropy();
    if (max > 0) {
      c.anisotropic = true;
      c.maxAnisotropy = max;
      g_Console->Output("Anisotropic filtering supported, max aniso %d\n", max);
    }
  }
  // Must come after the version test, which clears npot below 2.0; here the extension turns it on
  // again.
  if (HasExtension(extensions, "GL_OES_texture_npot")) {
    c.npot = true;
    g_Console->Output("OpenGL: Non-power-of-two textures supported (through extension)\n");
  }
  // Version 3.0 settles all of these at once. Below it the two float extensions are needed
  // together, half floats need a third one, and integerRG is not set.
  if (IsVersionAtLeast(3, 0)) {
    c.halfFloatRGBA = c.floatRGBA = c.halfFloatRG = c.floatRG = c.integerRG = true;
    c.sizedHalfFloat = c.sizedFloat = c.sizedRG = true;
    g_Console->Output("OpenGL: 1 and 2 channel integer surface formats supported\n");
    g_Console->Output("OpenGL: 4 channel half-float surface formats supported\n");
    g_Console->Output("OpenGL: 1 and 2 channel half-float surface formats supported\n");
    g_Console->Output("OpenGL: 4 channel float surface formats supported\n");
    g_Console->Output("OpenGL: 1 and 2 channel float surface formats supported\n");
  } else if (HasExtension(extensions, "GL_ARB_color_buffer_float") && HasExtension(extensions, "GL_ARB_texture_float")) {
    c.floatRGBA = c.floatRG = c.sizedFloat = true;
    g_Console->Output("OpenGL: 4 channel float surface formats supported (through extensions)\n");
    g_Console->Output("OpenGL: 1 and 2 channel float surface formats supported\n");
    if (HasExtension(extensions, "GL_ARB_half_float_pixel")) {
      c.halfFloatRGBA = c.sizedHalfFloat = c.halfFloatRG = true;
      g_Console->Output("OpenGL: 4 channel half-float surface formats supported (through extensions)\n");
      g_Console->Output("OpenGL: 1 and 2 channel half-float surface formats supported (through extension)\n");
    }
  }
}

void DetectCapabilities() {
  const char* version = Text(g_GL.GetString(GL_VERSION));
  g_Console->Output("OpenGL: version string %s\n", version != nullptr ? version : "");
  const char* vendor = Text(g_GL.GetString(GL_VENDOR));
  g_Console->Output("OpenGL: vendor string %s\n", vendor != nullptr ? vendor : "");
  GLint maxTexture = 0;
  g_GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  // An answer of 0 keeps the earlier value.
  if (maxTexture > 0) g_GLCaps.maxTextureSize = maxTexture;
  // A core profile answers null for GL_EXTENSIONS; HasExtension then finds nothing and the version
  // alone decides.
  DetectCapabilitiesFrom(version, Text(g_GL.GetString(GL_SHADING_LANGUAGE_VERSION)),
                         Text(g_GL.GetString(GL_EXTENSIONS)), ProbeAnisotropy);
}

// Order matters: a current context first, then the entry points, and only then GL calls, since
// before loading they would do nothing. The first argument is ignored.
bool Init(void*, int32_t width, int32_t height, uint32_t flags) {
  if (glXGetCurrentContext() == nullptr) {
    g_Console->Output("OpenGL: no current context, graphics are off\n");
    return false;
  }
  s_initialised = true;
  if (!GLApi_Load()) {
    g_Console->Output("OpenGL: the context lacks entry points the device needs\n");
    s_initialised = false;
    return false;
  }
  Platform_KeepGLDriverLoaded();
  Shader_ForgetProgramInUse();
  ResetStages();
  ResetBatch();
  ForgetVertexStream();
  g_GL.DepthRange(0.0, 1.0);
  // With the scissor test on, clears are limited to the scissor box as well as draws.
  g_GL.Enable(GL_SCISSOR_TEST);
  g_GL.Disable(GL_BLEND);
  g_GL.Disable(GL_CULL_FACE);
  g_GL.Disable(GL_STENCIL_TEST);
  g_GL.Disable(GL_DITHER);
  // Unlike GL's default GL_LESS, this lets a later draw at equal depth cover an earlier one.
  g_GL.DepthFunc(GL_LEQUAL);
  DetectCapabilities();
  // Rows of pixels are packed without padding in both directions. At GL's default of 4, a row of
  // three RGB pixels would take 12 bytes instead of 9.
  g_GL.PixelStorei(GL_PACK_ALIGNMENT, 1);
  g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (!Window_CreateScreen(width, height)) return false;
  // Each option is one bit of flags: 0x18 turns both on, 0x8 only interpolation.
  s_interpolate = (flags & 0x8) != 0;
  s_keepAspect = (flags & 0x10) != 0;
  Texture::CreateDefault();
  Shader_RecompileAll();
  BuildBuiltinShaders();
  return true;
}

// The overlay's drawing set-up (its ImGui renderer follows at its first frame),
// and the window as the current target, at the window's size.
void InitOverlayTarget() {
  if (!s_initialised) return;
  DebugDraw_Init();
  InitTargetStack();
}

void BeginFrame() {
  // A second call within a frame does nothing, so each frame is counted once. The count is not
  // reset by Shutdown.
  if (s_inFrame || !s_initialised) return;
  ++s_frames;
  s_inFrame = true;
  BindDefaultTexture();
}

void EndFrame() {
  if (!s_inFrame) return;
  if (s_initialised) {
    Flush();
    ResetBatch();
    StreamFrameEnd();
    ActivateStage(0);
    Window_UpdateSwapFlag();
  }
  // Cleared even when the device is not initialised, so that a later BeginFrame can open a frame
  // again.
  s_inFrame = false;
}

// The back end swaps itself when presentation is asked for, and then the main
// loop must not swap the same frame again.
bool Present() {
  if (Window_IsDoubleBuffered()) Window_SwapBuffers();
  // Cleared whether or not the window is double buffered.
  g_GR_SwapLeftToMainLoop = false;
  return true;
}

void ReleaseDeviceObjects() {
  ReleaseVertexStream();
  Shader_ReleaseAll();
  Texture::FreeDefault();
  s_releasingAll = true;
  // The next pointer is read after ReleaseDevice returns, so that call must neither delete the
  // texture nor unlink it. The Texture objects stay in the list; only their device side is meant
  // to go.
  for (Texture* t = g_TextureList; t != nullptr; t = t->next) t->ReleaseDevice();
  s_releasingAll = false;
}

// Repeats the last steps of Init in the same order. It does not walk the texture list, so the
// textures released there are not brought back here.
void RestoreDeviceObjects() {
  Texture::CreateDefault();
  Shader_RecompileAll();
  BuildBuiltinShaders();
}

// Goes further than ReleaseDeviceObjects, which it calls on the way: the shaders are deleted too,
// and Init is needed before BeginFrame opens a frame again. The detected capabilities are left as
// they were.
void Shutdown() {
  Window_ReleaseScreen();
  ReleaseDeviceObjects();
  ForgetBuiltinShaders();
  Shader_DeleteAll();
  ResetStages();
  ReleaseBatchBlock();
  // Without its built-in programs the device draws nothing: it must read as
  // stopped until Init starts it again, or the next game's draws vanish.
  s_inFrame = false;
  s_initialised = false;
}

void SetVSync(int32_t value) {
  s_vsync = value;
  Window_SetSwapInterval(value);
}

void SetAntialias(int32_t) {}

bool ResetDisplay() {
  GraphicsResetM();
  return true;
}

int32_t GetBlendSupportLevel() { return 1; }
void BeforeModalDialog() {}

}  // namespace Graphics
