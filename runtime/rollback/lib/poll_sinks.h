// The objects a back end services on each poll (its datagram socket, relay
// protocol and endpoints). The list does not own them.
#pragma once

#include <vector>

namespace Rollback {

class IPollSink {
 public:
  virtual ~IPollSink() = default;
  virtual bool OnLoopPoll() = 0;
};

class PollSinks {
 public:
  void Append(IPollSink* sink) { sinks_.push_back(sink); }
  // Polls every sink in order; true when any of them returned false.
  bool Service() {
    bool anyFailed = false;
    for (IPollSink* sink : sinks_) {
      if (sink != nullptr && !sink->OnLoopPoll()) anyFailed = true;
    }
    return anyFailed;
  }

 private:
  std::vector<IPollSink*> sinks_;
};

}  // namespace Rollback
