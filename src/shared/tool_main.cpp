#include "shared/tool_main.h"

#include <exception>
#include <iostream>
#include <new>

namespace tagsnp {
namespace {

ExitStatus runCaught(std::string_view program, const std::function<ExitStatus()>& run,
                     std::string_view outOfMemory, const std::function<void()>& onOutOfMemory) {
  try {
    return run();
  } catch (const Error& error) {
    printError(program, error.diagnostic);
  } catch (const std::bad_alloc&) {
    if (onOutOfMemory) onOutOfMemory();
    std::cerr << program << ": error: " << outOfMemory << "\n";
  } catch (const std::exception& error) {
    std::cerr << program << ": error: " << escapeControls(error.what()) << "\n";
  }
  return ExitStatus::kFailure;
}

}  // namespace

int toolMain(std::string_view program, const std::function<ExitStatus()>& run,
             std::string_view outOfMemory, const std::function<void()>& onOutOfMemory) {
  return exitCode(closeStandardOutput(program, runCaught(program, run, outOfMemory, onOutOfMemory)));
}

}  // namespace tagsnp
