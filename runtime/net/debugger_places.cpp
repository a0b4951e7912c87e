// The debugger link's places: who a newcomer may push out, and the
// connections that wait in the game, in their order, until a place frees.
// Another program on the machine may open connections as fast as it can; the
// places must still reach the user's debugger, and within a second or two.
#include <unistd.h>

#include "runtime/net/qk_server.h"
#include "runtime/net/qk_socket.h"
#include "runtime/platform/console.h"

qkSocket* qkServer::DebuggerVictim(int64_t passStart, bool* admittedStays) {
  *admittedStays = false;
  qkSocket* victim = nullptr;
  int victimRank = 0;
  for (int32_t i = 0; i < m_set->Count(); ++i) {
    qkSocket* client = m_set->SocketAt(i);
    if (client == nullptr || IsListener(client)) continue;
    if (client->m_debuggerAdmitted) {
      // The debugger has the server to itself, unless it has just gone (and
      // left nothing unread: its last commands are still read).
      if (!Socket_Gone(client->m_descriptor)) {
        *admittedStays = true;
        return nullptr;
      }
      return client;
    }
    // A connection still logging in whose peer has closed is gone, whatever
    // it left unread. One that is still there keeps its place while it takes
    // the steps of its log-in (the debugger answers each within a pass or
    // two: its answers are read before newcomers are let in); one that has
    // taken none for kDebuggerStepGraceMicroseconds, dripping bytes or not,
    // gives it up to a newcomer, the one idle in its log-in longest first.
    const bool gone = Socket_PeerClosed(client->m_descriptor);
    if (!gone && client->m_lastStep > passStart - kDebuggerStepGraceMicroseconds) continue;
    const int rank = gone ? 0 : 1;
    if (victim == nullptr || rank < victimRank || (rank == victimRank && client->m_lastStep < victim->m_lastStep)) {
      victim = client;
      victimRank = rank;
    }
  }
  return victim;
}

bool qkServer::DebuggerPlaceFor(int64_t passStart) {
  bool admittedStays = false;
  qkSocket* victim = DebuggerVictim(passStart, &admittedStays);
  // While a debugger stays newcomers are let in only to be refused.
  return admittedStays || m_count < m_maxClients || victim != nullptr;
}

bool qkServer::RoomForDebugger(int64_t passStart, bool* dropped) {
  bool admittedStays = false;
  qkSocket* victim = DebuggerVictim(passStart, &admittedStays);
  if (admittedStays) return false;
  if (victim != nullptr && victim->m_debuggerAdmitted) {
    g_Console->Output("Client(%d) Disconnected: %s\n", victim->m_index, victim->m_address);
    DropClient(victim);
    *dropped = true;
    return RoomForDebugger(passStart, dropped);
  }
  if (m_count < m_maxClients) return true;
  if (victim == nullptr) return false;
  g_Console->Output("Client(%d) Dropped for a newcomer: %s\n", victim->m_index, victim->m_address);
  if (victim->m_state == kClientAwaitingAnswer) {
    ForgetUnannounced(victim);
  } else {
    DropClient(victim);
  }
  *dropped = true;
  return true;
}

bool qkServer::LetInOrWait(int descriptor, int64_t passStart) {
  if (Socket_PeerClosed(descriptor)) {
    // Gone before it was let in: it takes no place (a flood of them would
    // push out the debugger), no memory, nor a line of the console.
    close(descriptor);
    return false;
  }
  if (m_waiting.empty() && DebuggerPlaceFor(passStart)) return true;
  if (m_waiting.size() < size_t(kDebuggerWaiting)) {
    m_waiting.push_back(descriptor);
    return false;
  }
  // As many wait as may: this one is turned away as a full server's are.
  return true;
}

void qkServer::PlaceWaiting(int64_t passStart, bool* dropped) {
  while (!m_waiting.empty()) {
    const int descriptor = m_waiting.front();
    // Closed while it waited: whatever it sent is nobody's log-in.
    if (Socket_PeerClosed(descriptor)) {
      m_waiting.pop_front();
      close(descriptor);
      continue;
    }
    if (!DebuggerPlaceFor(passStart)) return;
    m_waiting.pop_front();
    TakeClient(descriptor, passStart, dropped);
  }
}

void qkServer::DropWaiting() {
  for (int descriptor : m_waiting) close(descriptor);
  m_waiting.clear();
}
