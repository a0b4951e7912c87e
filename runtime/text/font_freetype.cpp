/*
 * Starts one FreeType library on first request and keeps its SDF spread in step with the value
 * recorded through Font_SetCurrentSDFSpread. The functions share one static handle, which shutdown
 * clears so that a later request starts afresh.
 */
#include "runtime/text/font_freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "runtime/platform/console.h"
#include "runtime/text/font.h"

namespace {
FT_Library s_library = nullptr;
bool s_failed = false;
}  // namespace

FT_Library Font_FreeTypeLibrary() {
  // A failed start is remembered until shutdown, so later calls return null at once instead of
  // retrying and printing again.
  if (s_library != nullptr || s_failed) return s_library;
  const FT_Error e = FT_Init_FreeType(&s_library);
  if (e != 0) {
    g_Console->Output("Error while initialising FreeType %d\n", e);
    s_library = nullptr;
    s_failed = true;
    return nullptr;
  }
  FT_Int spread = 0;
  const FT_Error pe = FT_Property_Get(s_library, "bsdf", "spread", &spread);
  if (pe != 0) {
    g_Console->Output("Couldn't get SDF spread value from FreeType %d\n", pe);
  } else {
    Font_SetCurrentSDFSpread(spread);
  }
  return s_library;
}

bool Font_SetFreeTypeSpread(int32_t spread) {
  if (Font_FreeTypeLibrary() == nullptr) return false;
  if (spread == Font_CurrentSDFSpread()) return true;
  FT_Int value = spread;
  // A refusal here leaves the recorded spread as it was.
  if (FT_Property_Set(s_library, "bsdf", "spread", &value) != 0) return false;
  // Outline glyphs render through the "sdf" module: it takes the same spread.
  FT_Property_Set(s_library, "sdf", "spread", &value);
  Font_SetCurrentSDFSpread(spread);
  return true;
}

void Font_FreeTypeShutdown() {
  if (s_library != nullptr) FT_Done_FreeType(s_library);
  s_library = nullptr;
  s_failed = false;
}
