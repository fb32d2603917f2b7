#pragma once
// How far a long step has come. The core calls it on the thread that does the work, a few times
// a step, never once a line; a window draws it, the report passes none.

#include <cstddef>
#include <functional>

namespace vantrel {

// done of total (both in the step's own unit: lines, routines, units).
using Progress = std::function<void(std::size_t done, std::size_t total)>;

}  // namespace vantrel
