// Sanitizer builds only: Mesa's software renderer drops two small blocks of its
// draw state when its context ends. The leak check is told so, and the driver is
// kept loaded to the end so that the check can tell its frames from ours.
#pragma once

// Does nothing outside sanitizer builds.
void GfxSanitizer_KeepDriverLoaded();
