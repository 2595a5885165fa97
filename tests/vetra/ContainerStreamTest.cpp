// Container records: counts, element order, early stops and caps.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <set>
#include <vector>

#include "StreamTestSupport.h"
#include "vetra/ContainerStream.h"

using namespace streamtest;
using vetra::io::Failure;

namespace {

// Fixed underlying values, so enum keys and enum elements both go through the round trip; in the
// map, Rose sorts before Tulip by value.
enum class Flower : std::uint32_t { Rose = 1, Tulip = 7 };

struct Record {
    std::int32_t a = 0;
    std::string b;
    bool operator==(const Record& o) const { return a == o.a && b == o.b; }
};

// Writes a and then b with no tag, so a list of Record is a count followed by these pairs.
vetra::io::OStream& operator<<(vetra::io::OStream& out, const Record& r) { return out << r.a << r.b; }
vetra::io::IStream& operator>>(vetra::io::IStream& in, Record& r) { return in >> r.a >> r.b; }

struct IntPoint {
    std::int32_t x = 0, y = 0;
};
struct FloatPoint {
    float x = 0, y = 0;
};

// Writes one container into a fresh memory stream and returns the bytes produced.
template <class C>
std::string written(const C& items) {
    MemOut m;
    m.out << items;
    return m.str();
}

}  // namespace

TEST(ContainerStream, EmptyContainersAreACountOfZero) {
    EXPECT_EQ(written(std::vector<std::uint32_t>{}), u32(0));
    EXPECT_EQ(written(std::set<std::string>{}), u32(0));
    MemIn m(u32(0) + u32(0));
    // The containers start non-empty (1,2 and x), so the check shows that reading a zero count
    // clears them.
    std::vector<std::uint32_t> v{1, 2};
    std::set<std::string> s{"x"};
    m.in >> v >> s;
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(s.empty());
}

TEST(ContainerStream, ElementFormsRoundTrip) {
    std::vector<std::string> names{"b", "a", ""};
    std::set<std::string> words{"pear", "apple"};
    std::map<std::string, std::int32_t> scores{{"x", -1}, {"a", 5}};
    std::map<Flower, std::int32_t> goals{{Flower::Tulip, 3}, {Flower::Rose, 2}};
    std::map<std::string, Record> records{{"k", {4, "four"}}};
    std::list<Record> buyers{{1, "one"}, {2, "two"}};
    std::vector<Flower> flowers{Flower::Tulip, Flower::Rose};
    MemOut m;
    m.out << names << words << scores << goals << records << buyers << flowers;
    // Key order for sets and maps.
    const std::string s = m.str();
    // names holds three strings, so the first four bytes are the count 3.
    EXPECT_EQ(s.substr(0, 4), u32(3));
    // Skips the names vector: the 4-byte count, then b and a as a 4-byte length plus one byte each
    // (5 and 5), then the empty string as a bare 4-byte length; 4+5+5+4 = 18.
    const std::size_t set_at = 4 + 5 + 5 + 4;
    // The set comes out in key order, apple before pear, although pear was inserted first: count
    // 2, length 5 plus apple, length 4 plus pear, 4+9+8 = 21 bytes.
    EXPECT_EQ(s.substr(set_at, 4 + 9 + 8), u32(2) + u32(5) + "apple" + u32(4) + "pear");

    MemIn r(s);
    std::vector<std::string> names2;
    std::set<std::string> words2;
    std::map<std::string, std::int32_t> scores2;
    std::map<Flower, std::int32_t> goals2;
    std::map<std::string, Record> records2;
    std::list<Record> buyers2;
    std::vector<Flower> flowers2;
    r.in >> names2 >> words2 >> scores2 >> goals2 >> records2 >> buyers2 >> flowers2;
    EXPECT_EQ(r.in.state(), 0u);
    EXPECT_EQ(names2, names);
    EXPECT_EQ(words2, words);
    EXPECT_EQ(scores2, scores);
    EXPECT_EQ(goals2, goals);
    EXPECT_EQ(records2, records);
    EXPECT_EQ(buyers2, buyers);
    EXPECT_EQ(flowers2, flowers);
}

TEST(ContainerStream, BoolVectorTakesOneBytePerElement) {
    const std::vector<bool> flags{true, false, true};
    // Each bool takes a whole byte, 1 or 0, after the 4-byte count; bits are not packed.
    EXPECT_EQ(written(flags), u32(3) + bytes({1, 0, 1}));
    MemIn m(u32(3) + bytes({1, 0, 1}));
    std::vector<bool> read;
    m.in >> read;
    EXPECT_EQ(read, flags);
}

TEST(ContainerStream, PointsAreRawBitPatternsXFirst) {
    MemOut m;
    vetra::io::write_point(m.out, IntPoint{-1, 2});
    vetra::io::write_point(m.out, FloatPoint{1.0f, -2.0f});
    // -1 is all ones, and 1.0f and -2.0f appear as their IEEE-754 single-precision bit patterns; x
    // is written before y.
    EXPECT_EQ(m.str(), u32(0xFFFFFFFFu) + u32(2) + u32(0x3F800000u) + u32(0xC0000000u));
    MemIn r(m.str());
    IntPoint p;
    FloatPoint q;
    vetra::io::read_point(r.in, p);
    vetra::io::read_point(r.in, q);
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, -2.0f);
}

TEST(ContainerStream, ExtendedCountOnlyForVectorsAndLists) {
    // The first four bytes make the count 4294967294. Vectors and lists then take the next u32, 2,
    // as the real count, followed by the elements 10 and 20.
    const std::string data = bytes({0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}) + u32(10) + u32(20);
    {
        MemIn m(data);
        std::vector<std::uint32_t> v;
        m.in >> v;
        EXPECT_EQ(v, (std::vector<std::uint32_t>{10, 20}));
    }
    {
        MemIn m(data);
        std::list<std::uint32_t> l;
        m.in >> l;
        EXPECT_EQ(l, (std::list<std::uint32_t>{10, 20}));
    }
    {
        // A set takes 4294967294 as its count, more than the data can hold.
        MemIn m(data);
        std::set<std::string> s;
        EXPECT_THROW(m.in >> s, Failure);
        EXPECT_TRUE(s.empty());
        // The set fails after consuming only its four-byte count, so the read position is 4 and no
        // element bytes were taken.
        EXPECT_EQ(m.buf.pubseekoff(0, std::ios_base::cur, std::ios_base::in), 4);
    }
}

TEST(ContainerStream, ReaderKeepsWhatItReadBeforeAFailure) {
    // The count is 5, but only three ints and two stray bytes follow. The fourth element read
    // fails, and the three finished elements stay in v.
    MemIn m(u32(5) + u32(1) + u32(2) + u32(3) + bytes({9, 9}));
    std::vector<std::int32_t> v;
    EXPECT_THROW(m.in >> v, Failure);
    EXPECT_EQ(v, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(ContainerStream, RepeatedMapKeyTakesTheLaterValue) {
    // The same key k comes twice; the later value 6 replaces 5, leaving one entry.
    MemIn m(u32(2) + u32(1) + "k" + u32(5) + u32(1) + "k" + u32(6));
    std::map<std::string, std::int32_t> map;
    m.in >> map;
    EXPECT_EQ(map, (std::map<std::string, std::int32_t>{{"k", 6}}));
}

TEST(ContainerStream, CountsBeyondTheDataFailAtOnce) {
    const std::string tail(96, '\0');
    // 0x80000000 elements cannot fit in 96 trailing bytes, so the read throws and leaves the
    // container unfilled.
    const std::uint32_t huge = 0x80000000u;
    {
        MemIn m(u32(huge) + tail);
        std::vector<std::string> v;
        EXPECT_THROW(m.in >> v, Failure);
        EXPECT_TRUE(v.empty());
    }
    {
        MemIn m(u32(huge) + tail);
        std::map<std::string, std::int32_t> map;
        EXPECT_THROW(m.in >> map, Failure);
    }
    {
        // Every element takes a byte at least: 97 cannot come from 96 bytes.
        MemIn m(u32(97) + tail);
        std::vector<std::uint32_t> v;
        EXPECT_THROW(m.in >> v, Failure);
        EXPECT_TRUE(v.empty());
    }
}
