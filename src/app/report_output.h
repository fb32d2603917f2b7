#pragma once
// The report's standard output, written straight to the file descriptor so that every failed or
// short write is seen: a full disk, a file-size limit, a closed terminal. The stream library
// would only set a bit and lose the reason; a CI job that keeps a cut report must not be told
// that all went well.

#include <array>
#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

namespace vantrel {

class DescriptorOutput final : public std::streambuf {
 public:
  explicit DescriptorOutput(int descriptor);
  ~DescriptorOutput() override;
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  // Writes what is buffered. False when this or any earlier write failed.
  bool Finish();
  // The system's words for the first failure; empty while none failed.
  const std::string& Failure() const { return failure_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* data, std::streamsize count) override;
  int sync() override;

 private:
  bool WriteAll(const char* data, std::size_t count);
  bool Drain();

  int descriptor_;
  std::array<char, 1 << 16> buffer_{};
  std::string failure_;
};

// The text format's output on its way to the terminal: every piece passes AppendTerminalText,
// so no writer can let a control byte of the files through. Finish (or the destructor) writes
// what is held back.
class TerminalTextOutput final : public std::streambuf {
 public:
  explicit TerminalTextOutput(std::ostream& target);
  ~TerminalTextOutput() override;
  TerminalTextOutput(const TerminalTextOutput&) = delete;
  TerminalTextOutput& operator=(const TerminalTextOutput&) = delete;

  void Finish();

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  void Pass(bool atEnd);

  std::ostream& target_;
  std::array<char, 1 << 14> buffer_{};
  std::string escaped_;
  bool pending_ = false;
  bool finished_ = false;
};

// Once the output is written: the message for stderr when it could not be, else empty.
std::string WriteFailureMessage(DescriptorOutput& output);

}  // namespace vantrel
