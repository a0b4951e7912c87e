// Audio services of start-up. Stub until the audio system lands.
#pragma once

void Audio_Init();
// Queues the asynchronous system event with the audio system status.
void Audio_PostSystemStatus();
