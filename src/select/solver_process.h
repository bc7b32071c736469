// Runs the solver part of the minimal search in a child process. The
// solver libraries abort when an allocation fails and may overrun a time
// limit inside a long LP; in a child, an abort cannot take the run with it
// and the parent can stop the search at the deadline by killing the child.
// The child sends each better answer through a pipe as it finds it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "select/cbc_solver.h"

namespace tagsnp {

// What the search knows at one moment. Bounds are on the columns beyond the
// include columns; columns is a complete cover (beyond them) or empty.
struct SearchReport {
  std::vector<int> columns;
  double bound = 0;
  bool proven = false;
  double lpBound = 0;      // LP relaxation over the rows generated so far
  double solverBound = 0;  // the integer solver's bound over its rows
  std::uint64_t impliedPairs = 0;
  std::uint64_t duplicateColumns = 0;
  std::uint64_t dominatedColumns = 0;
};

// The child's end of the pipe.
class ReportSink {
 public:
  explicit ReportSink(int fd) : fd_(fd) {}
  void send(const SearchReport& report) const;

 private:
  int fd_;
};

// Runs `work` in a child process and calls `onReport` in this process for
// every report it sends, until the child ends or `deadline` passes (then the
// child is killed). Throws Error with the child's message when `work` throws
// Error, and std::bad_alloc when the child runs out of memory or dies of a
// signal this process did not send (the solver aborts when memory fails).
// `afterFork`, when set, runs in this process once the child is started
// (threads started there do not exist in the child).
void runInChild(const std::function<void(const ReportSink&)>& work,
                std::chrono::steady_clock::time_point deadline,
                const std::function<void(SearchReport&&)>& onReport,
                const std::function<void()>& afterFork = {});

// solveCoverProgram (one thread, only better solutions not asked for) in a
// child process: a solver that aborts when memory fails throws
// std::bad_alloc here instead of ending the run, and past `seconds` and a
// short grace the child is killed and nothing is found.
ProgramResult solveCoverProgramInChild(int columnCount, const std::vector<ProgramRow>& rows,
                                       const std::vector<int>& incumbent, double seconds);

}  // namespace tagsnp
