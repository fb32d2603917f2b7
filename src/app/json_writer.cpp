#include "app/json_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>

#include "support/name_table.h"

namespace vantrel {

namespace {

// Blocks of this size reach the stream: large enough that the stream's own cost per write
// vanishes, small enough that a report of any size needs no more memory than this.
constexpr std::size_t kBlockSize = std::size_t{1} << 16;

// What each byte becomes inside a JSON string: 0 itself, 1 two UTF-8 bytes (a Latin-1 letter),
// else the character after the backslash ('u' for \u00xx).
constexpr std::array<char, 256> kEscapes = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['\b'] = 'b';
  table['\f'] = 'f';
  table['\n'] = 'n';
  table['\r'] = 'r';
  table['\t'] = 't';
  table['"'] = '"';
  table['\\'] = '\\';
  for (int c = 0x80; c < 0x100; ++c) table[c] = 1;
  return table;
}();

}  // namespace

JsonWriter::JsonWriter(std::ostream& out) : out_(out) { buffer_.reserve(kBlockSize + 256); }

JsonWriter::~JsonWriter() {
  // A writer left by an exception must not throw again from here; the stream keeps its state.
  try {
    Flush();
  } catch (...) {
  }
}

void JsonWriter::Flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void JsonWriter::FlushIfFull() {
  if (buffer_.size() >= kBlockSize) Flush();
}

void JsonWriter::Indent(std::size_t levels) { buffer_.append(2 * levels, ' '); }

// Every value, and every member's name, starts on its own line inside its container; a value
// after its member's name follows on the same line.
void JsonWriter::BeginValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  buffer_ += level.empty ? "\n" : ",\n";
  level.empty = false;
  Indent(levels_.size());
}

void JsonWriter::Open(char bracket, bool object) {
  BeginValue();
  buffer_ += bracket;
  levels_.push_back({object, true});
}

// Misplaced brackets and names are faults of the program, not of its input.
void JsonWriter::Close(char bracket) {
  if (levels_.empty() || levels_.back().object != (bracket == '}') || afterKey_) {
    throw std::logic_error("JSON writer: a bracket closes what was not opened");
  }
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) {
    buffer_ += '\n';
    Indent(levels_.size());
  }
  buffer_ += bracket;
  FlushIfFull();
}

void JsonWriter::BeginObject() { Open('{', true); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('[', false); }
void JsonWriter::EndArray() { Close(']'); }

JsonWriter& JsonWriter::Key(std::string_view latin1) {
  if (levels_.empty() || !levels_.back().object || afterKey_) {
    throw std::logic_error("JSON writer: a member's name outside an object");
  }
  BeginValue();
  Escaped(latin1);
  buffer_ += ": ";
  afterKey_ = true;
  return *this;
}

void JsonWriter::Text(std::string_view latin1) {
  BeginValue();
  Escaped(latin1);
  FlushIfFull();
}

void JsonWriter::Bool(bool value) {
  BeginValue();
  buffer_ += value ? "true" : "false";
}

void JsonWriter::Null() {
  BeginValue();
  buffer_ += "null";
}

namespace {

// Whether none of the eight bytes of word needs escaping: each is at least 0x20 and below 0x80,
// and none is '"' or '\\'. Names are nearly always plain, so most texts are looked at eight
// bytes a time and copied in one piece.
bool PlainWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  const auto hasZeroByte = [](std::uint64_t v) { return ((v - kOnes) & ~v & kHighs) != 0; };
  if ((word & kHighs) != 0) return false;                             // 0x80 and above
  if ((((word - kOnes * 0x20) & ~word) & kHighs) != 0) return false;  // below 0x20
  return !hasZeroByte(word ^ (kOnes * '"')) && !hasZeroByte(word ^ (kOnes * '\\'));
}

}  // namespace

void JsonWriter::Escaped(std::string_view latin1) {
  static constexpr char kHex[] = "0123456789abcdef";
  buffer_ += '"';
  std::size_t plain = 0;
  for (; plain + 8 <= latin1.size(); plain += 8) {
    std::uint64_t word;
    std::memcpy(&word, latin1.data() + plain, sizeof word);
    if (!PlainWord(word)) break;
  }
  while (plain < latin1.size() && kEscapes[static_cast<unsigned char>(latin1[plain])] == 0) ++plain;
  // The plain start is appended with the first escape, or whole at the end.
  std::size_t plainFrom = 0;
  for (std::size_t i = plain; i < latin1.size(); ++i) {
    const auto c = static_cast<unsigned char>(latin1[i]);
    const char escape = kEscapes[c];
    if (escape == 0) continue;
    buffer_.append(latin1.data() + plainFrom, i - plainFrom);
    plainFrom = i + 1;
    if (escape == 1) {
      buffer_ += static_cast<char>(0xC0 | (c >> 6));
      buffer_ += static_cast<char>(0x80 | (c & 0x3F));
    } else if (escape == 'u') {
      const char sequence[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      buffer_.append(sequence, sizeof sequence);
    } else {
      buffer_ += '\\';
      buffer_ += escape;
    }
  }
  buffer_.append(latin1.data() + plainFrom, latin1.size() - plainFrom);
  buffer_ += '"';
}

std::vector<std::optional<std::size_t>> MemberValues(const std::vector<std::string_view>& keys) {
  std::vector<std::optional<std::size_t>> values(keys.size());
  NameViewMap<std::size_t> first;
  first.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto [at, added] = first.try_emplace(keys[i], i);
    values[at->second] = i;
  }
  return values;
}

}  // namespace vantrel
