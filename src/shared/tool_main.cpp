#include "shared/tool_main.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <system_error>

namespace tagsnp {
namespace {

// The tool's name and out-of-memory text for the terminate handler; set
// once, before the run, from string literals. Before that (while static
// objects are made) the name is the one the program was started by.
std::string_view terminatingProgram;
std::string_view terminatingOutOfMemory = "out of memory";

// When memory is so short that even the exception for it cannot be made,
// the runtime ends the process through std::terminate with no exception
// active. That is a run out of memory, reported as such with status 1;
// any other way into terminate is a fault, and aborts.
[[noreturn]] void onTerminate() {
  if (!std::current_exception()) {
    void* probe = std::malloc(64 << 10);
    if (probe == nullptr) {
      // Written in pieces: there is no memory to join them in.
      const std::string_view program =
          terminatingProgram.empty() ? std::string_view(program_invocation_short_name)
                                     : terminatingProgram;
      for (const std::string_view piece :
           {program, std::string_view(": error: "), terminatingOutOfMemory,
            std::string_view("\n")})
        if (::write(STDERR_FILENO, piece.data(), piece.size()) < 0) break;
      ::_exit(1);
    }
    std::free(probe);
  }
  std::abort();
}

// Installed before any other static object of the tool is made: those
// (the command-line library's among them) allocate, and can meet the limit.
__attribute__((constructor(101))) void installTerminateHandler() {
  std::set_terminate(onTerminate);
}

void printOutOfMemory(std::string_view program, std::string_view outOfMemory,
                      const std::function<void()>& onOutOfMemory) {
  if (onOutOfMemory) onOutOfMemory();
  std::cerr << program << ": error: " << outOfMemory << "\n";
}

ExitStatus runCaught(std::string_view program, const std::function<ExitStatus()>& run,
                     std::string_view outOfMemory, const std::function<void()>& onOutOfMemory) {
  try {
    return run();
  } catch (const Error& error) {
    printError(program, error.diagnostic);
  } catch (const std::bad_alloc&) {
    printOutOfMemory(program, outOfMemory, onOutOfMemory);
  } catch (const std::system_error& error) {
    // A thread that could not be started: no room for its stack.
    if (error.code() == std::errc::resource_unavailable_try_again)
      printOutOfMemory(program, outOfMemory, onOutOfMemory);
    else
      std::cerr << program << ": error: " << escapeControls(error.what()) << "\n";
  } catch (const std::exception& error) {
    std::cerr << program << ": error: " << escapeControls(error.what()) << "\n";
  }
  return ExitStatus::kFailure;
}

}  // namespace

int toolMain(std::string_view program, const std::function<ExitStatus()>& run,
             std::string_view outOfMemory, const std::function<void()>& onOutOfMemory) {
  // A write past the file-size limit (ulimit -f) then fails with EFBIG and
  // is reported, its temporaries removed, instead of the signal ending the
  // run with them left.
  ::signal(SIGXFSZ, SIG_IGN);
  terminatingProgram = program;
  terminatingOutOfMemory = outOfMemory;
  return exitCode(closeStandardOutput(program, runCaught(program, run, outOfMemory, onOutOfMemory)));
}

}  // namespace tagsnp
