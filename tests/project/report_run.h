#pragma once
// What the report's tests share beyond the in-process run and the files (testing/): the device
// stack table the programs ship with, and a readable diff of two outputs.

#include <sstream>
#include <string>

#include "testing/report_runner.h"
#include "testing/temp_folder.h"

namespace vantrel::testing {

// The device table the programs ship with.
inline const std::string kShippedDevices =
    std::string(VANTREL_SOURCE_DIR) + "/data/Devices.ini";

// The lines that differ, each as "line N:\n  - expected\n  + actual\n"; empty when equal.
inline std::string LineDiff(const std::string& actual, const std::string& expected) {
  std::istringstream a(actual);
  std::istringstream e(expected);
  std::string diff;
  std::string la;
  std::string le;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, la));
    const bool moreE = static_cast<bool>(std::getline(e, le));
    if (!moreA && !moreE) break;
    if (!moreA) la = "<end>";
    if (!moreE) le = "<end>";
    if (la != le) diff += "line " + std::to_string(line) + ":\n  - " + le + "\n  + " + la + "\n";
  }
  return diff;
}

}  // namespace vantrel::testing
