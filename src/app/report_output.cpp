/*
 * Two stream buffers for the report's output: DescriptorOutput collects bytes and writes them to a
 * file descriptor, TerminalTextOutput escapes text and hands it to another stream. Both fill a
 * fixed buffer, empty it when it is full or flushed, and then start again at its front. The first
 * failed write is kept as text and stops all later ones, and WriteFailureMessage turns it into a
 * message once the last bytes have been tried.
 */
#include "app/report_output.h"

#include <cerrno>
#include <cstring>

#include "support/display_text.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vantrel {

namespace {

// One call of the system's write: the bytes taken, or -1 with errno set.
long WriteSome(int descriptor, const char* data, std::size_t count) {
#ifdef _WIN32
  // _write takes an unsigned int count; larger pieces go in several calls.
  const unsigned piece = count > (1u << 30) ? (1u << 30) : static_cast<unsigned>(count);
  return _write(descriptor, data, piece);
#else
  return static_cast<long>(::write(descriptor, data, count));
#endif
}

}  // namespace

DescriptorOutput::DescriptorOutput(int descriptor) : descriptor_(descriptor) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

// A destructor can report nothing, so a caller that needs the result calls Finish first.
DescriptorOutput::~DescriptorOutput() { Drain(); }

bool DescriptorOutput::WriteAll(const char* data, std::size_t count) {
  // After a failure nothing more is written: the report is cut already, and a later write that
  // happens to fit would hide where.
  if (!failure_.empty()) return false;
  // A short write is no failure: when 60 of 100 bytes are taken, data moves on by 60 and the loop
  // offers the other 40.
  while (count > 0) {
    const long written = WriteSome(descriptor_, data, count);
    if (written < 0) {
      // A signal came before any byte was taken, so the same piece is offered again.
      if (errno == EINTR) continue;
      failure_ = std::strerror(errno);
      return false;
    }
    if (written == 0) {
      // A write that takes nothing and names no error would repeat for ever.
      failure_ = "the output took no more bytes";
      return false;
    }
    data += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

// The pending count must be taken before setp, which moves pptr back to the start but leaves the
// bytes in place for WriteAll. The buffer counts as empty even after a failure; failure_ then
// makes each later call return false, also with nothing pending.
bool DescriptorOutput::Drain() {
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return WriteAll(buffer_.data(), pending);
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  // With eof there is no character to store; not_eof returns a value that still means success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

// A piece that does not fit goes straight to the descriptor, after the buffer so that the order
// holds. With 65000 bytes pending there is room for 536, so a piece of 1000 first drains the
// 65000. On failure the result is 0, even if part of the piece was written.
std::streamsize DescriptorOutput::xsputn(const char* data, std::streamsize count) {
  const auto room = static_cast<std::streamsize>(epptr() - pptr());
  if (count <= room) {
    std::memcpy(pptr(), data, static_cast<std::size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }
  if (!Drain() || !WriteAll(data, static_cast<std::size_t>(count))) return 0;
  return count;
}

int DescriptorOutput::sync() { return Drain() ? 0 : -1; }

bool DescriptorOutput::Finish() { return Drain(); }

TerminalTextOutput::TerminalTextOutput(std::ostream& target) : target_(target) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

TerminalTextOutput::~TerminalTextOutput() { Finish(); }

// pending_ lives on between calls, so AppendTerminalText can carry its state from one piece to the
// next; atEnd tells it that no more follows. The buffer is reset only after its text has been
// read.
void TerminalTextOutput::Pass(bool atEnd) {
  escaped_.clear();
  AppendTerminalText(escaped_,
                     std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())),
                     pending_, atEnd);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  target_.write(escaped_.data(), static_cast<std::streamsize>(escaped_.size()));
}

TerminalTextOutput::int_type TerminalTextOutput::overflow(int_type c) {
  Pass(false);
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int TerminalTextOutput::sync() {
  Pass(false);
  target_.flush();
  return target_ ? 0 : -1;
}

void TerminalTextOutput::Finish() {
  // The destructor calls this again after an explicit Finish; the closing pass must run once. The
  // target has to outlive this object.
  if (finished_) return;
  finished_ = true;
  Pass(true);
  target_.flush();
}

std::string WriteFailureMessage(DescriptorOutput& output) {
  if (output.Finish()) return {};
  return "cannot write the report: " + output.Failure();
}

}  // namespace vantrel
