#include "analysis/device_stack.h"

namespace vantrel {

StackVerdict JudgeStack(const WorstCase& worst, const DeviceStack& stack) {
  StackVerdict verdict;
  verdict.LevelsUsed = worst.Levels;
  if (stack.Kind != StackKind::Hardware) return verdict;
  verdict.LevelsAvailable = stack.Levels;
  if (!worst.Levels) {
    verdict.Exceeds = true;
  } else {
    verdict.Exceeds = *worst.Levels > stack.Levels;
    if (*verdict.Exceeds) verdict.ExceedsBy = *worst.Levels - stack.Levels;
  }
  return verdict;
}

}  // namespace vantrel
