// The "Orvo.." builtin family: OS and device services, the GUI layer's size,
// the application surface switches, hashes and base64.
#pragma once

// Registers the family's builtins in their fixed order.
void OrvoFunctions_Init();
// Start-up and shutdown steps of the family (nothing to do on this platform).
void OrvoFunctions_Startup();
void OrvoFunctions_Shutdown();
