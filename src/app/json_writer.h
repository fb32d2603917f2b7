#pragma once
// The report's JSON, written as it is produced instead of built as a tree first: on the largest
// projects the tree cost more than the whole analysis.
//
// The layout is the one the report has always had, so that scripts and diffs of earlier output
// keep working: members and elements each on their own line, indented by two spaces per level,
// `"key": value`, `{}` and `[]` for empty containers, no newline after the last closing bracket.
// Text values are the files' bytes, each byte one code point (Latin-1), written as UTF-8;
// quotation mark, backslash and control characters are escaped (\b \f \n \r \t, else \u00xx),
// everything else, DEL included, is written as it is.

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class JsonWriter {
 public:
  // Writes to out in blocks; what is still buffered is written by Flush or the destructor.
  explicit JsonWriter(std::ostream& out);
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();

  // The name of the next member of the open object; its value is written next.
  JsonWriter& Key(std::string_view latin1);

  // Values. Texts are file bytes (see above); an empty optional is written as null.
  void Text(std::string_view latin1);
  void Text(const std::string& latin1) { Text(std::string_view(latin1)); }
  void Text(const char* latin1) { Text(std::string_view(latin1)); }
  void Bool(bool value);
  void Null();
  template <std::integral T>
  void Number(T value) {
    if constexpr (std::same_as<T, bool>) {
      Bool(value);
    } else {
      BeginValue();
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
      buffer_.append(digits, end);
      FlushIfFull();
    }
  }
  template <std::integral T>
  void Number(const std::optional<T>& value) {
    value ? Number(*value) : Null();
  }
  void Text(const std::optional<std::string>& latin1) { latin1 ? Text(*latin1) : Null(); }

  // An array of texts (any range of what converts to std::string_view).
  template <class Texts>
  void TextArray(const Texts& texts) {
    BeginArray();
    for (std::string_view text : texts) Text(text);
    EndArray();
  }

  void Flush();

 private:
  struct Level {
    bool object = false;
    bool empty = true;
  };

  void BeginValue();
  void Open(char bracket, bool object);
  void Close(char bracket);
  void Indent(std::size_t levels);
  void Escaped(std::string_view latin1);
  void FlushIfFull();

  std::ostream& out_;
  std::string buffer_;
  std::vector<Level> levels_;
  bool afterKey_ = false;
};

// An object keyed by names may be given a name twice (the same --global asked for twice, a name
// the listing holds twice). Such a name is one member, at the place of its first occurrence with
// the value of its last, as the report has always written it. For each position of keys: the
// position whose value the member there takes, or nullopt where the name came earlier.
std::vector<std::optional<std::size_t>> MemberValues(const std::vector<std::string_view>& keys);

}  // namespace vantrel
