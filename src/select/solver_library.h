// Loading a solver library at run time and binding its C functions by name,
// so that only the minimal method needs the solver installed.
#pragma once

#include <initializer_list>
#include <string>
#include <type_traits>

namespace tagsnp {

// The first of `names` that loads. Throws Error saying the minimal method
// needs `what`, or std::bad_alloc when mapping the library ran out of
// address space.
void* openSolverLibrary(std::initializer_list<const char*> names, const std::string& what);

// The address of `name` in the library; throws Error when it lacks it.
void* solverSymbol(void* library, const char* name, const std::string& what);

// Binds `slot` (a function pointer) to `name`.
template <class Function>
void bindSolverFunction(void* library, Function& slot, const char* name, const std::string& what) {
  slot = reinterpret_cast<std::remove_reference_t<Function>>(solverSymbol(library, name, what));
}

}  // namespace tagsnp
