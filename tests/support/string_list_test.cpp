// A loaded list's lines view the file's bytes, every other entry owns its own. These cases copy,
// change and drop lists in the orders that would leave a view dangling if ownership were wrong
// (the sanitizer build turns a read of freed memory into a failure).

#include "support/string_list.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/errors.h"
#include "support/tuv_strings.h"
#include "testing/temp_folder.h"

namespace vantrel {
namespace {

using Lines = std::vector<std::string>;

class LoadedList : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) const {
    return folder_.Write(name, bytes);
  }
  // Reuses one file name, so a second call in a test replaces the file that an earlier list was
  // loaded from.
  StringList Load(const std::string& bytes) const {
    StringList list;
    list.LoadFromFile(Write("loaded.txt", bytes));
    return list;
  }

  testing::TempFolder folder_{"vantrel_string_list"};
};

// The copies are taken after the Put, so they hold loaded and owned entries together. The reload
// and the second Put must not show in them, and the inner block destroys both source lists before
// the checks.
TEST_F(LoadedList, CopiesOutliveTheOriginalItsReloadAndItsChanges) {
  StringList assigned;
  StringList viaAssign(Lines{"stale"});
  {
    StringList original = Load("alpha\r\nbeta\r\ngamma");
    original.Put(1, "BETA");
    assigned = original;
    const StringList constructed(original);
    viaAssign.Assign(constructed);
    original.LoadFromFile(Write("other.txt", "other\n"));
    original.Put(0, "changed");
  }
  EXPECT_EQ(assigned.Lines(), (Lines{"alpha", "BETA", "gamma"}));
  EXPECT_EQ(viaAssign.Lines(), (Lines{"alpha", "BETA", "gamma"}));
}

TEST_F(LoadedList, PutAndAddMayTakeViewsOfTheListItself) {
  StringList list = Load("  padded  \nsecond\n");
  // The argument views the very entry being replaced, so its text must be copied before the old
  // entry is let go.
  list.Put(0, TrimView(list[0]));
  list.Put(1, "owned text");
  // The same with an owned entry: dropping the six characters of "owned " leaves "text".
  list.Put(1, list[1].substr(6));
  // Enough additions to move the entries to new room more than once.
  for (std::size_t i = 0; i < 100; ++i) list.Add(list[i % 2]);
  ASSERT_EQ(list.Count(), 102u);
  EXPECT_EQ(list[0], "padded");
  EXPECT_EQ(list[1], "text");
  EXPECT_EQ(list[100], "padded");
  EXPECT_EQ(list[101], "text");

  StringList trimmed = Load(" a \r\n\tb\r\n");
  TrimLines(trimmed, TrimEach);
  EXPECT_EQ(trimmed.Lines(), (Lines{"a", "b"}));
}

TEST_F(LoadedList, EditsKeepOrderDuplicatesAndTheLookupIgnoringCase) {
  StringList list = Load("b\na\nb\nA\n");
  EXPECT_EQ(list.IndexOf("A"), 1);
  EXPECT_EQ(list.IndexOf("B"), 0);
  // From b, a, b, A the exchange gives a, b, b, A, the deletion a, b, A, and the addition a, b, A,
  // b.
  list.Exchange(0, 1);
  list.Delete(2);
  list.Add("b");
  EXPECT_EQ(list.Lines(), (Lines{"a", "b", "A", "b"}));
  EXPECT_EQ(list.IndexOf("a"), 0);
  list.Delete(0);
  EXPECT_EQ(list.IndexOf("a"), 1);

  list.Clear();
  EXPECT_TRUE(list.Empty());
  list.Add("again");
  EXPECT_EQ(list.Lines(), (Lines{"again"}));
}

TEST_F(LoadedList, MovedAndSelfAssignedListsKeepTheirEntries) {
  StringList list = Load("one\ntwo\n");
  list.Add("three");
  StringList moved(std::move(list));
  // Assigning through a reference makes this a self-assignment that compilers do not warn about.
  StringList& alias = moved;
  moved = alias;
  EXPECT_EQ(moved.Lines(), (Lines{"one", "two", "three"}));

  StringList target(Lines{"old"});
  target = std::move(moved);
  EXPECT_EQ(target.Lines(), (Lines{"one", "two", "three"}));
}

TEST_F(LoadedList, AFailedLoadLeavesLoadedAndOwnEntriesAsTheyWere) {
  StringList list = Load("x\r\ny\r\n");
  list.Put(0, "own");
  list.Add("added");
  EXPECT_THROW(list.LoadFromFile(folder_.Path("missing.txt")), FileOpenError);
  // A folder must fail just as a missing file does, and neither failure may touch the list.
  EXPECT_THROW(list.LoadFromFile(folder_.Root().string()), FileOpenError);
  EXPECT_EQ(list.Lines(), (Lines{"own", "y", "added"}));
}

TEST_F(LoadedList, EqualityComparesTextNotWhereItIsKept) {
  StringList loaded = Load("a\n\nb\n");
  const StringList built(Lines{"a", "", "b"});
  EXPECT_EQ(loaded, built);
  // Replaces a loaded entry with an owned one of the same text, so equality must still hold.
  loaded.Put(0, std::string("a"));
  EXPECT_EQ(loaded, built);
  loaded.Put(1, "x");
  EXPECT_FALSE(loaded == built);
}

}  // namespace
}  // namespace vantrel
