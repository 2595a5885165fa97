// The file stream buffer over a counting in-memory file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

#include "FoundationTestSupport.h"
#include "vetra/FileBuf.h"

namespace {

using vetra::open_mode::binary;
using vetra::open_mode::in;
using vetra::open_mode::out;

// An in-memory file that counts its reads and writes.
class MemoryFile : public vetra::AbstractFile {
public:
    // The file's contents; position is the one cursor shared by reads, writes and seeks.
    std::string data;
    int position = 0;
    int reads = 0;
    int writes = 0;
    // Only non-empty reads are recorded, so the buffer's refill sizes can be compared while
    // end-of-file probes are left out.
    std::vector<int> read_sizes;

    void start(int mode) { open("memory", mode); }

protected:
    bool do_open(const char*, int) override { return true; }
    bool do_close() override { return true; }
    std::uint32_t do_size() override { return static_cast<std::uint32_t>(data.size()); }
    bool do_flush() override { return true; }
    int do_read(void* buffer, int count) override {
        ++reads;
        // Clamps to what is left after position and never goes below zero; for example, 10000
        // bytes at position 8192 with count 4096 gives 1808.
        const int n = std::max(0, std::min(count, static_cast<int>(data.size()) - position));
        std::memcpy(buffer, data.data() + position, static_cast<std::size_t>(n));
        position += n;
        if (n > 0) read_sizes.push_back(n);
        return n;
    }
    int do_write(const void* bytes, int count) override {
        ++writes;
        // Grows data when a write runs past its end, so a write after a seek overwrites in place
        // and a write at the end appends.
        if (static_cast<std::size_t>(position + count) > data.size()) data.resize(static_cast<std::size_t>(position + count));
        std::memcpy(&data[static_cast<std::size_t>(position)], bytes, static_cast<std::size_t>(count));
        position += count;
        return count;
    }
    int do_seek(int offset, int origin) override {
        // Origin 0 is the start, 1 the current position, and any other value the end. A target
        // before 0 returns -1 and leaves position unchanged.
        const int base = origin == 0 ? 0 : origin == 1 ? position : static_cast<int>(data.size());
        if (base + offset < 0) return -1;
        position = base + offset;
        return position;
    }
    const vetra::ErrorInfo& do_error_info() const override { return error_; }

private:
    vetra::ErrorInfo error_;
};

// Repeats the alphabet so the character at any offset can be worked out; for example,
// pattern(100)[15] is p.
std::string pattern(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// file is declared before buf, so buf is destroyed first, while the file it points to still
// exists.
struct Fixture {
    explicit Fixture(const std::string& content, int mode) {
        file.data = content;
        file.start(mode);
        buf.set_file(&file);
    }
    MemoryFile file;
    vetra::io::BasicFileBuf buf;
};

}  // namespace

TEST(FileBuf, TenThousandBytesComeInThreeRefills) {
    Fixture f(pattern(10000), in | binary);
    std::istream s(&f.buf);
    std::string got((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, pattern(10000));
    // Refills of 4096 bytes: 4096 + 4096 + 1808 = 10000.
    EXPECT_EQ(f.file.read_sizes, (std::vector<int>{4096, 4096, 1808}));
}

TEST(FileBuf, InputOnlyBufferRefusesWrites) {
    Fixture f("abc", in | binary);
    EXPECT_EQ(f.buf.sputc('x'), EOF);
    EXPECT_EQ(f.file.data, "abc");
}

TEST(FileBuf, SeekFromCurrentWhileReading) {
    Fixture f(pattern(100), in | binary);
    char first[10];
    // One refill pulls all 100 bytes, leaving the file at position 100, yet the buffer reports 10:
    // the file position minus the 90 buffered characters not yet taken.
    ASSERT_EQ(f.buf.sgetn(first, 10), 10);
    EXPECT_EQ(f.file.position, 100);
    // The logical position stands the unread characters before the file's.
    EXPECT_EQ(f.buf.pubseekoff(0, std::ios_base::cur, std::ios_base::in), 10);
    EXPECT_EQ(f.buf.pubseekoff(5, std::ios_base::cur, std::ios_base::in), 15);
    EXPECT_EQ(f.file.reads, 1);  // moved inside the buffered characters
    EXPECT_EQ(f.buf.sgetc(), pattern(100)[15]);
    // Seeking from the end gives 100 - 3 = 97.
    EXPECT_EQ(f.buf.pubseekoff(-3, std::ios_base::end, std::ios_base::in), 97);
    EXPECT_EQ(f.buf.sgetc(), pattern(100)[97]);
}

TEST(FileBuf, NonZeroSeekInTextModeIsRefused) {
    Fixture f("line\nline\n", in);
    // Text mode accepts only offset 0 and refuses this seek with -1.
    EXPECT_EQ(f.buf.pubseekoff(2, std::ios_base::beg, std::ios_base::in), std::streampos(-1));
    EXPECT_EQ(f.buf.pubseekoff(0, std::ios_base::beg, std::ios_base::in), 0);
}

TEST(FileBuf, OnePutBackBeforeFreshText) {
    Fixture f("xyz", in | binary);
    ASSERT_EQ(f.buf.sgetc(), 'x');  // fills the get area, position at its start
    // There is room for just one character before the start of the get area, so the second putback
    // fails.
    EXPECT_EQ(f.buf.sputbackc('Q'), 'Q');
    EXPECT_EQ(f.buf.sputbackc('R'), EOF);
    std::string rest;
    for (int c = f.buf.sbumpc(); c != EOF; c = f.buf.sbumpc()) rest += static_cast<char>(c);
    EXPECT_EQ(rest, "Qxyz");
}

TEST(FileBuf, SetbufAfterFirstReadChangesNothing) {
    Fixture f(pattern(5000), in | binary);
    f.buf.sgetc();
    char small[8];
    // The buffer size is fixed by the first fill, so the later reads come as 4096 and then the
    // remaining 904.
    f.buf.pubsetbuf(small, sizeof small);
    char rest[5000];
    EXPECT_EQ(f.buf.sgetn(rest, 5000), 5000);
    EXPECT_EQ(f.file.read_sizes, (std::vector<int>{4096, 904}));
}

TEST(FileBuf, WritesOncePerBufferAndPatchesAfterSeek) {
    Fixture f("", out | binary);
    const std::string text = pattern(5000);
    ASSERT_EQ(f.buf.sputn(text.data(), 5000), 5000);
    // The 5000 bytes reach the file in a single write; the ZZ written after the seek to 10
    // overwrites bytes 10 and 11 once synced.
    EXPECT_EQ(f.file.writes, 1);
    EXPECT_EQ(f.buf.pubseekpos(10, std::ios_base::out), 10);
    f.buf.sputn("ZZ", 2);
    EXPECT_EQ(f.buf.pubseekoff(0, std::ios_base::end, std::ios_base::out), 5000);
    f.buf.pubsync();
    std::string expected = text;
    expected[10] = expected[11] = 'Z';
    EXPECT_EQ(f.file.data, expected);
    EXPECT_NE(f.buf.close_file(), nullptr);
}

TEST(FileBuf, ShowManycCountsWhatTheFileHasLeft) {
    Fixture f(pattern(50), in | binary);
    // in_avail counts the bytes the file still holds, 50 before any read; remaining() gives the
    // same value.
    EXPECT_EQ(f.buf.in_avail(), 50);
    f.buf.sbumpc();
    EXPECT_EQ(f.buf.in_avail(), 49);
    EXPECT_EQ(f.buf.remaining(), 49);
}

TEST(FileBuf, RealFileRoundTrip) {
    foundation_test::ScratchFolder dir;
    const std::string path = dir / "x.bin";
    {
        vetra::io::FileBuf buf;
        ASSERT_NE(buf.open(path.c_str(), out | vetra::open_mode::trunc | binary), nullptr);
        buf.sputn("hello", 5);
        EXPECT_NE(buf.close(), nullptr);
    }
    vetra::io::FileBuf buf;
    ASSERT_NE(buf.open(path.c_str(), in | binary), nullptr);
    char got[6] = {};
    EXPECT_EQ(buf.sgetn(got, 5), 5);
    EXPECT_STREQ(got, "hello");
    EXPECT_EQ(buf.sgetc(), EOF);
}

namespace {

// A fixed-width conversion that flips every byte on the way to the file.
class FlipFacet : public std::codecvt<char, char, std::mbstate_t> {
public:
    // Refs 0 lets the locale own the facet and delete it when the last locale using it goes away.
    FlipFacet() : std::codecvt<char, char, std::mbstate_t>(std::size_t{0}) {}

protected:
    result do_out(state_type&, const char* from, const char* from_end, const char*& from_next, char* to,
                  char* to_end, char*& to_next) const override {
        while (from < from_end && to < to_end) *to++ = static_cast<char>(~*from++);
        from_next = from;
        to_next = to;
        return ok;
    }
    result do_in(state_type&, const char* from, const char* from_end, const char*& from_next, char* to,
                 char* to_end, char*& to_next) const override {
        while (from < from_end && to < to_end) *to++ = static_cast<char>(~*from++);
        from_next = from;
        to_next = to;
        return ok;
    }
    bool do_always_noconv() const noexcept override { return false; }
    // Encoding 1 declares one external byte per character, which lets the buffer seek to any
    // offset, as the seek by 1 below relies on.
    int do_encoding() const noexcept override { return 1; }
    int do_max_length() const noexcept override { return 1; }
};

// A variable-width conversion that refuses every byte.
class BrokenFacet : public std::codecvt<char, char, std::mbstate_t> {
public:
    BrokenFacet() : std::codecvt<char, char, std::mbstate_t>(std::size_t{0}) {}

protected:
    result do_in(state_type&, const char* from, const char*, const char*& from_next, char* to, char*,
                 char*& to_next) const override {
        // Returns error without consuming input or producing output.
        from_next = from;
        to_next = to;
        return error;
    }
    bool do_always_noconv() const noexcept override { return false; }
    // Encoding 0 marks variable width.
    int do_encoding() const noexcept override { return 0; }
};

}  // namespace

TEST(FileBuf, FixedWidthConversionBothWays) {
    const std::locale flip(std::locale::classic(), new FlipFacet);
    Fixture w("", out | binary);
    w.buf.pubimbue(flip);
    w.buf.sputn("abc", 3);
    w.buf.pubsync();
    EXPECT_EQ(w.file.data, std::string({static_cast<char>(~'a'), static_cast<char>(~'b'), static_cast<char>(~'c')}));

    Fixture r(w.file.data + std::string(20, static_cast<char>(~'z')), in | binary);
    r.buf.pubimbue(flip);
    EXPECT_EQ(r.buf.sbumpc(), 'a');
    // After sbumpc returned a, the position is 1; seeking 1 further gives 2 and skips b.
    EXPECT_EQ(r.buf.pubseekoff(1, std::ios_base::cur, std::ios_base::in), 2);
    EXPECT_EQ(r.buf.sbumpc(), 'c');
    EXPECT_EQ(r.buf.sbumpc(), 'z');
}

TEST(FileBuf, FailedConversionStopsReadingUntilASeek) {
    Fixture f("abc", in | binary);
    f.buf.pubimbue(std::locale(std::locale::classic(), new BrokenFacet));
    // Because the conversion fails, the first read already yields EOF.
    EXPECT_EQ(f.buf.sgetc(), EOF);
    EXPECT_EQ(f.buf.in_avail(), -1);  // failed
    // Variable width: only offset 0 seeks; it resets the failure.
    EXPECT_EQ(f.buf.pubseekoff(1, std::ios_base::beg, std::ios_base::in), std::streampos(-1));
    EXPECT_EQ(f.buf.pubseekoff(0, std::ios_base::beg, std::ios_base::in), 0);
    EXPECT_EQ(f.buf.in_avail(), 0);
}
