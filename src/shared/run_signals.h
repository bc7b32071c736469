// The signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE):
// the temporaries they must remove, and the sections they must not cut.
// The atomic writer (output_file) is their one user.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace tagsnp {

// Temporaries that a signal ending the run must remove, as a list that only
// grows: a slot is pushed once and then reused, so the handler can walk it
// with plain atomic loads while other threads claim and release slots. A run
// may hold any number of temporaries at once (a loci run holds five a locus).
struct CleanupSlot {
  std::atomic<bool> used{false};
  std::vector<char> path;  // never resized while the slot is in the list
  CleanupSlot* next = nullptr;
};

// While it lives, a signal that ends the run waits: blocked on this thread,
// and left by the handler on any other to the end of the last such section,
// which then removes the temporaries and ends the run as the signal would.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// A free slot for a path of `length` bytes, holding none yet (an empty
// name, which the handler's unlink passes over), or nullptr for a path too
// long to hold. Installs the handlers on first use.
CleanupSlot* claimSlot(std::size_t length);
// Gives the slot back (nothing for nullptr) and clears the pointer.
void releaseSlot(CleanupSlot*& slot);

}  // namespace tagsnp
