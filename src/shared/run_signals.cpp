#include "shared/run_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

namespace tagsnp {
namespace {


std::atomic<CleanupSlot*> cleanupSlots{nullptr};
std::atomic<bool> handlersInstalled{false};
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr std::size_t kSlotPathSize = 4096;

// What every thread shares of the signals that end a run, in one word so
// that a handler on any thread reads and changes it at once: the sections
// open that a signal must not cut (a temporary being created, a set being
// committed), the signal that came meanwhile and waits for the last of them
// to close, and whether the run is ending.
std::atomic<std::uint32_t> signalState{0};
constexpr std::uint32_t kSectionsOpen = 0xffff;
constexpr int kWaitingShift = 16;  // 8 bits of the signal that waits
constexpr std::uint32_t kEnding = std::uint32_t{1} << 31;
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

int waitingSignal(std::uint32_t state) { return static_cast<int>((state >> kWaitingShift) & 0xff); }

// Removes every temporary and ends the run as `signal` does, from a
// handler or from the section it waited for.
[[noreturn]] void endRun(int signal) {
  for (CleanupSlot* slot = cleanupSlots.load(); slot != nullptr; slot = slot->next)
    if (slot->used.load()) ::unlink(slot->path.data());
  ::signal(signal, SIG_DFL);
  sigset_t ending;
  ::sigemptyset(&ending);
  ::sigaddset(&ending, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // not reached: the signal's default ends the run
}

void onTerminatingSignal(int signal) {
  std::uint32_t state = signalState.load();
  for (;;) {
    if ((state & kEnding) != 0) return;  // another thread ends the run
    if ((state & kSectionsOpen) == 0) {
      if (signalState.compare_exchange_weak(state, kEnding)) break;
    } else if (waitingSignal(state) != 0 ||
               signalState.compare_exchange_weak(state, state | static_cast<std::uint32_t>(signal)
                                                                    << kWaitingShift)) {
      return;  // the last section to close ends the run
    }
  }
  endRun(signal);
}

void installHandlers() {
  if (handlersInstalled.exchange(true)) return;
  for (int signal : kCleanupSignals) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;  // keep what the caller chose to ignore
    struct sigaction action {};
    action.sa_handler = onTerminatingSignal;
    // A signal left waiting returns to the thread it landed on, whose calls
    // go on as if it had not come.
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t held;
  ::sigemptyset(&held);
  for (int signal : kCleanupSignals) ::sigaddset(&held, signal);
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  std::uint32_t state = signalState.load();
  for (;;) {
    // The run is ending on another thread: nothing more may start.
    if ((state & kEnding) != 0) {
      for (;;) ::pause();
    }
    if (signalState.compare_exchange_weak(state, state + 1)) break;
  }
}

SignalsHeld::~SignalsHeld() {
  std::uint32_t state = signalState.load();
  int waiting = 0;
  for (;;) {
    const bool last = (state & kSectionsOpen) == 1;
    waiting = last ? waitingSignal(state) : 0;
    if (signalState.compare_exchange_weak(state, waiting != 0 ? kEnding : state - 1)) break;
  }
  if (waiting != 0) endRun(waiting);
  // A signal that came while every thread held it is taken here.
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

CleanupSlot* claimSlot(std::size_t length) {
  if (length >= kSlotPathSize) return nullptr;
  installHandlers();
  for (CleanupSlot* slot = cleanupSlots.load(); slot != nullptr; slot = slot->next) {
    bool expected = false;
    if (!slot->used.compare_exchange_strong(expected, true)) continue;
    slot->path[0] = '\0';
    return slot;
  }
  auto made = std::make_unique<CleanupSlot>();
  made->path.assign(kSlotPathSize, '\0');
  made->used.store(true);
  CleanupSlot* slot = made.release();  // kept for the process's life, reused
  slot->next = cleanupSlots.load();
  while (!cleanupSlots.compare_exchange_weak(slot->next, slot)) {
  }
  return slot;
}

void releaseSlot(CleanupSlot*& slot) {
  if (slot != nullptr) slot->used.store(false);
  slot = nullptr;
}

}  // namespace tagsnp
