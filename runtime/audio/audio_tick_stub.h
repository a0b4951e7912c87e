// Audio ticks the frame loop calls. Stub until the audio front end lands.
#pragma once

void Audio_Tick();
void Audio_SubTick();
