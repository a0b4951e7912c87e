// The "File.." builtin family: files, INI, HTTP, JSON, zip and CSV builtins.
#pragma once

// Clears the file tables and registers the family's builtins in their fixed order.
void InitFileFunctions();
