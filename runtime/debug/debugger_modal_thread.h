// The "Debugger Thread": while a modal dialog blocks the main thread, it keeps
// polling the debugger link so the debugger's requests are still answered.
// Started and stopped by the main thread only; the link's state is touched by
// this thread alone while it runs, because the main thread is blocked.
#pragma once

// Pauses the profiler and starts the thread (a second start keeps the first).
void Debugger_StartModalThread();
// Resumes the profiler; stops and joins the thread when it runs.
void Debugger_StopModalThread();
bool Debugger_ModalThreadRunning();
// Ties the thread to script modal dialogs while a debugger is connected.
void Debugger_InstallModalHooks();
