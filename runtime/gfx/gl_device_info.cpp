// The driver's own description of the device, as key/value pairs.
#include "runtime/data/ds_map.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"

namespace Graphics {

void GetDeviceInfo(CDS_Map* map) {
  if (map == nullptr) return;
  static const struct {
    const char* key;
    GLenum name;
  } kTexts[] = {
      {"GL_VERSION", GL_VERSION},
      {"GL_VENDOR", GL_VENDOR},
      {"GL_RENDERER", GL_RENDERER},
      {"GL_EXTENSIONS", GL_EXTENSIONS},
      {"GL_SHADING_LANGUAGE_VERSION", GL_SHADING_LANGUAGE_VERSION},
  };
  for (const auto& t : kTexts) {
    const GLubyte* text = g_GL.GetString(t.name);
    // A text the driver does not give is an empty one, not the number 0.
    map->AddKeyValue(t.key, text != nullptr ? reinterpret_cast<const char*>(text) : "", 0);
  }
  GLint maxTexture = 0;
  g_GL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  map->AddKeyValue("GL_MAX_TEXTURE_SIZE", nullptr, maxTexture > 0 ? maxTexture : 1024);
}

}  // namespace Graphics
