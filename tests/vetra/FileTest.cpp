/*
 * Exercises vetra::File and the file and text helpers next to it: open modes, text-mode reads,
 * seeking, attaching to an existing handle, refused second writers, moving and deleting, UTF-8
 * conversion, and the vetra.io log lines that failures leave. Each case builds its files in its
 * own ScratchFolder, so no case sees another's files. The tests that check log text point
 * main_log's buffer at a local string, and then set the capture back to null before comparing.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "FoundationTestSupport.h"
#include "vetra/File.h"
#include "vetra/Log.h"

using foundation_test::exists;
using foundation_test::read_all;
using foundation_test::ScratchFolder;
using foundation_test::write_all;
namespace mode = vetra::open_mode;

// Each row opens "f.txt" in one mode, with or without an existing "abc" file, and then writes "X"
// once. For example, out alone does not truncate, so "abc" becomes "Xbc", while out|app gives
// "abcX". Rows with trunc or app but no out must fail. So must in|out|app, whether or not the file
// exists.
TEST(File, OpenModesCreateKeepOrEmptyTheFile) {
  struct Case {
    int mode;
    bool existed;
    bool opens;
    const char* after;  // the file after writing "X" (null: no file)
  } cases[] = {
      {mode::in, true, true, "abc"},
      {mode::in, false, false, nullptr},
      {mode::out, true, true, "Xbc"},
      {mode::out, false, true, "X"},
      {mode::out | mode::app, true, true, "abcX"},
      {mode::out | mode::app, false, true, "X"},
      {mode::in | mode::out, true, true, "Xbc"},
      {mode::in | mode::out, false, true, "X"},
      {mode::out | mode::trunc, true, true, "X"},
      {mode::out | mode::trunc, false, true, "X"},
      {mode::in | mode::out | mode::trunc, true, true, "X"},
      {mode::in | mode::out | mode::trunc, false, true, "X"},
      {mode::out | mode::ate, true, true, "abcX"},
      {mode::out | mode::binary, true, true, "Xbc"},
      {0, false, false, nullptr},
      {mode::trunc, false, false, nullptr},
      {mode::app, false, false, nullptr},
      {mode::in | mode::trunc, false, false, nullptr},
      {mode::in | mode::out | mode::app, false, false, nullptr},
      {mode::in | mode::out | mode::app, true, false, "abc"},
  };
  for (const auto& c : cases) {
    // A fresh folder per row means "existed" is the only thing that decides whether the file is
    // there before the open.
    ScratchFolder folder;
    const std::string path = folder / "f.txt";
    if (c.existed) write_all(path, "abc");
    vetra::File file;
    EXPECT_EQ(file.open(path.c_str(), c.mode), c.opens) << "mode " << c.mode;
    if (c.opens) {
      EXPECT_EQ(file.mode(), c.mode);
      // Only modes with out accept the byte; an in-only open reports 0 written and leaves "abc" as
      // it was.
      EXPECT_EQ(file.write("X", 1), (c.mode & mode::out) ? 1 : 0) << "mode " << c.mode;
      EXPECT_TRUE(file.close());
      EXPECT_EQ(file.mode(), 0);
    }
    // Runs for every row: closing a file that is already closed, or was never opened, returns
    // false.
    EXPECT_FALSE(file.close());
    // A null "after" means the failed open must not have created the file.
    if (c.after) EXPECT_EQ(read_all(path), c.after) << "mode " << c.mode;
    else EXPECT_FALSE(exists(path)) << "mode " << c.mode;
  }
}

// Seek returns the new position, but in app mode each write still lands after the current end, so
// "Y" and "Z" follow "abc".
TEST(File, AppendWritesAtTheEndEvenAfterASeek) {
  ScratchFolder folder;
  const std::string path = folder / "a.txt";
  write_all(path, "abc");
  vetra::File file;
  ASSERT_TRUE(file.open(path.c_str(), mode::out | mode::app));
  EXPECT_EQ(file.seek(0, 0), 0);
  EXPECT_EQ(file.write("Y", 1), 1);
  EXPECT_EQ(file.seek(1, 0), 1);
  EXPECT_EQ(file.write("Z", 1), 1);
  file.close();
  EXPECT_EQ(read_all(path), "abcYZ");
}

// Text mode turns "\r\n" into "\n" and keeps a lone "\r". It also ends the data at byte 0x1a, and
// the next read returns nothing too. With "x\r\ny" and a read of 2, only "x" comes back: the "\r"
// is held until the next read shows a "\n" after it. In "a\r", nothing follows the "\r", so it is
// returned as is.
TEST(File, TextModeReads) {
  struct Case {
    const char* bytes;
    int mode;
    std::vector<int> counts;  // one read of each count, in turn
    std::vector<std::string> reads;
  } cases[] = {
      {"a\r\nb", mode::in, {10}, {"a\nb"}},
      {"a\r\nb", mode::in | mode::binary, {10}, {"a\r\nb"}},
      {"x\r\ny", mode::in, {2, 10}, {"x", "\ny"}},
      {"\r\nz", mode::in, {1, 10}, {"", "\nz"}},
      {"a\rb", mode::in, {10}, {"a\rb"}},
      {"a\r", mode::in, {2, 10}, {"a\r", ""}},
      {"ab\x1a" "cd", mode::in, {10, 10}, {"ab", ""}},
      {"ab\x1a" "cd", mode::in | mode::binary, {10}, {"ab\x1a" "cd"}},
      {"", mode::in, {10}, {""}},
  };
  for (const auto& c : cases) {
    ScratchFolder folder;
    const std::string path = folder / "t.txt";
    write_all(path, c.bytes);
    vetra::File file;
    ASSERT_TRUE(file.open(path.c_str(), c.mode));
    for (std::size_t i = 0; i < c.counts.size(); ++i) {
      // The buffer is zeroed and the string is built from the returned count n, so only the bytes
      // actually read are compared.
      char buffer[16] = {};
      const int n = file.read(buffer, c.counts[i]);
      EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), c.reads[i])
          << "bytes " << c.bytes << " read " << i;
    }
  }
  // text_size gives the size a text-mode write would take. Each "\n" counts as two bytes, so
  // "a\nb\n" (4 bytes) gives 6; binary mode leaves it at 4.
  EXPECT_EQ(vetra::AbstractFile::text_size(mode::in, "a\nb\n", 4), 6);
  EXPECT_EQ(vetra::AbstractFile::text_size(mode::in | mode::binary, "a\nb\n", 4), 4);
}

// Origin 0 is the start, 1 the current position and 2 the end; origin 3 is refused. A result
// before the start returns -1 and leaves the position unchanged. After seek(2,1), seek(-3,1)
// fails, and seek(-2,1) then gives 0 because the position is still 2. A position past the end is
// allowed, and a read there returns 0.
TEST(File, SeekChecksTheOriginAndTheStart) {
  ScratchFolder folder;
  const std::string path = folder / "s.bin";
  write_all(path, "abc");
  vetra::File file;
  ASSERT_TRUE(file.open(path.c_str(), mode::in | mode::binary));
  EXPECT_EQ(file.size(), 3u);
  EXPECT_EQ(file.seek(-4, 2), -1);
  EXPECT_EQ(file.seek(-3, 2), 0);
  EXPECT_EQ(file.seek(-1, 0), -1);
  EXPECT_EQ(file.seek(0, 0), 0);
  EXPECT_EQ(file.seek(2, 1), 2);
  EXPECT_EQ(file.seek(-3, 1), -1);
  EXPECT_EQ(file.seek(-2, 1), 0);
  EXPECT_EQ(file.seek(0, 3), -1);
  EXPECT_EQ(file.seek(5, 0), 5);
  char c;
  EXPECT_EQ(file.read(&c, 1), 0);
}

// attach refuses the invalid handle and a second attach while one is held. Close returns true but
// leaves the handle open: the later platform write of "c" succeeds, and the file ends as "abc".
TEST(File, AnAttachedHandleStaysOpenAfterClose) {
  ScratchFolder folder;
  const std::string path = folder / "h.txt";
  const platform::FileHandle handle = platform::file_open(
      path.c_str(), platform::FileAccess::write, platform::FileCreation::open_or_create);
  ASSERT_NE(handle, platform::invalid_file_handle);
  {
    vetra::File file;
    EXPECT_FALSE(file.attach(platform::invalid_file_handle, mode::out));
    ASSERT_TRUE(file.attach(handle, mode::out));
    EXPECT_FALSE(file.attach(handle, mode::out));
    EXPECT_EQ(file.write("ab", 2), 2);
    EXPECT_TRUE(file.close());
  }
  EXPECT_EQ(platform::file_write(handle, "c", 1), 1);
  EXPECT_TRUE(platform::file_close(handle));
  EXPECT_EQ(read_all(path), "abc");
}

// A missing file opened for reading logs a warning; a missing folder opened for writing logs an
// error. A successful open logs an info line. Opening again while open fails and logs nothing.
// system_error keeps the errno value, here ENOENT.
TEST(File, FailuresAreRecordedOnVetraIo) {
  ScratchFolder folder;
  std::string text;
  vetra::main_log().buffer().set_capture(&text);
  const std::string missing = folder / "missing.txt";
  const std::string nowhere = folder / "no/such/dir.txt";
  const std::string present = folder / "here.txt";
  write_all(present, "x");
  {
    vetra::File file;
    EXPECT_FALSE(file.open(missing.c_str(), mode::in));
    EXPECT_EQ(file.system_error().code(), static_cast<std::uint32_t>(ENOENT));
    EXPECT_FALSE(file.open(nowhere.c_str(), mode::out));
    EXPECT_TRUE(file.open(present.c_str(), mode::in));
    EXPECT_FALSE(file.open(present.c_str(), mode::in));
  }
  vetra::main_log().buffer().set_capture(nullptr);
  EXPECT_EQ(text, "[vetra.io] warning: '" + missing +
                      "' open failed: No such file or directory\n"
                      "[vetra.io] error: '" + nowhere +
                      "' open failed: No such file or directory\n"
                      "[vetra.io] '" + present + "' file opened.\n");
}

// While one writer holds the file, a second writer gets the platform's sharing-violation code, a
// reader is still admitted, and delete_file fails. Once the writer closes, the second writer can
// open the file.
TEST(File, ASecondWriterIsRefusedReadersAreNot) {
  ScratchFolder folder;
  const std::string path = folder / "shared.txt";
  vetra::File writer, second, reader;
  ASSERT_TRUE(writer.open(path.c_str(), mode::out));
  EXPECT_FALSE(second.open(path.c_str(), mode::out | mode::trunc));
  EXPECT_EQ(second.system_error().code(), platform::error_sharing_violation());
  EXPECT_TRUE(reader.open(path.c_str(), mode::in));
  EXPECT_FALSE(vetra::delete_file(path.c_str()));
  writer.close();
  EXPECT_TRUE(second.open(path.c_str(), mode::out | mode::trunc));
}

// move_file creates the missing x/y folders. It refuses to move onto an existing target, which
// keeps "A". delete_file returns false for a file that is already gone and for a folder.
TEST(File, MoveCreatesTheTargetsFoldersAndNeverReplaces) {
  ScratchFolder folder;
  write_all(folder / "a.txt", "A");
  write_all(folder / "b.txt", "B");
  const std::string target = folder / "x/y/z.txt";
  EXPECT_TRUE(vetra::move_file((folder / "a.txt").c_str(), target.c_str()));
  EXPECT_EQ(read_all(target), "A");
  EXPECT_FALSE(vetra::path_exists((folder / "a.txt").c_str()));
  EXPECT_FALSE(vetra::move_file((folder / "b.txt").c_str(), target.c_str()));
  EXPECT_EQ(read_all(target), "A");
  EXPECT_TRUE(vetra::path_exists((folder / "x").c_str()));
  EXPECT_TRUE(vetra::delete_file(target.c_str()));
  EXPECT_FALSE(vetra::delete_file(target.c_str()));
  EXPECT_FALSE(vetra::delete_file((folder / "x").c_str()));
}

// wide_to_multibyte returns a positive count and gives the exact UTF-8 bytes. multibyte_to_wide
// returns the number of wide characters, name.size().
TEST(TextConversion, Utf8RoundTripsAndDamagedInput) {
  const std::wstring name = L"Zo\u00eb \u0416\u0435\u043d\u044f \u82b1 \U0001F338";
  std::string narrow;
  ASSERT_GT(vetra::wide_to_multibyte(name.c_str(), narrow), 0);
  EXPECT_EQ(narrow, "Zo\xc3\xab \xd0\x96\xd0\xb5\xd0\xbd\xd1\x8f \xe8\x8a\xb1 \xf0\x9f\x8c\xb8");
  std::wstring back;
  EXPECT_EQ(vetra::multibyte_to_wide(narrow.data(), static_cast<int>(narrow.size()), back),
            static_cast<int>(name.size()));
  EXPECT_EQ(back, name);

  // A lone surrogate cannot be encoded, so the result is -1. An invalid byte and a sequence cut
  // off at the end each become one U+FFFD, so 5 bytes give 4 characters. Null input returns -1.
  const wchar_t lone_surrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
  EXPECT_EQ(vetra::wide_to_multibyte(lone_surrogate, narrow), -1);
  EXPECT_EQ(vetra::multibyte_to_wide("a\xff" "b\xe8\x8a", 5, back), 4);
  EXPECT_EQ(back, std::wstring(L"a\uFFFDb\uFFFD"));
  EXPECT_EQ(vetra::multibyte_to_wide(nullptr, 3, back), -1);
}

TEST(File, ReadWriteAndFlushFailuresAreRecordedAndReportedByResult) {
  // A pipe's ends, attached the wrong way round, fail every call; a pipe
  // cannot be flushed to a disk.
  int ends[2];
  // ends[0] is the read end and ends[1] the write end; the test attaches them the other way round.
  ASSERT_EQ(::pipe(ends), 0);
  std::string text;
  vetra::main_log().buffer().set_capture(&text);
  {
    vetra::File reader_end, writer_end;
    ASSERT_TRUE(reader_end.attach(ends[0], mode::out | mode::binary));
    ASSERT_TRUE(writer_end.attach(ends[1], mode::in));
    EXPECT_EQ(reader_end.write("abc", 3), 0);
    EXPECT_EQ(reader_end.system_error().code(), static_cast<std::uint32_t>(EBADF));
    char buffer[4];
    // The read fails and logs an error, but its errno is not checked here; the flush on the same
    // file then records EINVAL.
    EXPECT_EQ(writer_end.read(buffer, 4), 0);
    EXPECT_FALSE(writer_end.flush());
    EXPECT_EQ(writer_end.system_error().code(), static_cast<std::uint32_t>(EINVAL));
    // Close succeeds but, like any attached handle here, leaves the descriptor open, so the test
    // closes both ends itself. The flush after closing returns false and adds no log line: only
    // three lines are expected.
    EXPECT_TRUE(reader_end.close());
    EXPECT_FALSE(reader_end.flush());
  }
  vetra::main_log().buffer().set_capture(nullptr);
  EXPECT_EQ(text,
            "[vetra.io] error: writing failed: Bad file descriptor\n"
            "[vetra.io] error: reading failed: Bad file descriptor\n"
            "[vetra.io] error: flush failed: Invalid argument\n");
  ::close(ends[0]);
  ::close(ends[1]);
}
