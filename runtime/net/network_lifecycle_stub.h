// Networking services of start-up and shutdown. Stub until networking lands.
#pragma once

// Frees socket slots 0 to 1023.
void Network_FreeAllSockets();
// The live-wallpaper link (-wallpaper).
void Wallpaper_StartNetwork();
