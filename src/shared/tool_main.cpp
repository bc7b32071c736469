#include "shared/tool_main.h"

#include <signal.h>

#include <exception>
#include <iostream>
#include <new>
#include <system_error>

namespace tagsnp {
namespace {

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
  return exitCode(closeStandardOutput(program, runCaught(program, run, outOfMemory, onOutOfMemory)));
}

}  // namespace tagsnp
