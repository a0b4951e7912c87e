// Gesture service of shutdown. Stub until gestures land.
#pragma once

void Gesture_Shutdown();
