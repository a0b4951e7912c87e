// Sprites' own sequences (their frames and sprite messages): read from the
// sprite records through the sprite area's hook and kept here, outside the
// sequence table, until the sequences are freed.
#pragma once

// Lets the sprite reader read the sequences of the records that carry one.
void SpriteSequences_Install();
// Frees them and unlinks them from their sprites.
void SpriteSequences_FreeAll();
