// The encrypted byte stream under a wss connection. OpenSSL never touches the
// descriptor: it works on one half of a BIO pair and the stream moves bytes
// between the other half and the non-blocking socket. The server's chain is
// verified against the system's trust store, then its names against the host.
#pragma once

#include <cstddef>
#include <memory>

#include "runtime/net/web_socket_client.h"

class qkSocket;
typedef struct x509_st X509;

// A TLS stream over the connected socket that checks the server's certificate
// against `host`; null (printed) when none can be made.
std::unique_ptr<RawWebSocketClient::Stream> Network_MakeTlsStream(qkSocket& socket, const char* host);

enum TlsNameCheck { kTlsNameMatch = 0, kTlsNameMismatch = 1, kTlsNameMalformed = 3, kTlsNameMissing = 4 };

// The certificate's DNS subject-alternative names (and, for a host that is an
// address literal, its IP-address names), or without any its first common
// name, against the host.
int TLS_CheckHostName(const char* host, X509* certificate);
// One certificate name against the host: a '*' stands for the start or end
// of the first label only, never for an address literal or an IDN label.
bool TLS_MatchHostPattern(const char* pattern, size_t patternLength, const char* host, size_t hostLength);
