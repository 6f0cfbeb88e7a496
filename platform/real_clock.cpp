#include "platform/real_clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "platform/termination.h"

namespace klvd {

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void RealClock::AddWakeSource(WakeSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
    sources_.push_back(source);
  }
}

void RealClock::RemoveWakeSource(WakeSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

namespace {

// Tells every source that a wait runs, from its start to its end. (No
// source comes or goes during a wait: only the main thread adds and
// removes them, and it is the one waiting.)
class WaitInProgress {
 public:
  explicit WaitInProgress(const std::vector<WakeSource*>& sources) : sources_(sources) {
    for (WakeSource* source : sources_) source->WaitBegins();
  }
  ~WaitInProgress() {
    for (WakeSource* source : sources_) source->WaitEnds();
  }
  WaitInProgress(const WaitInProgress&) = delete;
  WaitInProgress& operator=(const WaitInProgress&) = delete;

 private:
  const std::vector<WakeSource*>& sources_;
};

}  // namespace

void RealClock::WaitUntil(double deadline) {
  const WaitInProgress waiting(sources_);
  std::vector<pollfd>& fds = fds_;
  std::vector<WakeSource*>& watched = watched_;
  for (;;) {
    // Every wait is a point where no change is halfway through: a
    // terminate signal is acted on here (and never returns).
    ActOnTerminateSignal();
    double now = Now();
    // A source whose own time has come may have produced input: do its
    // work and let the caller look.
    bool sourceDue = false;
    double wake = deadline;
    for (WakeSource* source : sources_) {
      double due = source->NextDeadline();
      if (due <= now) {
        source->OnDeadline();
        sourceDue = true;
      } else {
        wake = std::min(wake, due);
      }
    }
    if (sourceDue || now >= deadline) return;

    fds.clear();
    watched.clear();
    for (WakeSource* source : sources_) {
      int fd = source->Fd();
      if (fd < 0) continue;
      fds.push_back(pollfd{fd, POLLIN, 0});
      watched.push_back(source);
    }
    const bool sourcesWatched = !fds.empty();
    const int terminateFd = TerminationWakeFd();
    if (terminateFd >= 0) {
      fds.push_back(pollfd{terminateFd, POLLIN, 0});
      watched.push_back(nullptr);
    }
    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (std::isfinite(wake)) {
      double left = std::max(0.0, wake - now);
      timeout.tv_sec = static_cast<time_t>(left);
      timeout.tv_nsec = static_cast<long>((left - static_cast<double>(timeout.tv_sec)) * 1e9) + 1;
      if (timeout.tv_nsec >= 1000000000L) {
        timeout.tv_sec += 1;
        timeout.tv_nsec -= 1000000000L;
      }
      timeoutPtr = &timeout;
    } else if (!sourcesWatched) {
      return;  // nothing could ever end this wait
    }
    int ready = ppoll(fds.data(), fds.size(), timeoutPtr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) {
      // A source's own time has come: let the caller look, even when the
      // source has already moved its deadline on (the simulated drive names
      // the next byte still to come, never one that has arrived).
      if (wake < deadline) {
        for (WakeSource* source : sources_)
          if (source->NextDeadline() <= Now()) source->OnDeadline();
        return;
      }
      continue;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents != 0 && watched[i] != nullptr) watched[i]->OnReadable();
    }
    // A source's work may have raised a signal (the terminal hung up).
    ActOnTerminateSignal();
    return;
  }
}

}  // namespace klvd
