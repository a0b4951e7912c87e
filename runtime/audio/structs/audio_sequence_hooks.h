// Lends the sequences' audio-effect tracks buses and effects (sequence_audio_bus).
#pragma once

void Audio_InstallSequenceHooks();
