// Extra glyphs for the overlay's font: a script hands over a font file's bytes
// (a TrueType or OpenType image in memory-manager memory) with a pixel size and
// a glyph-range set; at the next overlay frame begin every queued font is
// merged into the default font, newest first, and the font texture is made
// again. Font data that is not a usable font is refused with a console line;
// the overlay keeps the font it had. Main thread only.
#pragma once

#include <cstdint>

// Glyph-range sets: 0 Greek, 1 Korean, 2 Japanese, 3 Chinese (full),
// 4 Chinese (simplified common), 5 Cyrillic, 6 Thai, 7 Vietnamese; any other
// value the default (Latin) set. Takes ownership of data (MemoryManager).
void DebugOverlay_QueueFontGlyphs(void* data, int32_t size, int32_t pixelSize, int32_t rangeKind);
// Merges the queued fonts into the current ImGui context's atlas; true when
// the atlas changed (the caller makes the font texture again).
bool OverlayFonts_ApplyQueued();
int32_t OverlayFonts_QueuedCount();
// Whether the bytes look like a font the atlas can read: a TrueType/OpenType
// header whose table directory and the tables the rasteriser needs lie
// inside the data.
bool OverlayFonts_IsUsableFont(const uint8_t* data, int32_t size);
