#pragma once
// The failures every operation may end with. Each carries the exact message the user sees;
// the error box appends a period by ErrorBoxText.

#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel {

// Base of every failure the analysis reports. Boundaries (error box, exit code) catch this.
class VantrelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An index or a value beyond the width of the field that holds it.
class RangeError : public VantrelError {
 public:
  RangeError() : VantrelError("Range check error") {}
};

// An 8-bit counter pushed past its maximum.
class OverflowError : public VantrelError {
 public:
  OverflowError() : VantrelError("Integer overflow") {}
};

// Text that the integer parser rejects.
class ConversionError : public VantrelError {
 public:
  explicit ConversionError(std::string_view text) : VantrelError(Message(text)) {}

 private:
  // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict on "'" + std::string.
  static std::string Message(std::string_view text) {
    std::string message(1, '\'');
    message.append(text);
    message.append("' is not a valid integer value");
    return message;
  }
};

// A file that cannot be opened for reading.
class FileOpenError : public VantrelError {
 public:
  FileOpenError(const std::string& absolutePath, const std::string& reason)
      : VantrelError("Cannot open file \"" + absolutePath + "\". " + reason) {}
};

// What the boundaries show when the heap is exhausted.
inline constexpr const char* kOutOfMemoryMessage = "Out of memory";

// Runs action at a boundary (error box, exit code) and gives the message of the failure it
// ended with, if any: one of the family above, or an exhausted heap. Any other exception is a
// fault of the program, not of its input, and goes on.
template <class Action>
std::optional<std::string> FailureOf(Action&& action) {
  try {
    action();
  } catch (const VantrelError& failure) {
    return std::string(failure.what());
  } catch (const std::bad_alloc&) {
    return std::string(kOutOfMemoryMessage);
  }
  return std::nullopt;
}

// The text of the error box: a period is appended when the last character's code lies above
// that of the period.
std::string ErrorBoxText(std::string_view message);

// Narrowing that fails instead of wrapping.
template <class Narrow, class Wide>
Narrow CheckedNarrow(Wide value) {
  if constexpr (std::numeric_limits<Wide>::is_signed) {
    if (value < 0) throw RangeError();
  }
  if (static_cast<std::uint64_t>(value) > std::numeric_limits<Narrow>::max()) throw RangeError();
  return static_cast<Narrow>(value);
}

template <class Wide>
std::uint8_t CheckedU8(Wide value) {
  return CheckedNarrow<std::uint8_t>(value);
}

template <class Wide>
std::uint16_t CheckedU16(Wide value) {
  return CheckedNarrow<std::uint16_t>(value);
}

// An 8-bit counter that refuses to pass 255.
inline std::uint8_t IncrementU8(std::uint8_t value) {
  if (value == std::numeric_limits<std::uint8_t>::max()) throw OverflowError();
  return static_cast<std::uint8_t>(value + 1);
}

}  // namespace vantrel
