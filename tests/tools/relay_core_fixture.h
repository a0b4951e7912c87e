// The relay's core on a clock the test drives, fed the datagrams of clients
// the test plays: what it sent to whom, and its log. Clients prove their
// address and acknowledge what they are sent as the relay client does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tools/relay/relay_core.h"

namespace relay {

using Rollback::UdpRelayMsg;

struct Sent {
  Address to;
  std::vector<uint8_t> bytes;
  uint32_t at = 0;  // the test's clock when it left
};

class RelayCoreTest : public ::testing::Test {
 protected:
  void Make(RelayOptions options = {}) {
    core = std::make_unique<RelayCore>(
        options, [this](const Address& to, const uint8_t* b, int32_t n) { sent.push_back({to, {b, b + n}, now}); },
        [this](const std::string& line) { log += line + "\n"; }, AddressCheck(11, 12));
    proven.clear();
  }
  void SetUp() override { Make(); }

  static Address Client(int n) { return Address{0x0100007F, uint16_t(5000 + n)}; }
  void SendFrom(const Address& from, UdpRelayMsg msg, uint32_t id) {
    msg.hdr.message_id = id;
    uint8_t bytes[1200];
    const int32_t n = Rollback::UdpRelayMsg_Write(msg, bytes, sizeof bytes);
    core->OnDatagram(from, bytes, n, now);
  }
  void Send(int client, UdpRelayMsg msg, uint32_t id) { SendFrom(Client(client), msg, id); }
  // What the client does before its request is acted on: the request brings
  // the address check, which it acknowledges.
  void ProveFrom(const Address& from) {
    const size_t before = sent.size();
    SendFrom(from, UdpRelayMsg(UdpRelayMsg::RequestInfo), 0);
    for (size_t i = before; i < sent.size(); i++) {
      UdpRelayMsg check;
      Rollback::UdpRelayMsg_Read(sent[i].bytes.data(), int32_t(sent[i].bytes.size()), &check);
      if (!(sent[i].to == from) || !check.IsKind(UdpRelayMsg::RequestInfo)) continue;
      UdpRelayMsg ack(UdpRelayMsg::MsgAck);
      ack.u.msg_ack.acked_id = check.hdr.message_id;
      SendFrom(from, ack, 0);
    }
  }
  // As the relay client does, the answer is acknowledged unless asked not to.
  void Join(int client, uint32_t tag = 5, uint64_t size = 2, bool acknowledge = true) {
    if (proven.insert(client).second) ProveFrom(Client(client));
    UdpRelayMsg request(UdpRelayMsg::RequestInfo);
    request.u.request_info.relay_tag = tag;
    request.u.request_info.join_value = size;
    const size_t before = sent.size();
    Send(client, request, 0);
    if (acknowledge) AcknowledgeSince(before);
  }
  // The proven clients (or only one of them) acknowledge the records they were
  // sent from sent[before] on.
  void AcknowledgeSince(size_t before, int only = -1) {
    std::vector<std::pair<int, uint32_t>> acks;
    for (size_t i = before; i < sent.size(); i++) {
      for (int client : proven) {
        if (!(sent[i].to == Client(client)) || (only >= 0 && client != only)) continue;
        UdpRelayMsg msg;
        Rollback::UdpRelayMsg_Read(sent[i].bytes.data(), int32_t(sent[i].bytes.size()), &msg);
        if (!msg.IsKind(UdpRelayMsg::MsgAck) && !msg.IsKind(UdpRelayMsg::Pong)) acks.emplace_back(client, msg.hdr.message_id);
      }
    }
    for (auto [client, id] : acks) {
      UdpRelayMsg ack(UdpRelayMsg::MsgAck);
      ack.u.msg_ack.acked_id = id;
      Send(client, ack, 0);
    }
  }
  void AskStart(int client, uint32_t id) {
    const size_t before = sent.size();
    Send(client, UdpRelayMsg(UdpRelayMsg::StartGameRequest), id);
    AcknowledgeSince(before);
  }
  // A start request naming the seats `peers` (0: none named).
  void AskStartNaming(int client, uint32_t id, uint32_t peers) {
    UdpRelayMsg start(UdpRelayMsg::StartGameRequest);
    start.u.start_game.peers = peers;
    const size_t before = sent.size();
    Send(client, start, id);
    AcknowledgeSince(before);
  }
  // Records of a kind sent to a client.
  std::vector<UdpRelayMsg> To(int client, UdpRelayMsg::MsgType type) const { return ToAddress(Client(client), type); }
  std::vector<UdpRelayMsg> ToAddress(const Address& to, UdpRelayMsg::MsgType type) const {
    std::vector<UdpRelayMsg> found;
    for (const Sent& s : sent) {
      if (!(s.to == to) || !Rollback::UdpRelayMsg_HasMarker(s.bytes.data(), int32_t(s.bytes.size()))) continue;
      UdpRelayMsg msg;
      Rollback::UdpRelayMsg_Read(s.bytes.data(), int32_t(s.bytes.size()), &msg);
      if (msg.hdr.type == type) found.push_back(msg);
    }
    return found;
  }
  size_t BytesTo(const Address& to) const {
    size_t bytes = 0;
    for (const Sent& s : sent) bytes += s.to == to ? s.bytes.size() : 0;
    return bytes;
  }
  std::vector<std::vector<uint8_t>> PeerDatagramsTo(int client) const {
    std::vector<std::vector<uint8_t>> found;
    for (const Sent& s : sent) {
      if (s.to == Client(client) && !Rollback::UdpRelayMsg_HasMarker(s.bytes.data(), int32_t(s.bytes.size())))
        found.push_back(s.bytes);
    }
    return found;
  }
  void StartedRoom() {
    Join(1);
    Join(2);
    AskStart(1, 1);
    AskStart(2, 1);
  }

  std::unique_ptr<RelayCore> core;
  std::vector<Sent> sent;
  std::string log;
  uint32_t now = 100;
  std::set<int> proven;
};

}  // namespace relay
