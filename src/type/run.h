// One run of tagsnp-type: typing given samples, or a cross-validation.
#pragma once

#include "shared/diagnostics.h"
#include "type/options.h"

namespace tagsnp::type {

// Throws Error on bad input or an output that cannot be written.
ExitStatus runTyper(const TypeOptions& options);

}  // namespace tagsnp::type
