// Sections: the window; the command line's callback; the completion popup.
#include "runtime/debug/overlay/windows/log_window.h"

#include <cctype>
#include <cstring>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/debug/overlay/windows/log_text_buffer.h"
#include "runtime/debug/views/dbg_control.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

KwLogWindow::KwLogWindow() : KwDebugWindowBase("Log", kOverlayWindowLog) {}

// Each link is read before its entry is deleted, as it goes with the entry. The window owns the
// history through this list; historyLast and historyCursor only point into it.
KwLogWindow::~KwLogWindow() {
  while (historyFirst != nullptr) {
    LogText* entry = historyFirst;
    historyFirst = static_cast<LogText*>(entry->next);
    delete entry;
  }
}

// ---- the window --------------------------------------------------------------------------

void KwLogWindow::ClosePopup() {
  // The candidates stay as they are; only the selection is dropped. For both indexes -1 means
  // none.
  popupOpen = false;
  chosen = highlighted = -1;
  // A new search starts afresh, whatever the length of the word searched last.
  lastWordLength = -1;
}

// With the popup open, Enter only picks the highlighted candidate: the callback does the
// insertion, since the active field holds the text being edited. With nothing highlighted, chosen
// stays -1 and the line is left alone.
void KwLogWindow::Enter() {
  if (popupOpen) {
    chosen = highlighted;
    return;
  }
  scrollToBottom = true;
  // The entry is made before the split, which writes terminators into input, while the history
  // needs the whole line.
  auto* entry = new LogText(input);
  char** arguments = nullptr;
  const int32_t count = Console_SplitArguments(input, &arguments);
  // A blank line is neither echoed, run nor remembered.
  if (count == 0) {
    delete entry;
  } else {
    entry->prev = historyLast;
    if (historyLast != nullptr) historyLast->next = entry;
    else historyFirst = entry;
    historyLast = entry;
    g_Console->Output(">%s\n", entry->label != nullptr ? entry->label : "");
    RunCommand(count, arguments);
  }
  // The arguments lie inside this buffer, so it is cleared only after the command has run.
  input[0] = '\0';
  refocus = true;
  // With no cursor, the next arrow key starts again from the newest line.
  historyCursor = nullptr;
  MemoryManager::Free(arguments);
  ClosePopup();
}

void KwLogWindow::Draw() {
  ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
  const bool visible = ImGui::Begin("console", &open, 0);
  ImVec2 inputMin(0, 0), inputSize(0, 0);
  if (visible) {
    // The guard lives to the end of this block, so it covers the drawing of the shared text, a
    // command run by Enter and the Clear button.
    MutexGuard guard(LogText_Mutex());
    const ImGuiStyle& style = ImGui::GetStyle();
    const float footer = style.ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
    // A negative height leaves that much room at the bottom, here for the separator and the
    // command line.
    ImGui::BeginChild("scrolling", ImVec2(0, -footer), false, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 1));
    // Copy takes the text as it is drawn, the frame after the button.
    if (copyRequested_) ImGui::LogToClipboard(-1);
    const std::string& text = LogText_Buffer();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (copyRequested_) ImGui::LogFinish();
    copyRequested_ = false;
    if (scrollToBottom) ImGui::SetScrollHereY(1.0f);
    ImGui::PopStyleVar(1);
    ImGui::EndChild();
    ImGui::Separator();
    // The focus request applies to the next widget, so it has to come before the input field.
    if (ImGui::IsWindowAppearing() || refocus) {
      ImGui::SetKeyboardFocusHere(0);
      refocus = false;
    }
    // The negative width leaves room for the two buttons: with a spacing of 8 the field ends 96
    // pixels before the right edge.
    ImGui::PushItemWidth(-12 * style.ItemSpacing.x);
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion |
                                ImGuiInputTextFlags_CallbackHistory | ImGuiInputTextFlags_CallbackAlways;
    if (popupOpen) flags |= ImGuiInputTextFlags_AlwaysOverwrite;
    if (ImGui::InputText("##Console", input, sizeof input, flags, InputCallback, this)) Enter();
    // The callback runs only while the field is active, and Enter or a click in the popup ends
    // that. Focus goes back to the field so that the choice gets inserted.
    if (chosen != -1) ImGui::SetKeyboardFocusHere(-1);
    inputMin = ImGui::GetItemRectMin();
    inputSize = ImGui::GetItemRectSize();
    // An idle window hands the keyboard back to the field. The frame of a mouse click is left out,
    // so that the click can reach its own target.
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows) && !ImGui::IsAnyItemActive() &&
        !ImGui::IsMouseClicked(0)) {
      if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
        ClosePopup();
        input[0] = '\0';
      }
      ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::PopItemWidth();
    ImGui::SameLine(0, -1);
    // Swapping with an empty temporary also gives up the old storage, which clear() would keep.
    if (ImGui::Button("Clear")) std::string().swap(LogText_Buffer());
    ImGui::SameLine(0, -1);
    if (ImGui::Button("Copy")) copyRequested_ = true;
  }
  StoreCollapsedFlag();
  // Asked before End, while "console" is still the current window.
  focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
  ImGui::End();
  // The popup is a window of its own, placed under the field from the rectangle taken right after
  // InputText.
  if (visible && popupOpen) {
    DrawPopup(ImVec2(inputMin.x, inputMin.y + inputSize.y),
              ImVec2(inputSize.x - 60, 4 * ImGui::GetFrameHeightWithSpacing()));
    // DrawPopup has just refreshed popupFocused, so the popup closes once neither window has the
    // focus.
    if (!popupFocused && !focused) ClosePopup();
  }
}

// ---- the command line's callback -----------------------------------------------------------

int KwLogWindow::InputCallback(ImGuiInputTextCallbackData* data) {
  // Draw passes the window as user data, since a static callback has no object.
  auto* window = static_cast<KwLogWindow*>(data->UserData);
  switch (data->EventFlag) {
    case ImGuiInputTextFlags_CallbackAlways:
      if (!window->popupOpen) break;
      // Until something is chosen, the search is repeated with the current text, so the candidates
      // follow the typing.
      if (window->chosen == -1) {
        window->Search(data->Buf, data->CursorPos);
        break;
      }
      // Down sets highlighted to 0 even for an empty list, and Enter would make that the choice;
      // such an index only closes the popup.
      if (window->chosen < window->candidates.Size) {
        // The word before the cursor (from the blank before it) becomes the choice.
        int32_t start = data->CursorPos;
        while (start > 0 && !std::isspace(static_cast<unsigned char>(data->Buf[start - 1]))) --start;
        if (start > 0) --start;
        data->DeleteChars(start, data->CursorPos - start);
        // After the deletion the cursor stands at start: from 5 with start 1, four characters go
        // and it drops to 1, so the choice goes in where they were.
        data->InsertChars(data->CursorPos, window->candidates[window->chosen]);
      }
      // This also resets chosen, so a choice is inserted once.
      window->ClosePopup();
      break;
    case ImGuiInputTextFlags_CallbackCompletion:
      window->Search(data->Buf, data->CursorPos);
      break;
    case ImGuiInputTextFlags_CallbackHistory:
      // While the popup is open the arrows move the highlight, not the history. Both ends wrap:
      // with three candidates, Up from 0 or -1 gives 2, and Down from 2 or -1 gives 0.
      if (window->popupOpen) {
        const int32_t last = window->candidates.Size - 1;
        if (data->EventKey == ImGuiKey_UpArrow) {
          window->highlighted = window->highlighted <= 0 ? last : window->highlighted - 1;
        } else if (data->EventKey == ImGuiKey_DownArrow) {
          window->highlighted = window->highlighted == -1 || window->highlighted >= last ? 0 : window->highlighted + 1;
        }
        window->scrollToSelected = true;
        break;
      }
      if (window->historyFirst == nullptr) break;
      // The first arrow, up or down, shows the newest line. After that Up goes to older lines and
      // Down to newer ones, wrapping at the ends.
      if (window->historyCursor == nullptr) {
        window->historyCursor = window->historyLast;
      } else if (data->EventKey == ImGuiKey_UpArrow) {
        window->historyCursor =
            window->historyCursor->prev != nullptr ? static_cast<LogText*>(window->historyCursor->prev) : window->historyLast;
      } else if (data->EventKey == ImGuiKey_DownArrow) {
        window->historyCursor =
            window->historyCursor->next != nullptr ? static_cast<LogText*>(window->historyCursor->next) : window->historyFirst;
      }
      data->DeleteChars(0, data->BufTextLen);
      data->InsertChars(0, window->historyCursor->label != nullptr ? window->historyCursor->label : "");
      break;
    default:
      break;
  }
  return 0;
}

// ---- the completion popup -------------------------------------------------------------------

void KwLogWindow::DrawPopup(const ImVec2& at, const ImVec2& size) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::SetNextWindowPos(at);
  ImGui::SetNextWindowSize(size);
  ImGui::Begin("input_popup", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_HorizontalScrollbar |
                   ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus);
  ImGui::PushAllowKeyboardFocus(false);
  for (int32_t i = 0; i < candidates.Size; ++i) {
    const bool isHighlighted = i == highlighted;
    // Pushed for the highlighted row alone; the pop below tests the same constant, so the style
    // stack stays balanced.
    if (isHighlighted) ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1, 0, 0, 1));
    // The index as id keeps rows with equal text apart.
    ImGui::PushID(i);
    // A click is only noted here: the field has already been drawn this frame, so the callback
    // takes it up in a later one.
    if (ImGui::Selectable(candidates[i], isHighlighted)) chosen = i;
    ImGui::PopID();
    if (isHighlighted) {
      // The request is dropped only when a highlighted row has been drawn, so it waits while there
      // is none.
      if (scrollToSelected) {
        ImGui::SetScrollHereY(0.5f);
        scrollToSelected = false;
      }
      ImGui::PopStyleColor(1);
    }
  }
  popupFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
  ImGui::PopAllowKeyboardFocus();
  ImGui::End();
  ImGui::PopStyleVar(1);
}
