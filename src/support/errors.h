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

// Where in an input file a failure was met. The reader that walks the lines knows the line (and
// the field); the caller that opened the file knows its path and adds it on the way out.
struct ErrorLocation {
  std::string File;          // the path as it was read; empty until the caller adds it
  std::uint64_t Line = 0;    // 1-based
  std::string Field;         // the part of the line that failed, when the reader knows it
  friend bool operator==(const ErrorLocation&, const ErrorLocation&) = default;
};

// Base of every failure the analysis reports. Boundaries (error box, exit code) catch this.
// The message is the exact text the user sees; the location travels beside it.
class VantrelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  const std::optional<ErrorLocation>& Location() const { return location_; }
  // The innermost reader knows best: a line already set stays.
  void SetLine(std::uint64_t line, std::string_view field = {}) {
    if (!location_) location_ = ErrorLocation{std::string(), line, std::string(field)};
  }
  // Names the file of a line set further in; a failure without a line gets no location.
  void SetFile(std::string_view file) {
    if (location_ && location_->File.empty()) location_->File = std::string(file);
  }

 private:
  std::optional<ErrorLocation> location_;
};

// Runs body; a failure leaving it with a line but no file gets file as its file, and goes on.
template <class Body>
decltype(auto) InFile(std::string_view file, Body&& body) {
  try {
    return body();
  } catch (VantrelError& failure) {
    failure.SetFile(file);
    throw;
  }
}

// An index or a value beyond the width of the field that holds it.
class RangeError : public VantrelError {
 public:
  RangeError() : VantrelError("Range check error") {}
  // Where an input passes a limit the user can act on: the limit named after the designed
  // text ("Range check error: ...").
  explicit RangeError(std::string_view limit)
      : VantrelError(std::string("Range check error: ").append(limit)) {}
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
std::optional<std::string> FailureOf(Action&& action);

// A failure as the boundaries show it: the message and, for a parse failure, where.
struct Failure {
  std::string Message;
  std::optional<ErrorLocation> Location;
  friend bool operator==(const Failure&, const Failure&) = default;
};

// A failure kept as a value, thrown again with its place: for a part read once whose failure
// every later reader meets as its own.
[[noreturn]] inline void ThrowFailure(const Failure& failure) {
  VantrelError error(failure.Message);
  if (failure.Location) {
    error.SetLine(failure.Location->Line, failure.Location->Field);
    error.SetFile(failure.Location->File);
  }
  throw error;
}

// FailureOf with the location kept.
template <class Action>
std::optional<Failure> FailureAt(Action&& action) {
  try {
    action();
  } catch (const VantrelError& failure) {
    return Failure{failure.what(), failure.Location()};
  } catch (const std::bad_alloc&) {
    return Failure{kOutOfMemoryMessage, std::nullopt};
  }
  return std::nullopt;
}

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

// "Blinker.lst, line 1234": the file's name without its folder and the line.
std::string LocationText(const ErrorLocation& location);

// One line of text for a failure: ErrorBoxText of the message alone, or, with a location, the
// message, the location in parentheses and a period: "'zz' is not a valid integer value
// (Blinker.lst, line 1234)."
std::string FailureLine(std::string_view message, const std::optional<ErrorLocation>& location);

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
