// The OpenGL entry points the back end calls, as one table of function pointers
// loaded from the current GLX context. Every GL call of the back end goes through
// g_GL, so a test can put a counting wrapper in front of any entry.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <type_traits>

// One row per required entry: the name without its gl prefix, then the pointer type. The list is
// expanded once into the members of GLFunctions and once into the lookups of GLApi_Load, so a new
// row both declares and loads an entry; Enable becomes g_GL.Enable and the lookup of "glEnable". A
// row here makes the entry a condition for starting the device. The type must match the real GL
// signature exactly, because the loader casts the address and the compiler cannot check it. Commas
// within a parameter list are harmless, as the parentheses keep the type a single macro argument.
#define ORV_GL_FUNCTIONS(X)                                                                            \
  X(Enable, void (*)(GLenum))                                                                          \
  X(Disable, void (*)(GLenum))                                                                         \
  X(IsEnabled, GLboolean (*)(GLenum))                                                                  \
  X(DepthMask, void (*)(GLboolean))                                                                    \
  X(DepthFunc, void (*)(GLenum))                                                                       \
  X(DepthRange, void (*)(GLdouble, GLdouble))                                                          \
  X(FrontFace, void (*)(GLenum))                                                                       \
  X(ColorMask, void (*)(GLboolean, GLboolean, GLboolean, GLboolean))                                   \
  X(StencilOp, void (*)(GLenum, GLenum, GLenum))                                                       \
  X(StencilFunc, void (*)(GLenum, GLint, GLuint))                                                      \
  X(StencilMask, void (*)(GLuint))                                                                     \
  X(Viewport, void (*)(GLint, GLint, GLsizei, GLsizei))                                                \
  X(Scissor, void (*)(GLint, GLint, GLsizei, GLsizei))                                                 \
  X(GetString, const GLubyte* (*)(GLenum))                                                             \
  X(GetIntegerv, void (*)(GLenum, GLint*))                                                             \
  X(GetFloatv, void (*)(GLenum, GLfloat*))                                                             \
  X(GetError, GLenum (*)())                                                                            \
  X(BindTexture, void (*)(GLenum, GLuint))                                                             \
  X(GenTextures, void (*)(GLsizei, GLuint*))                                                           \
  X(DeleteTextures, void (*)(GLsizei, const GLuint*))                                                  \
  X(TexImage2D, void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))  \
  X(TexSubImage2D, void (*)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)) \
  X(TexParameteri, void (*)(GLenum, GLenum, GLint))                                                    \
  X(TexParameterf, void (*)(GLenum, GLenum, GLfloat))                                                  \
  X(PixelStorei, void (*)(GLenum, GLint))                                                              \
  X(Clear, void (*)(GLbitfield))                                                                       \
  X(ClearColor, void (*)(GLfloat, GLfloat, GLfloat, GLfloat))                                          \
  X(ClearDepth, void (*)(GLdouble))                                                                    \
  X(ClearStencil, void (*)(GLint))                                                                     \
  X(DrawArrays, void (*)(GLenum, GLint, GLsizei))                                                      \
  X(ReadPixels, void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                       \
  X(ReadBuffer, void (*)(GLenum))                                                                      \
  X(Finish, void (*)())                                                                                \
  X(Flush, void (*)())                                                                                 \
  X(ActiveTexture, void (*)(GLenum))                                                                   \
  X(BlendFuncSeparate, void (*)(GLenum, GLenum, GLenum, GLenum))                                       \
  X(BlendEquationSeparate, void (*)(GLenum, GLenum))                                                   \
  X(GenBuffers, void (*)(GLsizei, GLuint*))                                                            \
  X(DeleteBuffers, void (*)(GLsizei, const GLuint*))                                                   \
  X(BindBuffer, void (*)(GLenum, GLuint))                                                              \
  X(BufferData, void (*)(GLenum, GLsizeiptr, const void*, GLenum))                                     \
  X(MapBufferRange, void* (*)(GLenum, GLintptr, GLsizeiptr, GLbitfield))                               \
  X(UnmapBuffer, GLboolean (*)(GLenum))                                                                \
  X(CreateShader, GLuint (*)(GLenum))                                                                  \
  X(ShaderSource, void (*)(GLuint, GLsizei, const GLchar* const*, const GLint*))                       \
  X(CompileShader, void (*)(GLuint))                                                                   \
  X(GetShaderiv, void (*)(GLuint, GLenum, GLint*))                                                     \
  X(GetShaderInfoLog, void (*)(GLuint, GLsizei, GLsizei*, GLchar*))                                    \
  X(DeleteShader, void (*)(GLuint))                                                                    \
  X(CreateProgram, GLuint (*)())                                                                       \
  X(AttachShader, void (*)(GLuint, GLuint))                                                            \
  X(LinkProgram, void (*)(GLuint))                                                                     \
  X(GetProgramiv, void (*)(GLuint, GLenum, GLint*))                                                    \
  X(GetProgramInfoLog, void (*)(GLuint, GLsizei, GLsizei*, GLchar*))                                   \
  X(DeleteProgram, void (*)(GLuint))                                                                   \
  X(UseProgram, void (*)(GLuint))                                                                      \
  X(GetAttribLocation, GLint (*)(GLuint, const GLchar*))                                               \
  X(GetUniformLocation, GLint (*)(GLuint, const GLchar*))                                              \
  X(GetActiveUniform, void (*)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*))           \
  X(Uniform1i, void (*)(GLint, GLint))                                                                 \
  X(Uniform1f, void (*)(GLint, GLfloat))                                                               \
  X(Uniform1iv, void (*)(GLint, GLsizei, const GLint*))                                                \
  X(Uniform2iv, void (*)(GLint, GLsizei, const GLint*))                                                \
  X(Uniform3iv, void (*)(GLint, GLsizei, const GLint*))                                                \
  X(Uniform4iv, void (*)(GLint, GLsizei, const GLint*))                                                \
  X(Uniform1fv, void (*)(GLint, GLsizei, const GLfloat*))                                              \
  X(Uniform2fv, void (*)(GLint, GLsizei, const GLfloat*))                                              \
  X(Uniform3fv, void (*)(GLint, GLsizei, const GLfloat*))                                              \
  X(Uniform4fv, void (*)(GLint, GLsizei, const GLfloat*))                                              \
  X(UniformMatrix2fv, void (*)(GLint, GLsizei, GLboolean, const GLfloat*))                             \
  X(UniformMatrix3fv, void (*)(GLint, GLsizei, GLboolean, const GLfloat*))                             \
  X(UniformMatrix4fv, void (*)(GLint, GLsizei, GLboolean, const GLfloat*))                             \
  X(EnableVertexAttribArray, void (*)(GLuint))                                                         \
  X(DisableVertexAttribArray, void (*)(GLuint))                                                        \
  X(VertexAttribPointer, void (*)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))             \
  X(GenFramebuffers, void (*)(GLsizei, GLuint*))                                                       \
  X(DeleteFramebuffers, void (*)(GLsizei, const GLuint*))                                              \
  X(BindFramebuffer, void (*)(GLenum, GLuint))                                                         \
  X(FramebufferTexture2D, void (*)(GLenum, GLenum, GLenum, GLuint, GLint))                             \
  X(BlitFramebuffer, void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum)) \
  X(CheckFramebufferStatus, GLenum (*)(GLenum))                                                        \
  X(GenRenderbuffers, void (*)(GLsizei, GLuint*))                                                      \
  X(DeleteRenderbuffers, void (*)(GLsizei, const GLuint*))                                             \
  X(BindRenderbuffer, void (*)(GLenum, GLuint))                                                        \
  X(RenderbufferStorage, void (*)(GLenum, GLenum, GLsizei, GLsizei))                                   \
  X(FramebufferRenderbuffer, void (*)(GLenum, GLenum, GLenum, GLuint))                                 \
  X(GenerateMipmap, void (*)(GLenum))                                                                  \
  X(DrawBuffer, void (*)(GLenum))                                                                      \
  X(DrawBuffers, void (*)(GLsizei, const GLenum*))                                                     \
  X(GetFramebufferAttachmentParameteriv, void (*)(GLenum, GLenum, GLenum, GLint*))

// Entries of later versions, used only when the capabilities say so: a missing
// one leaves its do-nothing stand-in and does not fail the load.
#define ORV_GL_OPTIONAL_FUNCTIONS(X)                                                                   \
  X(BufferStorage, void (*)(GLenum, GLsizeiptr, const void*, GLbitfield))                             \
  X(FenceSync, GLsync (*)(GLenum, GLbitfield))                                                         \
  X(ClientWaitSync, GLenum (*)(GLsync, GLbitfield, GLuint64))                                          \
  X(DeleteSync, void (*)(GLsync))

// Before a context is loaded every entry does nothing (and answers zero), so
// code that runs without a device never calls through a null pointer.
template <class F>
struct GLNoOp;
// Takes a function pointer type apart into its result R and its parameters A, so one template
// serves every signature in the lists. For MapBufferRange, R is void* and A is GLenum, GLintptr,
// GLsizeiptr, GLbitfield. The general template above is declared but has no body, so a row whose
// type is not a plain function pointer fails to compile instead of getting a wrong default.
template <class R, class... A>
struct GLNoOp<R (*)(A...)> {
  // Static, so that its address is an ordinary function pointer of the same type as the slot it
  // fills. The arguments are dropped, which also means that nothing is written through pointer
  // arguments: GenTextures and GetIntegerv leave the caller's variable as it was. Code that may
  // run before loading must therefore give such variables a value first, as ProbeAnisotropy does
  // with its texture name.
  static R Call(A...) {
    // R{} is zero for numbers and null for pointers; for a void result the branch is dropped and
    // the body is empty. The zero has a meaning for some callers. GetError answers GL_NO_ERROR, so
    // a loop that drains errors ends at once. GetString answers null, so its result has to be
    // tested before it is used as text. CheckFramebufferStatus answers 0, which is not
    // GL_FRAMEBUFFER_COMPLETE.
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

// The members are plain, writable pointers, so a single entry can be replaced and later put back,
// and the whole table can be copied to save it. There is no lock around them: loading or replacing
// entries must not overlap with GL calls made through the same table on another thread.
struct GLFunctions {
// The type goes through std::type_identity_t because a function pointer type wraps around the name
// it declares: "void (*)(GLenum) Enable" is not valid C++, while "std::type_identity_t<void
// (*)(GLenum)> Enable" is. Each member starts at the do-nothing function of its own signature. The
// macro ends with its own semicolon, so the rows of a list need no separator between them.
#define ORV_GL_MEMBER(name, type) std::type_identity_t<type> name = &GLNoOp<std::type_identity_t<type>>::Call;
  // Both lists land in the same struct, so g_GL.FenceSync is called just like g_GL.Enable; only
  // the loader treats the two lists differently. A name may stand in one list only, since a second
  // row would declare the member twice and fail to compile. Moving a row from one list to the
  // other changes whether its absence stops the device from starting, not how it is called.
  ORV_GL_FUNCTIONS(ORV_GL_MEMBER)
  ORV_GL_OPTIONAL_FUNCTIONS(ORV_GL_MEMBER)
#undef ORV_GL_MEMBER
};

// One table for the whole process. Its initial values are addresses of functions, fixed before any
// dynamic initialisation runs, so constructors of other global objects can already call through it
// and reach the do-nothing versions.
extern GLFunctions g_GL;

// Fills g_GL from the current context; false (naming the first missing entry on
// the console) when one cannot be found.
bool GLApi_Load();
// True once GLApi_Load has succeeded.
bool GLApi_Loaded();
