// Effect descriptions from the game data: the FEDS chunk names each effect and
// gives its description as JSON text (name, display name, "filter" or "effect",
// the constructor script, and the parameters with their display names, types,
// sizes, defaults, limits and sampler options). Each entry is registered in the
// description table (effect_instance.h) under its chunk name.
#pragma once

#include <cstddef>
#include <cstdint>

struct EffectDescription;

// Fills the description from the JSON text: false after "JSON parse error" for
// text that does not parse; a top-level value that is not an object leaves the
// description of unknown kind. Parameters that are not objects are reported on
// the console and left out; those of a type the engine does not know are kept
// with type 0 (they set and send nothing). A count of values beyond any
// shader's (or negative) is read as none.
bool EffectDescription_Parse(EffectDescription* description, const char* json);
// FEDS: a leading word, the entry count, then the entry offsets; an entry is the
// name's and the JSON text's offsets. Damaged entries are skipped.
bool FEDS_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);
