/*
 * Exchanges clipboard text with other X clients through a single cached string and an ownership
 * flag. Setting text fills the cache and claims the selection, after which
 * Clipboard_OnSelectionRequest serves the cache to whoever asks. When another client takes over,
 * Clipboard_OnOwnerChange drops the cache and requests the new text, which arrives later in
 * Clipboard_OnSelectionNotify. Reading is therefore immediate and returns whatever has arrived so
 * far.
 */
#include "runtime/platform/clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstring>

#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"

namespace {

char* s_cachedText = nullptr;  // memory-manager string, or null
// Set when ownership is claimed and cleared when it is lost. While it is set, incoming text is not
// allowed to replace the cache.
bool s_owned = false;

void FreeCachedText() {
  if (s_cachedText != nullptr) MemoryManager_free(s_cachedText);
  s_cachedText = nullptr;
}

// False makes the server create the atom when it does not exist yet.
Atom InternAtom(const char* name) { return XInternAtom(g_Window.display, name, False); }

}  // namespace

bool Clipboard_AtomsExist() {
  return g_Window.display != nullptr && g_Window.clipboardAtom != None && g_Window.clipboardTargetAtom != None;
}

void Clipboard_Reset() {
  FreeCachedText();
  s_owned = false;
}

void Clipboard_TakeOwnership() {
  if (!Clipboard_AtomsExist() || g_Window.window == 0) return;
  XSetSelectionOwner(g_Window.display, g_Window.clipboardAtom, g_Window.window, CurrentTime);
  // Sent at once, so that a request that follows finds the engine as the owner.
  XFlush(g_Window.display);
  s_owned = true;
}

bool Clipboard_IsOwned() { return s_owned; }

// Returns without waiting; the cache changes only when the reply event is handled.
void Clipboard_RequestText() {
  if (!Clipboard_AtomsExist() || g_Window.window == 0) return;
  XConvertSelection(g_Window.display, g_Window.clipboardAtom, InternAtom("UTF8_STRING"),
                    g_Window.clipboardTargetAtom, g_Window.window, CurrentTime);
  XFlush(g_Window.display);
}

void Clipboard_SetText(const char* text) {
  FreeCachedText();
  s_cachedText = MemoryManager_strdup(text != nullptr ? text : "");
  Clipboard_TakeOwnership();
}

// The pointer refers to the cache itself, so it is good only until the cache is next replaced or
// freed.
const char* Clipboard_GetText() { return s_cachedText != nullptr ? s_cachedText : ""; }

bool Clipboard_HasText() { return s_cachedText != nullptr; }

void Clipboard_OnSelectionRequest(_XEvent* xevent) {
  if (g_Window.display == nullptr) return;
  const XSelectionRequestEvent& request = xevent->xselectionrequest;
  XEvent answer{};
  answer.xselection.type = SelectionNotify;
  answer.xselection.display = request.display;
  answer.xselection.requestor = request.requestor;
  answer.xselection.selection = request.selection;
  answer.xselection.target = request.target;
  answer.xselection.time = request.time;
  // A property of None tells the requestor that it was refused. It stays so unless a branch below
  // stores data, and the answer is sent either way because the requestor waits for one.
  answer.xselection.property = None;

  if (s_owned && request.property != None) {
    const Atom targets = InternAtom("TARGETS");
    const Atom utf8 = InternAtom("UTF8_STRING");
    if (request.target == targets) {
      // Xlib takes format 32 data as an array of longs, which is what Atom is, so the array can be
      // passed directly.
      const Atom offered[2] = {targets, utf8};
      XChangeProperty(g_Window.display, request.requestor, request.property, targets, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 2);
      answer.xselection.property = request.property;
    } else if (request.target == utf8) {
      const char* text = Clipboard_GetText();
      // The length leaves out the NUL, since the property carries its own size.
      XChangeProperty(g_Window.display, request.requestor, request.property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
      answer.xselection.property = request.property;
    } else {
      char* name = XGetAtomName(g_Window.display, request.target);
      g_Console->Output("Unsupported clipboard format %s requested\n", name != nullptr ? name : "");
      if (name != nullptr) XFree(name);
    }
  }
  XSendEvent(g_Window.display, request.requestor, True, NoEventMask, &answer);
  XFlush(g_Window.display);
}

void Clipboard_OnSelectionNotify(_XEvent* xevent) {
  const XSelectionEvent& notify = xevent->xselection;
  if (g_Window.display == nullptr || notify.property == None) return;

  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long bytesAfter = 0;
  unsigned char* data = nullptr;
  // Asking for zero units fetches no text but reports the type, the format and, in bytesAfter, the
  // full size.
  if (XGetWindowProperty(g_Window.display, notify.requestor, notify.property, 0, 0, False, AnyPropertyType,
                         &type, &format, &items, &bytesAfter, &data) != Success) {
    return;
  }
  // Xlib may hand back a buffer even for an empty read, and it has to be released before the
  // pointer is used again.
  if (data != nullptr) XFree(data);
  data = nullptr;

  // Text that comes in pieces (INCR) is not taken over.
  const bool text = format == 8 && (type == InternAtom("UTF8_STRING") || type == XA_STRING);
  if (!text) {
    g_Console->Output("Data too large and INCR mechanism not implemented\n");
    XDeleteProperty(g_Window.display, notify.requestor, notify.property);
    return;
  }

  // The whole property at once; the length is counted in 32-bit units.
  const long units = static_cast<long>((bytesAfter + 3) / 4);
  // Passing True deletes the property once it has been read to its end, leaving it clear for the
  // next transfer.
  if (XGetWindowProperty(g_Window.display, notify.requestor, notify.property, 0, units, True, AnyPropertyType,
                         &type, &format, &items, &bytesAfter, &data) != Success) {
    return;
  }
  // Another program's text is a copy: the engine does not own the selection.
  if (!s_owned) {
    // One byte more than the data, for the NUL added below. The old cache is freed only after this
    // succeeds, so a failed allocation leaves the previous text in place.
    auto* copy = static_cast<char*>(MemoryManager::Alloc(items + 1, __FILE__, __LINE__, false));
    if (copy != nullptr) {
      if (items != 0) std::memcpy(copy, data, items);
      copy[items] = '\0';
      FreeCachedText();
      s_cachedText = copy;
    }
  }
  if (data != nullptr) XFree(data);
}

// The cached text stays readable here; Clipboard_OnOwnerChange is what replaces it.
void Clipboard_OnSelectionClear(_XEvent*) { s_owned = false; }

void Clipboard_OnOwnerChange(_XEvent* xevent) {
  const auto* change = reinterpret_cast<const XFixesSelectionNotifyEvent*>(xevent);
  if (change->selection != g_Window.clipboardAtom) return;
  // The engine's own ownership comes back here too; only another owner matters.
  if (change->owner == g_Window.window && s_owned) return;
  // Must be cleared before the reply arrives, because Clipboard_OnSelectionNotify discards the
  // text while the flag is set.
  s_owned = false;
  FreeCachedText();
  Clipboard_RequestText();
}
