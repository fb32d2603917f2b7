#include "support/name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/string_list.h"
#include "support/tuv_strings.h"

namespace vantrel {
namespace {

struct FoldCase {
  std::string a;
  std::string b;
  bool exact;
  bool upper;
  bool latin1;
};

// Each policy must agree with the comparison it stands in for, and names it takes as equal
// must hash alike (otherwise a lookup misses a name that is there).
TEST(NameTable, PoliciesAgreeWithTheirComparisons) {
  const std::vector<FoldCase> cases = {
      {"Motor", "Motor", true, true, true},
      {"Motor", "MOTOR", false, true, true},
      {"motor_start", "MOTOR_START", false, true, true},
      {"Motor", "Motor ", false, false, false},
      {"", "", true, true, true},
      // Latin-1 letters fold only under the string list's lookup.
      {"\xE9t\xE9", "\xC9T\xC9", false, false, true},
      // The division sign has no upper case; the multiplication sign is no lower case of it.
      {"\xF7", "\xD7", false, false, false},
      // "[" and "{" differ by the case bit but are no letters.
      {"a[", "A{", false, false, false},
      {std::string("a\0b", 3), std::string("A\0B", 3), false, true, true},
      // Longer than a word, and words mixing ASCII and Latin-1 bytes.
      {"motor_start_speed_limit", "MOTOR_START_SPEED_LIMIT", false, true, true},
      {"motor_start_speed_limiT", "MOTOR_START_SPEED_LIMIX", false, false, false},
      {"abcdefg\xE9hij", "ABCDEFG\xC9HIJ", false, false, true},
      {"abcdefg\xE9hij", "ABCDEFG\xE9HIJ", false, true, true},
      // The bytes beside the letters: "@" and "[" around the upper case, "`" and "{" around
      // the lower case.
      {"@[`{@[`{@", "`{@[`{@[`", false, false, false},
      {"az_AZ_az_AZ", "AZ_az_AZ_az", false, true, true},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(NameEqual<ExactFold>{}(c.a, c.b), c.exact);
    EXPECT_EQ(NameEqual<UpperFold>{}(c.a, c.b), c.upper);
    EXPECT_EQ(NameEqual<Latin1Fold>{}(c.a, c.b), c.latin1);
    EXPECT_EQ(NameEqual<UpperFold>{}(c.a, c.b), EqualsUpper(c.a, c.b));
    EXPECT_EQ(NameEqual<Latin1Fold>{}(c.a, c.b), EqualsIgnoringCaseLatin1(c.a, c.b));
    if (c.exact) {
      EXPECT_EQ(NameHash<ExactFold>{}(c.a), NameHash<ExactFold>{}(c.b));
    }
    if (c.upper) {
      EXPECT_EQ(NameHash<UpperFold>{}(c.a), NameHash<UpperFold>{}(c.b));
    }
    if (c.latin1) {
      EXPECT_EQ(NameHash<Latin1Fold>{}(c.a), NameHash<Latin1Fold>{}(c.b));
    }
  }
}

// The folding policies compare and hash eight bytes at a time: every pair of bytes, at a place
// in the first word and in the last, short, one, must compare as the byte-by-byte folding does,
// and names that compare equal must hash alike.
template <class Policy>
void CheckEveryBytePair() {
  const std::string base = "Motor_Start_x";  // 13 bytes: a whole word and five more
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const bool equal = Policy::Fold(static_cast<unsigned char>(a)) ==
                         Policy::Fold(static_cast<unsigned char>(b));
      for (const std::size_t at : {std::size_t{3}, std::size_t{11}}) {
        std::string x = base;
        std::string y = base;
        x[at] = static_cast<char>(a);
        y[at] = static_cast<char>(b);
        ASSERT_EQ(NameEqual<Policy>{}(x, y), equal) << a << " " << b << " at " << at;
        if (equal) {
          ASSERT_EQ(NameHash<Policy>{}(x), NameHash<Policy>{}(y)) << a << " " << b;
        }
      }
    }
  }
}

TEST(NameTable, WordAtATimeAgreesWithEachByte) {
  CheckEveryBytePair<UpperFold>();
  CheckEveryBytePair<Latin1Fold>();
}

TEST(NameTable, InsertKeepsTheFirstValueAndLooksUpByView) {
  NameMap<int, UpperFold> map;
  auto [first, isNew] = InsertName(map, "Motor", 1);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(*first, 1);
  auto [again, againNew] = InsertName(map, "MOTOR", 2);
  EXPECT_FALSE(againNew);
  EXPECT_EQ(*again, 1);
  *again = 3;  // the caller may change the stored value
  const std::string text = "xmotorx";
  const int* found = FindName(map, std::string_view(text).substr(1, 5));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, 3);
  EXPECT_EQ(FindName(map, "Moto"), nullptr);
  EXPECT_EQ(map.size(), 1u);

  NameSet<ExactFold> set;
  EXPECT_TRUE(InsertName(set, "a"));
  EXPECT_FALSE(InsertName(set, "a"));
  EXPECT_TRUE(InsertName(set, "A"));
}

TEST(NameTable, CopyOwnsItsKeys) {
  NameSet<UpperFold> copy;
  {
    std::string name = "Counter";
    NameSet<UpperFold> original;
    InsertName(original, name);
    copy = original;
    name.assign("xxxxxxx");
  }
  EXPECT_TRUE(copy.contains("COUNTER"));
}

TEST(NameTable, ListIndexGivesTheFirstEntryAsTheListLookupDoes) {
  const StringList list(std::vector<std::string>{"b", "\xE9t\xE9", "A", "a", "\xC9T\xC9", "", ""});
  const ListIndex index(list);
  for (const std::string_view text :
       {"a", "A", "b", "B", "\xC9t\xE9", "", "c", " a", "\xF7", "\xE9t\xE9 "}) {
    EXPECT_EQ(index.IndexOf(text), list.IndexOf(text)) << text;
  }
}

}  // namespace
}  // namespace vantrel
