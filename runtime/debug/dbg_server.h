// The debugger link's two ends on this platform: a listening server it polls
// (DbgServer) and the connected debugger it sends answers to (DbgSocket),
// both over the engine's own server object in debugger mode.
#pragma once

#include <cstdint>

class qkServer;
class qkSocket;

class DbgServer {
 public:
  virtual ~DbgServer() = default;
  // Accepts and serves the client once, without waiting.
  virtual void Poll() = 0;
  // The port it listens on (-1: none).
  virtual int32_t Port() const { return -1; }
};

class DbgSocket {
 public:
  virtual ~DbgSocket() = default;
  // What the socket's write returns.
  virtual int Send(const void* data, int32_t length) = 0;
};

class DbgTCPServer_Server : public DbgServer {
 public:
  // Listens on the base port, or with retry on the first free one of it and the
  // next four; throws std::runtime_error when none is free. loopbackOnly keeps
  // the debugger on this machine.
  DbgTCPServer_Server(int32_t basePort, bool retry, bool loopbackOnly = true);
  ~DbgTCPServer_Server() override;
  DbgTCPServer_Server(const DbgTCPServer_Server&) = delete;
  DbgTCPServer_Server& operator=(const DbgTCPServer_Server&) = delete;
  void Poll() override;

  qkServer* Server() const { return m_server; }
  int32_t Port() const override { return m_port; }

 private:
  qkServer* m_server;
  int32_t m_port = -1;
};

class DbgTCPServer_Socket : public DbgSocket {
 public:
  explicit DbgTCPServer_Socket(qkSocket* socket) : m_socket(socket) {}
  int Send(const void* data, int32_t length) override;

 private:
  qkSocket* m_socket;  // not owned
};

// A server on the game header's debugger port, with retry; *port receives the
// port it listens on. Throws as the server does.
DbgServer* DbgServer_Create(int32_t* port);
