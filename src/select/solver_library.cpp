/*
 * Wraps dlopen and dlsym so that failures become exceptions. A library that loads is not closed
 * here, so addresses taken from it stay usable.
 */
#include "select/solver_library.h"

#include <dlfcn.h>

#include <new>

#include "shared/diagnostics.h"

namespace tagsnp {

void* openSolverLibrary(std::initializer_list<const char*> names, const std::string& what) {
  std::string reason;
  for (const char* name : names) {
    // RTLD_NOW makes unresolved symbols fail here, where the next name can be tried, and not at a
    // later call.
    if (void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL); library != nullptr) return library;
    // The first name's failure is the one reported.
    if (reason.empty()) reason = ::dlerror();
  }
  // Mapping the library fails so when the address space is limited.
  if (reason.find("Cannot allocate memory") != std::string::npos ||
      reason.find("failed to map segment") != std::string::npos)
    throw std::bad_alloc();
  throw Error("the minimal method needs the " + what + " library: " + reason);
}

void* solverSymbol(void* library, const char* name, const std::string& what) {
  void* address = ::dlsym(library, name);
  if (address == nullptr) throw Error("the " + what + " library lacks " + std::string(name));
  return address;
}

}  // namespace tagsnp
