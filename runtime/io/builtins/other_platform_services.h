// Stubs of the services only other platforms have: each answers a fixed real
// (0 or -1) whatever it is given.
#pragma once

// Registers every name, in its fixed order, after the platform's own services.
void OtherPlatformServices_Init();
