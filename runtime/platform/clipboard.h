// The "CLIPBOARD" selection: the engine serves one cached text while a script has
// set it, and reads the text of other programs into the same cache.
#pragma once

union _XEvent;

// The property on the game window that receives clipboard text.
constexpr const char kClipboardTargetProperty[] = "KW_CLIPBOARD_TARGET";

// True once the display has both the "CLIPBOARD" and the target atom.
bool Clipboard_AtomsExist();
// Frees the cached text and clears the owned flag.
void Clipboard_Reset();
// Makes the game window the owner of "CLIPBOARD" and sets the owned flag.
void Clipboard_TakeOwnership();
bool Clipboard_IsOwned();
// Asks the current owner to convert "CLIPBOARD" to "UTF8_STRING" into the target
// property of the game window (answered through Clipboard_OnSelectionNotify).
void Clipboard_RequestText();

// Script side: set replaces the cached text with a copy and takes ownership; get
// returns the cached text or ""; has is true while a cached text exists.
void Clipboard_SetText(const char* text);
const char* Clipboard_GetText();
bool Clipboard_HasText();

// Event handlers of the X event pump.
void Clipboard_OnSelectionRequest(_XEvent* event);
void Clipboard_OnSelectionNotify(_XEvent* event);
void Clipboard_OnSelectionClear(_XEvent* event);
// XFixes: another client became the owner of a selection.
void Clipboard_OnOwnerChange(_XEvent* event);
