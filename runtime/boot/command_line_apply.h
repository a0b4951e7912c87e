// Hands the command line's switch settings to the areas that read them.
#pragma once

// Called once per pass, right after the parse: every area's setting is written,
// so nothing an earlier game changed (the store flag, the sleep margin) is left.
void Boot_ApplyCommandLine();
