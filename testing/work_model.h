#pragma once
// A build put together by hand, as the tests, benchmarks and fuzzers assemble one step by step,
// with the lists of the last routine analysed kept beside it.

#include "model/analysis_model.h"
#include "model/routine_results.h"

namespace vantrel::testing {

struct WorkModel : AnalysisModel {
  RoutineResults Results;
};

}  // namespace vantrel::testing
