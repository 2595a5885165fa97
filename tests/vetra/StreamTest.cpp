// Stream header, legacy detection, plain values, state bits and file streams.
#include <gtest/gtest.h>

#include <cstring>

#include "FoundationTestSupport.h"
#include "StreamTestSupport.h"
#include "vetra/Registry.h"

using namespace streamtest;
using vetra::io::Failure;
using vetra::io::IFStream;
using vetra::io::OFStream;

namespace {

// A buffer that cannot report positions.
class NoSeekBuf : public std::streambuf {
public:
    // Collects every byte written; with no seekoff override, position queries on this buffer fail.
    std::string data;

protected:
    // Appends each byte and returns not_eof, so writes never fail.
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) data += static_cast<char>(c);
        return traits_type::not_eof(c);
    }
};

// An input buffer that cannot seek, so the bytes left are unknown.
class PipeBuf : public std::streambuf {
public:
    // Puts the whole string in the get area; with no seek override nothing can tell how much is
    // left, and reads end where the string ends.
    explicit PipeBuf(std::string bytes) : data_(std::move(bytes)) {
        setg(data_.data(), data_.data(), data_.data() + data_.size());
    }

private:
    std::string data_;
};

}  // namespace

TEST(StreamFile, NewOutputFileStartsWithHeaderAndFlagWord) {
    foundation_test::ScratchFolder dir;
    const std::string path = dir / "a.dat";
    {
        // An output file gets the header with flag word 2 before the first value.
        OFStream out(path.c_str(), 18, 13);
        EXPECT_TRUE(out.is_open());
        out << std::uint32_t{7};
    }
    EXPECT_EQ(foundation_test::read_all(path), header(2) + u32(7));
}

TEST(StreamFile, OutputOverBufferWithoutPositionsWritesFlagsZero) {
    NoSeekBuf buf;
    vetra::io::OStream out(&buf);
    out.write_header();
    // The buffer cannot report positions, so the writer puts word 0, the one with no object
    // lengths, in the header and its flags are 0.
    EXPECT_EQ(buf.data, header(0));
    EXPECT_EQ(out.flags(), 0u);
}

TEST(StreamFile, HeaderWordSetsFlags) {
    // Bit 4 of the word is taken, bit 1 dropped.
    const struct {
        std::uint32_t word;
        std::uint32_t flags;
    } cases[] = {{6, 6}, {0, 0}, {2, 2}, {3, 2}, {0x102, 0x102}};
    for (const auto& c : cases) {
        // The value 9 right after the header reads back whole, so the header is exactly 21 bytes
        // whatever the word.
        MemIn m(header(c.word) + u32(9), true);
        EXPECT_EQ(m.in.flags(), c.flags) << c.word;
        std::uint32_t v = 0;
        m.in >> v;
        EXPECT_EQ(v, 9u);
    }
}

TEST(StreamFile, FileWithoutHeaderIsReadAsLegacyFromTheStart) {
    // Legacy reference: name length, name, then the body without a length.
    const std::string name = vetra::factory_names::GameHolder;
    // Tag 5, the name with its length, and a body of one zero word; with flags 0 the body has no
    // length, and the trailing 5 stays unread.
    MemIn m(u32(5) + u32(static_cast<std::uint32_t>(name.size())) + name + u32(0) + u32(5), true);
    EXPECT_EQ(m.in.flags(), 0u);
    EXPECT_NE(dynamic_cast<vetra::io::Registry1*>(&m.in.registry()), nullptr);
    std::unique_ptr<vetra::io::Object> object(m.in.read_object());
    EXPECT_NE(dynamic_cast<Holder*>(object.get()), nullptr);
    std::uint32_t tag_again = 0;
    // The word after the body is left for the next read, so the object took exactly its body.
    m.in >> tag_again;
    EXPECT_EQ(tag_again, 5u);
}

TEST(StreamFile, HeaderLikeStartsFallBackToLegacy) {
    // Files shorter than the header, or differing in it, read from offset 0.
    const std::string cases[] = {"", "vet", "vetra::io::XXXXXX" + u32(2), "vetra::io::Str"};
    // None of these matches the whole header, so each reads as legacy: clean state, nothing
    // consumed and flags 0.
    for (const auto& data : cases) {
        MemIn m(data, true);
        EXPECT_EQ(m.in.state(), 0u) << data;
        EXPECT_EQ(m.in.tell(), 0) << data;
        EXPECT_EQ(m.in.flags(), 0u) << data;
    }
}

TEST(StreamFile, EmptyFileOpensAsLegacyAndItsFirstReadThrows) {
    foundation_test::ScratchFolder dir;
    const std::string path = dir / "empty.dat";
    foundation_test::write_all(path, "");
    IFStream in(path.c_str(), 1, 13);
    EXPECT_TRUE(in.is_open());
    EXPECT_EQ(in.state(), 0u);
    std::uint32_t v = 0;
    // Opening an empty file succeeds as legacy; only the first value read fails, setting eofbit
    // and failbit.
    EXPECT_THROW(in >> v, Failure);
    EXPECT_EQ(in.state(), vetra::io::eofbit | vetra::io::failbit);
}

TEST(StreamFile, OpeningInMissingFolderThrowsWithThePath) {
    foundation_test::ScratchFolder dir;
    const std::string path = dir / "no/such/folder/x.dat";
    try {
        OFStream out(path.c_str(), 18, 13);
        FAIL() << "no exception";
    } catch (const Failure& e) {
        const std::string what = e.what();
        const std::string tail = " ('" + path + "')";
        ASSERT_GE(what.size(), tail.size());
        // The message ends with the path in quotes and parentheses.
        EXPECT_EQ(what.substr(what.size() - tail.size()), tail);
    }
    // The failed open leaves no file behind.
    EXPECT_FALSE(vetra::path_exists(path.c_str()));
}

TEST(StreamFile, ReopeningForgetsIdentitiesAndFactoryNumbers) {
    foundation_test::ScratchFolder dir;
    const std::string first = dir / "1.dat";
    const std::string second = dir / "2.dat";
    Holder holder;
    {
        OFStream out(first.c_str());
        out.write_object(&holder);
    }
    {
        // The second file refers to identity 2 and factory number 1 without
        // introducing them.
        OFStream out(second.c_str());
        out << std::uint32_t{2} << std::uint32_t{1};
    }
    IFStream in(first.c_str());
    std::unique_ptr<vetra::io::Object> object(in.read_object());
    ASSERT_NE(object, nullptr);
    // Reopening resets identities and factory numbers, so number 1 from the first file is unknown
    // here.
    in.open(second.c_str(), 1, 13);
    try {
        in.read_object();
        FAIL() << "no exception";
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(),
                     "Invalid factory id (1) while loading object. There are 0 factories loaded at "
                     "this time.");
    }
}

TEST(StreamValues, PlainValuesAreLittleEndianFixedWidth) {
    MemOut m;
    // Each value has a fixed little-endian width: int32 -2 is FE FF FF FF, bool one byte, float
    // 1.0 is 00 00 80 3F, a string a 4-byte length then its bytes, a double 8 bytes.
    m.out << std::int32_t{-2} << std::uint32_t{0x01020304u} << std::int64_t{0x0102030405060708LL}
          << true << false << 1.0f << std::string("ab") << 2.0;
    const std::string expected = bytes({0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1, 1, 0,
                                        0, 0, 0x80, 0x3F, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0x40});
    EXPECT_EQ(m.str(), expected);

    MemIn r(expected);
    std::int32_t a = 0;
    std::uint32_t b = 0;
    std::int64_t c = 0;
    bool d = false, e = true;
    float f = 0;
    std::string g;
    double h = 0;
    r.in >> a >> b >> c >> d >> e >> f >> g >> h;
    EXPECT_EQ(r.in.state(), 0u);
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 0x01020304u);
    EXPECT_EQ(c, 0x0102030405060708LL);
    EXPECT_TRUE(d);
    EXPECT_FALSE(e);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(g, "ab");
    EXPECT_EQ(h, 2.0);
}

TEST(StreamValues, StringLengthsAndTheirConsumption) {
    const struct {
        std::string data;
        std::string text;
        std::int64_t consumed;
    } cases[] = {
        {u32(0xFFFFFFFFu) + "xyz", "", 4},
        {u32(0) + "xyz", "", 4},
        {u32(2) + "xyz", "xy", 6},
    };
    for (const auto& c : cases) {
        MemIn m(c.data);
        std::string text = "old";
        m.in >> text;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(m.offset(), c.consumed);
    }
}

TEST(StreamValues, LengthsBeyondTheDataFailAtOnce) {
    // Lengths and counts larger than the bytes left never allocate.
    const std::string padding(96, 'x');
    // The length 0xFFFFFFF0 exceeds the 96 bytes left, so the read sets failbit and the old text
    // is kept.
    MemIn m(u32(0xFFFFFFF0u) + padding);
    std::string text = "old";
    EXPECT_THROW(m.in >> text, Failure);
    EXPECT_EQ(text, "old");
    EXPECT_EQ(m.in.state() & vetra::io::failbit, vetra::io::failbit);
}

TEST(StreamValues, UnknownBytesLeftNeverSizeAnAllocation) {
    // Over a buffer that cannot tell what is left, a huge length fails when the
    // data ends instead of reserving gigabytes first.
    const std::string padding(96, 'x');
    {
        PipeBuf buf(u32(0xFFFFFFF0u) + padding);
        vetra::io::IStream in(&buf);
        std::string text = "old";
        // The pipe cannot tell what is left, so the read runs out of data, sets eofbit and
        // failbit, and leaves text unchanged.
        EXPECT_THROW(in >> text, Failure);
        EXPECT_EQ(text, "old");
        EXPECT_EQ(in.state(), vetra::io::eofbit | vetra::io::failbit);
    }
    {
        // A shared value without a factory: tag, new name "long", size.
        PipeBuf buf(u32(2) + u32(0) + u32(4) + "long" + u32(0xFFFFFFF0u) + padding);
        vetra::io::IStream in(&buf);
        // The huge stored size of the shared value fails the same way.
        EXPECT_THROW(in.read_shared_value(), Failure);
    }
    // Long texts still arrive whole.
    const std::string long_text(200000, 'q');
    // A 200,000-byte text and the string after it both arrive whole without knowing what is left.
    PipeBuf buf(u32(static_cast<std::uint32_t>(long_text.size())) + long_text + u32(4) + "tail");
    vetra::io::IStream in(&buf);
    std::string a, b;
    in >> a >> b;
    EXPECT_EQ(in.state(), 0u);
    EXPECT_EQ(a, long_text);
    EXPECT_EQ(b, "tail");
}

TEST(StreamValues, BoolAndByteReadersTakeOneByte) {
    MemIn m(bytes({0, 1, 7, 0xAB}));
    bool a = true, b = false, c = false;
    std::uint8_t d = 0;
    // Each reader takes one byte; any nonzero byte, such as 7, reads as true.
    vetra::io::read_byte(m.in, a);
    vetra::io::read_byte(m.in, b);
    vetra::io::read_byte(m.in, c);
    vetra::io::read_byte(m.in, d);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    EXPECT_TRUE(c);
    EXPECT_EQ(d, 0xAB);
}

TEST(StreamState, FailedStreamReadsLoudlyAndWritesQuietly) {
    MemIn m(bytes({1, 2}));
    std::uint32_t v = 5;
    // Two bytes cannot make a uint32: the read throws and leaves v at 5, and the next read throws
    // again because the state stays failed.
    EXPECT_THROW(m.in >> v, Failure);
    EXPECT_EQ(v, 5u);
    EXPECT_THROW(m.in >> v, Failure);
    EXPECT_FALSE(static_cast<bool>(m.in));

    MemOut o;
    // Mask 0 lets failbit be set without throwing; under the later mask without failbit, writes on
    // the failed stream add no bytes and raise nothing.
    o.out.exceptions(0);
    o.out.setstate(vetra::io::failbit);
    o.out.exceptions(vetra::io::default_exception_mask & ~vetra::io::failbit);
    EXPECT_NO_THROW(o.out << std::uint32_t{1} << std::string("abc"));
    EXPECT_EQ(o.str(), "");
}

TEST(StreamState, LostBitAloneKeepsTheStreamUsableWhenNotInTheMask) {
    MemIn m(u32(3) + u32(4));
    m.in.exceptions(vetra::io::badbit | vetra::io::failbit);
    // lostbit alone leaves the stream true and its reads working, since only badbit and failbit
    // are in the mask.
    m.in.setstate(vetra::io::lostbit);
    EXPECT_TRUE(static_cast<bool>(m.in));
    std::uint32_t a = 0, b = 0;
    m.in >> a >> b;
    EXPECT_EQ(a, 3u);
    EXPECT_EQ(b, 4u);
    EXPECT_EQ(m.in.state(), vetra::io::lostbit);
}

TEST(StreamState, StreamWithoutBufferIsBad) {
    vetra::io::IStream in(nullptr);
    // A null buffer starts as badbit; with mask 0 a read adds failbit silently, and asking for
    // badbit in the mask throws at once because it is already set.
    EXPECT_EQ(in.state(), vetra::io::badbit);
    in.exceptions(0);
    std::uint32_t v = 0;
    in >> v;
    EXPECT_EQ(in.state(), vetra::io::badbit | vetra::io::failbit);
    EXPECT_THROW(in.exceptions(vetra::io::badbit), Failure);
}

TEST(StreamState, PlainFailureMessageIsIoError) {
    MemIn m("");
    std::uint32_t v = 0;
    try {
        // An empty stream fails the first read with the plain message.
        m.in >> v;
        FAIL();
    } catch (const Failure& e) {
        EXPECT_STREQ(e.what(), "i/o error");
    }
}

TEST(StreamFile, LostWriteOutOnCloseIsAFailure) {
    // Every write to /dev/full fails: the buffered output cannot be written out.
    if (!vetra::path_exists("/dev/full")) GTEST_SKIP();
    OFStream out("/dev/full", vetra::open_mode::out, 13);
    ASSERT_TRUE(out.is_open());
    // The value waits in the buffer, so the failed write shows only when close writes it out.
    out << std::uint32_t{1};
    EXPECT_THROW(out.close(), Failure);
}
