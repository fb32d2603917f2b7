// The folders tests, benchmarks and fuzzers write to: each one new, even beside another of the
// same name prefix or a leftover, and gone with everything in it at the end.

#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, EachIsANewFolderUnderTheSystemsTemporaryFolder) {
  const TempFolder first("vantrel_temp_folder_test");
  const TempFolder second("vantrel_temp_folder_test");
  EXPECT_NE(first.Root(), second.Root());
  for (const TempFolder* folder : {&first, &second}) {
    EXPECT_TRUE(fs::is_directory(folder->Root()));
    EXPECT_TRUE(fs::is_empty(folder->Root()));
    // Both with one trailing separator: the system may give its temporary folder with one.
    EXPECT_EQ((folder->Root().parent_path() / "").lexically_normal(),
              (fs::temp_directory_path() / "").lexically_normal());
    EXPECT_TRUE(folder->Root().filename().string().starts_with("vantrel_temp_folder_test_"))
        << folder->Root();
  }
}

TEST(TempFolder, GoesWithItsFilesAndFoldersAndLeavesOthersAlone) {
  // Held in an optional so that reset() can run the destructor in the middle of the test, while
  // the neighbour with the same prefix is still alive to be checked.
  std::optional<TempFolder> folder(std::in_place, "vantrel_temp_folder_test");
  const TempFolder neighbour("vantrel_temp_folder_test");
  // A copy of the path, because the folder object cannot be asked for its root once it has been
  // reset.
  const fs::path root = folder->Root();
  folder->Write("a.txt", "a");
  fs::create_directories(root / "sub" / "deeper");
  // The unnamed stream closes at the end of this statement, so the file is complete and no longer
  // open when the folder is removed.
  std::ofstream(root / "sub" / "deeper" / "b.txt") << "b";
  folder.reset();
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(fs::is_directory(neighbour.Root()));
}

TEST(TempFolder, WriteKeepsTheBytesReplacesTheFileAndReturnsItsPath) {
  const TempFolder folder;
  // The explicit length keeps the zero byte in the middle, where the constructor without a length
  // would stop. The literal spells out 18 characters; the 19th is its own closing zero, so the
  // content also ends in a zero byte.
  const std::string bytes("line\r\nNUL \0 and \xFF\r", 19);
  // This first content has 22 bytes against the 19 written next, so a write that did not truncate
  // would leave three old bytes behind and fail the comparison below.
  EXPECT_EQ(folder.Write("f.bin", "a longer first content"), folder.Path("f.bin"));
  EXPECT_EQ(folder.Write("f.bin", bytes), (folder.Root() / "f.bin").string());
  EXPECT_EQ(ReadText(folder.Root() / "f.bin"), bytes);
  folder.Remove("f.bin");
  EXPECT_FALSE(fs::exists(folder.Root() / "f.bin"));
}

TEST(TempFolder, AFileThatCannotBeWrittenThrowsWithItsPath) {
  const TempFolder folder;
  // A file stands where its folder would be.
  folder.Write("plain", "x");
  // A try block instead of EXPECT_THROW, because the message has to be searched for the path.
  try {
    folder.Write("plain/f.txt", "x");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(folder.Path("plain/f.txt")), std::string::npos)
        << e.what();
  }
}

TEST(TempFolder, ANameWithFoldersGetsThem) {
  const TempFolder folder;
  // Neither src nor src/lib exists yet, so Write has to create both levels.
  folder.Write("src/lib/Unit.mpas", "unit Unit;");
  EXPECT_EQ(ReadText(folder.Root() / "src" / "lib" / "Unit.mpas"), "unit Unit;");
}

TEST(TempFolder, CopyFromCopiesFilesAndFolders) {
  const TempFolder source;
  source.Write("top.txt", "top");
  fs::create_directories(source.Root() / "sub");
  source.Write("sub/inner.txt", "inner");
  const TempFolder copy;
  // The contents land directly in the copy's root, with no extra level named after the source
  // folder.
  copy.CopyFrom(source.Root());
  EXPECT_EQ(ReadText(copy.Root() / "top.txt"), "top");
  EXPECT_EQ(ReadText(copy.Root() / "sub" / "inner.txt"), "inner");
}

// An empty result therefore does not tell a missing file from an empty one, which is why the
// removal checks above ask fs::exists.
TEST(ReadText, OfAMissingFileIsEmpty) {
  const TempFolder folder;
  EXPECT_EQ(ReadText(folder.Root() / "missing.txt"), "");
}

}  // namespace
}  // namespace vantrel::testing
