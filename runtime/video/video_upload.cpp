// Presentation: the frame due now is uploaded into the colour textures of the
// two video surfaces, luma as one 8-bit channel and chroma as two.
#include "runtime/video/video_streamer_bookworm.h"

extern "C" {
#include <libavutil/frame.h>
}

#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/real_to_int.h"

namespace {

// A surface the script freed is skipped.
void UploadPlane(int32_t surface, GLint internalFormat, GLenum format, int32_t width, int32_t height,
                 const uint8_t* plane, int32_t rowTexels) {
  Texture* texture = GR_Surface_GetDeviceTexture(surface);
  if (texture == nullptr || !texture->HasGLTexture()) return;
  GLint previous = 0;
  g_GL.GetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  g_GL.BindTexture(GL_TEXTURE_2D, texture->glTexture);
  Graphics::MarkActiveStageDirty();
  // Decoders pad their rows: the row length comes from the frame's line size.
  g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  g_GL.PixelStorei(GL_UNPACK_ROW_LENGTH, rowTexels);
  g_GL.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, plane);
  g_GL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  g_GL.BindTexture(GL_TEXTURE_2D, GLuint(previous));
}

}  // namespace

void VideoStreamer_bookworm::UploadFrame(double lumaSurface, double chromaSurface) {
  const AVFrame* frame = NextFrame();
  if (frame == nullptr || g_GL.TexImage2D == nullptr) return;
  Graphics::Flush();  // drawing batched from the old picture goes out first
  UploadPlane(Real_ToInt32(lumaSurface), GL_R8, GL_RED, frame->width, frame->height, frame->data[0], frame->linesize[0]);
  UploadPlane(Real_ToInt32(chromaSurface), GL_RG8, GL_RG, frame->width / 2, frame->height / 2, frame->data[1],
              frame->linesize[1] / 2);
}
