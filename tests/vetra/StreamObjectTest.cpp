// Object records, identity tags, factory references and skipping.
#include <gtest/gtest.h>

#include "StreamTestSupport.h"
#include "vetra/LogStream.h"
#include "vetra/Registry.h"

using namespace streamtest;
using vetra::io::Failure;

namespace {

// Offsets in the worked example depend on the holder's name being 32 bytes and the cut name 30.
const std::string holder_name = vetra::factory_names::GameHolder;
const std::string cut_name = vetra::factory_names::CutBonus;

// The 1.121-style file: holder A, A again, then a texted object C.
std::string example_file(const std::string& text) {
    // A's second write is only its tag; C brings a new factory name and a length-prefixed body
    // holding its text.
    MemOut m;
    m.out.write_header();
    Holder a;
    Texted c;
    c.text = text;
    m.out.write_object(&a);
    m.out.write_object(&a);
    m.out.write_object(&c);
    return m.str();
}

// Returns the first Failure message thrown by body, or "(no failure)" if it completes.
std::string what_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const Failure& e) {
        return e.what();
    }
    return "(no failure)";
}

}  // namespace

TEST(StreamObject, WorkedExampleBytes) {
    const std::string file = example_file("hello");  // body of C: 4 + 5 bytes
    const std::uint32_t L = 9;
    // 132 = 21 header + A's tag, 40-byte reference and 8-byte body + A's tag again + C's tag and
    // 38-byte reference to its 30-byte name + C's 4-byte length + its 9-byte body.
    ASSERT_EQ(file.size(), 123u + L);
    EXPECT_EQ(file.substr(0, 21), header(2));
    const std::uint32_t a = u32_at(file, 21);
    EXPECT_EQ(file.substr(25, 8), u32(0) + u32(32));
    EXPECT_EQ(file.substr(33, 32), holder_name);
    EXPECT_EQ(file.substr(65, 8), u32(4) + u32(0));
    EXPECT_EQ(u32_at(file, 73), a);
    const std::uint32_t c = u32_at(file, 77);
    EXPECT_EQ(file.substr(81, 8), u32(0) + u32(30));
    EXPECT_EQ(file.substr(89, 30), cut_name);
    EXPECT_EQ(u32_at(file, 119), L);
    EXPECT_EQ(file.substr(123), u32(5) + "hello");
    // Identities are neither null nor "no identity", and differ per object.
    EXPECT_GT(a, 1u);
    EXPECT_GT(c, 1u);
    EXPECT_NE(a, c);
}

TEST(StreamObject, SecondObjectOfAClassRefersToTheFactoryNumber) {
    MemOut m;
    Holder a, b;
    m.out.write_object(&a);
    m.out.write_object(&b);
    const std::string s = m.str();
    ASSERT_EQ(s.size(), 4u + 8 + 32 + 8 + 4 + 4 + 8);
    // The second holder gets its own tag but names the holder's class by factory number 1 instead
    // of repeating the name.
    EXPECT_EQ(u32_at(s, 56), 1u);  // factory number 1
    EXPECT_NE(u32_at(s, 52), u32_at(s, 0));
}

TEST(StreamObject, WorkedExampleReadsBackAndSkipsTheUnknownClass) {
    const std::string file = example_file("hello");
    // The reader has no factory for C's class.
    vetra::Factory<Texted, 3>* hidden = nullptr;
    (void)hidden;
    // The unknown name has the same 30 bytes, so every offset stays put and C's length and body
    // still sit at 119 and 123.
    const std::string renamed = [&] {
        std::string f = file;
        f.replace(89, 30, "class vetra::lumaris::CutBonuX");
        return f;
    }();
    // With mask 13 the skip of C throws; with mask 5 the read returns null, C's stored length
    // carries the reader to 132, and only lostbit is set. Both log the missing factory and the
    // skip.
    for (std::uint32_t mask : {13u, 5u}) {
        LogCapture log;
        MemIn m(renamed, true);
        m.in.exceptions(mask);
        std::unique_ptr<vetra::io::Object> first(m.in.read_object());
        vetra::io::Object* second = m.in.read_object();
        EXPECT_NE(dynamic_cast<Holder*>(first.get()), nullptr);
        // The second record is only A's tag, so the same object comes back; only first owns it.
        EXPECT_EQ(second, first.get());
        if (mask == 13) {
            EXPECT_THROW(m.in.read_object(), Failure);
        } else {
            EXPECT_EQ(m.in.read_object(), nullptr);
            EXPECT_EQ(m.offset(), 123 + 9);
            EXPECT_EQ(m.in.state(), vetra::io::lostbit);
        }
        EXPECT_TRUE(log.has("vetra.io|`class vetra::lumaris::CutBonuX' factory not found."));
        EXPECT_TRUE(log.has("vetra.io|Object skipped."));
    }
}

TEST(StreamObject, SecondReferenceToSkippedIdentityIsNull) {
    std::string file = example_file("x");
    file.replace(89, 30, "class vetra::lumaris::CutBonuX");
    // The four appended bytes are a record that names the skipped identity.
    file += file.substr(77, 4);  // C's tag again
    MemIn m(file, true);
    m.in.exceptions(vetra::io::badbit | vetra::io::failbit);
    delete m.in.read_object();
    m.in.read_object();
    // The third read skips C and the fourth names C's identity; both give null, and the reader
    // ends exactly at the end of the data.
    EXPECT_EQ(m.in.read_object(), nullptr);
    EXPECT_EQ(m.in.read_object(), nullptr);
    EXPECT_EQ(m.offset(), static_cast<std::int64_t>(file.size()));
}

TEST(StreamObject, WithoutLengthsAnUnknownClassCannotBeSkipped) {
    // Header word 0: no object lengths.
    MemIn m(header(0) + u32(2) + u32(0) + u32(3) + "abc" + u32(77) + u32(88), true);
    LogCapture log;
    // Header word 0 gives no body lengths, so after the new name "abc" nothing shows where the
    // unknown body ends and the read throws.
    EXPECT_THROW(m.in.read_object(), Failure);
    EXPECT_TRUE(log.has("vetra.io|Failed to skip object."));
    EXPECT_EQ(m.in.tell(), -1);  // failed; the bytes consumed were 21 + 15 + 4
    EXPECT_EQ(m.buf.pubseekoff(0, std::ios_base::cur, std::ios_base::in), 21 + 15 + 4);
}

TEST(StreamObject, BodyLengthMismatchFailsTheStream) {
    const struct {
        int take;
        const char* message;
    } cases[] = {{1, "loaded less than must"}, {3, "loaded more than must"}};
    for (const auto& c : cases) {
        MemOut o;
        Misreader object;
        o.out.write_object(&object);
        // The two trailing words give the misreader data to over-read, so with take 3 the failure
        // comes from the length check and not from running out of data.
        o.out << std::uint32_t{3} << std::uint32_t{4};
        // take changes how much the Misreader reads back: 1 stops short of the stored length, 3
        // runs past it.
        Misreader::take = c.take;
        LogCapture log;
        MemIn m(o.str());
        EXPECT_THROW(m.in.read_object(), Failure);
        // Restores take to 2 for the following cases and tests.
        Misreader::take = 2;
        EXPECT_TRUE(log.has(std::string("|Object: ") + misreader_name + " - " + c.message)) << c.take;
        // A length mismatch sets both badbit and failbit.
        EXPECT_EQ(m.in.state() & (vetra::io::badbit | vetra::io::failbit),
                  vetra::io::badbit | vetra::io::failbit);
    }
}

TEST(StreamObject, ObjectReferringToItselfReadsBackAsOne) {
    MemOut o;
    SelfRef object;
    object.self = &object;
    o.out.write_object(&object);
    MemIn m(o.str());
    SelfRef* read = nullptr;
    // The self reference inside the body resolves to the object being read, so one object comes
    // back and the state stays clean.
    m.in.read_object(read);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->self, read);
    EXPECT_EQ(m.in.state(), 0u);
    delete read;
}

TEST(StreamObject, NullPointerWritesZeroAndAReferenceTrace) {
    LogCapture log;
    MemOut o;
    // A null object writes only the zero tag, plus an empty reference element in the trace.
    o.out.write_object(static_cast<const Holder*>(nullptr));
    EXPECT_EQ(o.str(), u32(0));
    EXPECT_EQ(log.lines, std::vector<std::string>{"trace|<reference/>"});
}

TEST(StreamObject, TraceEscapesAngleBracketsButTheStreamKeepsThem) {
    const std::string name = "class vetra::test::Box<int>";
    vetra::Factory<Holder, 3> factory(name.c_str());
    LogCapture log;
    MemOut o;
    Holder h;
    o.out.write_object(&h, name.c_str());
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "trace|<object tag=\"class vetra::test::Box&lt;int&gt;\">", "trace|</object>"}));
    // Offset 12 follows the tag, the 0 that marks a new name and the name's length; the stream
    // keeps the raw brackets.
    EXPECT_EQ(o.str().substr(12, name.size()), name);
}

TEST(StreamObject, FactoryReferenceFailures) {
    const std::string name4096(4096, 'n');
    const std::string name4097(4097, 'n');
    const struct {
        std::string body;
        std::string what;
        std::string log;
    } cases[] = {
        {u32(2) + u32(0) + u32(0), "Invalid factory name length (0).",
         "vetra.io|Invalid factory name length (0)."},
        {u32(2) + u32(0) + u32(4097) + name4097, "Invalid factory name length (4097).",
         "vetra.io|Invalid factory name length (4097)."},
        {u32(2) + u32(1), "Invalid factory id (1) while loading object. There are 0 factories loaded at this time.",
         "vetra.io|Invalid factory id (1) while loading object. There are 0 factories loaded at the time."},
    };
    // Each body is tag 2 and a factory reference: a new name of length 0, one of 4,097 bytes, and
    // number 1 before any name is read; each throws its message and logs a warning.
    for (const auto& c : cases) {
        LogCapture log;
        MemIn m(c.body);
        EXPECT_EQ(what_of([&] { m.in.read_object(); }), c.what);
        EXPECT_TRUE(log.has(c.log)) << c.log;
    }
    // 4,096 bytes are accepted: the name is read (and has no factory).
    LogCapture log;
    // The zero word after the name is the body length, so the unknown object is skipped and the
    // read returns null instead of throwing.
    MemIn m(u32(2) + u32(0) + u32(4096) + name4096 + u32(0));
    m.in.exceptions(vetra::io::badbit | vetra::io::failbit);
    EXPECT_EQ(m.in.read_object(), nullptr);
    EXPECT_TRUE(log.has("vetra.io|`" + name4096 + "' factory not found."));
}

TEST(StreamObject, FactoryIdBeyondTheNamesReadSoFar) {
    // Two names read, then a reference to number 5.
    const std::string body = u32(2) + u32(0) + u32(8) + "unknown1" + u32(0) + u32(3) + u32(0) +
                             u32(8) + "unknown2" + u32(0) + u32(4) + u32(5);
    MemIn m(body);
    m.in.exceptions(vetra::io::badbit | vetra::io::failbit);
    // These two reads skip unknown1 and unknown2, which become factory numbers 1 and 2.
    m.in.read_object();
    m.in.read_object();
    // clear() drops the state the skips left, so the switch to mask 13, under which a skip threw
    // above, does not act on that old state and the next read reports only the bad number 5.
    m.in.clear();
    m.in.exceptions(13);
    EXPECT_EQ(what_of([&] { m.in.read_object(); }),
              "Invalid factory id (5) while loading object. There are 2 factories loaded at this time.");
}

TEST(StreamObject, UnknownNameKeepsItsNumberWithoutASecondWarning) {
    const std::string body = u32(2) + u32(0) + u32(8) + "unknown1" + u32(0) + u32(3) + u32(1) + u32(0);
    LogCapture log;
    MemIn m(body);
    m.in.exceptions(vetra::io::badbit | vetra::io::failbit);
    // The second object names number 1, the unknown name; its zero length lets it be skipped too,
    // and the warning is not repeated.
    EXPECT_EQ(m.in.read_object(), nullptr);
    EXPECT_EQ(m.in.read_object(), nullptr);
    EXPECT_EQ(log.count("vetra.io|`unknown1' factory not found."), 1);
    EXPECT_EQ(m.offset(), static_cast<std::int64_t>(body.size()));
}

TEST(StreamObject, LegacyReferenceZeroZeroIsAnInvalidNumber) {
    // Without a header the legacy registry reads 0 as "a known number follows", and the number
    // read is 0, which is invalid.
    MemIn m(u32(2) + u32(0) + u32(0), true);
    EXPECT_EQ(what_of([&] { m.in.read_object(); }),
              "Invalid factory id (0) while loading object. There are 0 factories loaded at this time.");
}

TEST(StreamObject, TypedReadRefusesAnObjectOfAnotherClass) {
    MemOut o;
    Holder h;
    o.out.write_object(&h);
    MemIn m(o.str());
    Texted* wrong = nullptr;
    EXPECT_EQ(what_of([&] { m.in.read_object(wrong); }),
              "Object of class vetra::lumaris::GameHolder is not of the class expected.");
    EXPECT_EQ(wrong, nullptr);

    // A later reference to a known object is checked as well, and the object
    // stays with its first reader.
    o.out.write_object(&h);
    MemIn again(o.str());
    Holder* right = nullptr;
    again.in.read_object(right);
    ASSERT_NE(right, nullptr);
    std::unique_ptr<Holder> owned(right);
    // The reference is checked against Texted too, and right keeps sole ownership of the holder.
    EXPECT_EQ(what_of([&] { again.in.read_object(wrong); }),
              "Object of class vetra::lumaris::GameHolder is not of the class expected.");
    EXPECT_EQ(wrong, nullptr);
}

TEST(StreamObject, ObjectLongerThanTheDataFailsBeforeItIsMade) {
    // Length 0x7FFFFFFF exceeds the four bytes left, so the read fails before a Holder is made.
    MemIn m(u32(2) + u32(0) + u32(32) + holder_name + u32(0x7FFFFFFF) + u32(0));
    EXPECT_EQ(what_of([&] { m.in.read_object(); }), "Object longer than the data left.");
}

TEST(StreamObject, SameObjectTwiceWritesItsFactoryReferenceOnce) {
    MemOut o;
    Holder h;
    o.out.write_object(&h);
    const std::size_t once = o.str().size();
    o.out.write_object(&h);
    // The repeat adds exactly 4 bytes, the same tag the first write began with.
    EXPECT_EQ(o.str().size(), once + 4);
    EXPECT_EQ(u32_at(o.str(), once), u32_at(o.str(), 0));
}

TEST(StreamObject, EmptyFactoryNameCannotBeWritten) {
    MemOut o;
    Holder h;
    try {
        o.out.write_object(&h, "");
        FAIL();
    } catch (const vetra::Exception& e) {
        EXPECT_STREQ(e.what(), "Invalid attempt to store empty factory name.");
    }
}

TEST(StreamObject, DiagnosticsReachTheLogChannels) {
    std::string text;
    // The main log's buffer copies everything that reaches it into text until the capture is
    // removed.
    vetra::main_log().buffer().set_capture(&text);
    {
        std::string file = example_file("x");
        file.replace(89, 30, "class vetra::lumaris::CutBonuX");
        MemIn m(file, true);
        m.in.exceptions(vetra::io::badbit | vetra::io::failbit);
        // Same reads as the skip test: A, A again, then C skipped with warnings.
        delete m.in.read_object();
        m.in.read_object();
        m.in.read_object();
    }
    {
        MemOut o;
        Misreader object;
        o.out.write_object(&object);
        Misreader::take = 1;
        MemIn m(o.str());
        // Mask 0 makes the mismatched read return instead of throw, so its result can be deleted.
        m.in.exceptions(0);
        delete m.in.read_object();
        Misreader::take = 2;
    }
    vetra::main_log().buffer().set_capture(nullptr);
    EXPECT_NE(text.find("[vetra.io] warning: `class vetra::lumaris::CutBonuX' factory not found.\n"),
              std::string::npos);
    EXPECT_NE(text.find("[vetra.io] warning: Object skipped.\n"), std::string::npos);
    EXPECT_NE(text.find(std::string("Object: ") + misreader_name + " - loaded less than must\n"),
              std::string::npos);
    // The trace reaches no file.
    EXPECT_EQ(text.find("<object"), std::string::npos);
}

TEST(StreamObject, LegacyRegistryWritesAndReadsItsOwnForm) {
    // New name: length and bytes; known name: 0 and its number.
    vetra::io::Registry1 legacy;
    MemOut o;
    o.out.set_registry(&legacy);
    Holder a, b;
    o.out.write_object(&a);
    o.out.write_object(&b);
    const std::string s = o.str();
    const std::uint32_t first = u32_at(s, 0);
    // 4 tag + 36 new name (length 32 and bytes, no leading 0) + 8 body, then 4 tag + 8 known name
    // (0 and number 1) + 8 body.
    ASSERT_EQ(s.size(), 4u + 4 + 32 + 8 + 4 + 8 + 8);
    EXPECT_EQ(s.substr(4, 36), u32(32) + holder_name);
    const std::uint32_t second = u32_at(s, 48);
    EXPECT_NE(first, second);
    EXPECT_EQ(s.substr(52, 8), u32(0) + u32(1));

    vetra::io::Registry1 reader;
    MemIn m(s);
    m.in.set_registry(&reader);
    // A Registry1 reader decodes the same form into two separate holders and ends at the last
    // byte.
    std::unique_ptr<vetra::io::Object> x(m.in.read_object());
    std::unique_ptr<vetra::io::Object> y(m.in.read_object());
    EXPECT_NE(dynamic_cast<Holder*>(x.get()), nullptr);
    EXPECT_NE(dynamic_cast<Holder*>(y.get()), nullptr);
    EXPECT_NE(x, y);
    EXPECT_EQ(m.offset(), static_cast<std::int64_t>(s.size()));
}

TEST(StreamObject, FactoryNamesHashWithFnv1OverSignedBytes) {
    const struct {
        std::string name;
        std::uint32_t hash;
    } cases[] = {
        {"", 0x811C9DC5u}, {"a", 0x050C5D7Eu}, {"long", 0x282FE8D3u}, {"\xE9", 0xFAF3A2F6u}};
    for (const auto& c : cases)
        EXPECT_EQ(vetra::io::FactoryNameHash{}(c.name), c.hash) << c.name;
}
