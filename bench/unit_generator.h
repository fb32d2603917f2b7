#pragma once
// Synthetic unit sources and the listing that goes with them, for the source analysis
// benchmarks.

namespace vantrel::bench {}
