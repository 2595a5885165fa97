/*
 * Tests a bit stream in which single bits and whole values share one write cursor: bits fill each
 * byte from the least significant end, multi-byte values are little-endian at any bit offset, and
 * text is a two-byte length followed by its bytes. Reads keep their own position, which RewindRead
 * resets to zero. Reads that run past the bit length return only the bits that exist, or nothing.
 * The Bytes helper turns the stored bytes into a vector so each expectation can compare a whole
 * stream.
 */
#include "kavo/app/Buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies ByteLength bytes from DataPointer; an empty buffer gives an empty vector because the loop
// never runs.
std::vector<unsigned> Bytes(const Kavo::Buffer& buffer) {
    std::vector<unsigned> result;
    const std::uint8_t* data = buffer.DataPointer();
    for (int i = 0; i < buffer.ByteLength(); ++i) result.push_back(data[i]);
    return result;
}

TEST(Buffer, BitsAndUnalignedBytesShareOneStream) {
    Kavo::Buffer buffer;
    // Bits 1, 0, 1 fill bits 0-2 of the first byte (value 5). The 0xFF byte then takes bits 3-10:
    // its low five ones complete the first byte as 0xFD, and its high three ones make 0x07 in the
    // second byte, for 11 bits in all.
    buffer.WriteBits(1, 1);
    buffer.WriteBits(0, 1);
    buffer.WriteBits(1, 1);
    buffer.WriteUInt8(0xFF);
    EXPECT_EQ(Bytes(buffer), (std::vector<unsigned>{0xFD, 0x07}));
    EXPECT_EQ(buffer.BitLength(), 11);

    // The same eight bits written one by one give the same stream.
    Kavo::Buffer bitwise;
    // Writing 5 in three bits equals the three single-bit writes above, so the byte streams must
    // match.
    bitwise.WriteBits(5, 3);
    bitwise.WriteBits(0xFF, 8);
    EXPECT_EQ(Bytes(bitwise), Bytes(buffer));

    EXPECT_EQ(buffer.ReadBits(3, false), 5);
    EXPECT_EQ(buffer.ReadUInt8(), 0xFF);
    EXPECT_TRUE(buffer.ReadAtEnd());
}

TEST(Buffer, SignExtension) {
    Kavo::Buffer buffer;
    buffer.WriteBits(5, 3);
    // 5 in three bits is 101; its top bit is set, so the signed read gives -3.
    EXPECT_EQ(buffer.ReadBits(3, true), -3);
    buffer.RewindRead();
    EXPECT_EQ(buffer.ReadBits(3, false), 5);
    buffer.RewindRead();
    // Past the end only the bits that exist are taken; none taken, no extension.
    buffer.ReadBits(8, false);
    EXPECT_EQ(buffer.ReadBits(4, true), 0);
}

TEST(Buffer, ValuesAreLittleEndianAtAnyBitOffset) {
    Kavo::Buffer buffer;
    // 0x1234 is stored low byte first.
    buffer.WriteInt16(0x1234);
    EXPECT_EQ(Bytes(buffer), (std::vector<unsigned>{0x34, 0x12}));

    Kavo::Buffer mixed;
    // The one-bit prefix puts every later value off byte alignment; each must still read back
    // unchanged.
    mixed.WriteBits(1, 1);
    mixed.WriteInt16(-2);
    mixed.WriteInt32(0x7A6B5C4D);
    mixed.WriteFlag(true);
    mixed.WriteText("hey");
    // The raw bytes include a zero and a high-bit byte, to show that WriteRaw stores them without
    // any length or escaping.
    const char raw[3] = {'\x00', '\x80', '\xFF'};
    mixed.WriteRaw(raw, 3);
    EXPECT_EQ(mixed.ReadBits(1, false), 1);
    EXPECT_EQ(mixed.ReadInt16(), -2);
    EXPECT_EQ(mixed.ReadInt32(), 0x7A6B5C4D);
    EXPECT_TRUE(mixed.ReadFlag());
    EXPECT_EQ(mixed.ReadText(), "hey");
    char back[3] = {};
    mixed.ReadRaw(back, 3);
    EXPECT_EQ(std::string(back, 3), std::string(raw, 3));
    EXPECT_TRUE(mixed.ReadAtEnd());
}

TEST(Buffer, TextLayout) {
    Kavo::Buffer buffer;
    buffer.WriteText("abc");
    // Length 3 as two little-endian bytes, then the three characters with no terminator.
    EXPECT_EQ(Bytes(buffer), (std::vector<unsigned>{0x03, 0x00, 0x61, 0x62, 0x63}));
    EXPECT_EQ(buffer.ReadText(), "abc");
}

TEST(Buffer, LongTextReadsAsEmptyAfterItsLength) {
    Kavo::Buffer buffer;
    // 40000 is 0x9C40, stored as 0x40 then 0x9C, so the buffer holds 40002 bytes. The read returns
    // empty but still moves past the 16 length bits.
    buffer.WriteText(std::string(40000, 'a'));
    EXPECT_EQ(buffer.ByteLength(), 40002);
    EXPECT_EQ(buffer.DataPointer()[0], 40000 & 0xFF);
    EXPECT_EQ(buffer.DataPointer()[1], 40000 >> 8);
    EXPECT_EQ(buffer.ReadText(), "");
    EXPECT_EQ(buffer.ReadPosition(), 16);
}

TEST(Buffer, TextLongerThanTheBytesLeftReadsAsEmpty) {
    // The length bytes give 0x7FFF, far more than the two bytes that follow, so the text reads as
    // empty with the position just past the length.
    const unsigned char damaged[] = {0xFF, 0x7F, 'a', 'b'};
    Kavo::Buffer buffer;
    buffer.AssignBytes(damaged, 4);
    EXPECT_EQ(buffer.ReadText(), "");
    EXPECT_EQ(buffer.ReadPosition(), 16);
}

TEST(Buffer, ReadingPastTheEnd) {
    Kavo::Buffer buffer;
    buffer.WriteUInt8(0xAB);
    // With 4 of 8 bits left, ReadUInt8 returns 0 and does not move. ReadBits(8) instead takes the
    // 4 remaining bits, the high nibble 0xA, and moves to bit 8.
    buffer.ReadBits(4, false);
    EXPECT_EQ(buffer.ReadUInt8(), 0);
    EXPECT_EQ(buffer.ReadPosition(), 4);
    EXPECT_EQ(buffer.ReadBits(8, false), 0xA);
    EXPECT_EQ(buffer.ReadPosition(), 8);
    EXPECT_EQ(buffer.ReadInt32(), 0);
    EXPECT_EQ(buffer.ReadText(), "");

    // A cut-short signed read: the missing bits 4-7 are 0, bits 8-31 take the sign.
    Kavo::Buffer ones;
    ones.WriteUInt8(0xFF);
    ones.ReadBits(4, false);
    EXPECT_EQ(ones.ReadBits(8, true), static_cast<std::int32_t>(0xFFFFFF0Fu));
}

TEST(Buffer, CountsBeyondThirtyTwoBits) {
    Kavo::Buffer buffer;
    // A 32-bit value cannot fill 40 bits, so bits 32-39 are written as zeros. Reading 40 bits
    // returns the 32 ones, -1 as an int32, and advances the position by only 32.
    buffer.WriteBits(0xFFFFFFFFu, 40);
    EXPECT_EQ(buffer.BitLength(), 40);
    EXPECT_EQ(buffer.DataPointer()[4], 0);
    EXPECT_EQ(buffer.ReadBits(40, false), -1);
    EXPECT_EQ(buffer.ReadPosition(), 32);
}

TEST(Buffer, AssignEmptyAndRewind) {
    Kavo::Buffer buffer;
    // A new buffer has no storage at all and is already at its end.
    EXPECT_EQ(buffer.DataPointer(), nullptr);
    EXPECT_TRUE(buffer.ReadAtEnd());
    const unsigned char bytes[] = {9, 8, 7};
    buffer.AssignBytes(bytes, 3);
    EXPECT_EQ(buffer.ByteLength(), 3);
    EXPECT_FALSE(buffer.ReadAtEnd());
    EXPECT_EQ(buffer.ReadUInt8(), 9);
    EXPECT_EQ(buffer.ReadUInt8(), 8);
    EXPECT_EQ(buffer.ReadUInt8(), 7);
    EXPECT_TRUE(buffer.ReadAtEnd());
    buffer.RewindRead();
    EXPECT_EQ(buffer.ReadUInt8(), 9);
    // MakeEmpty frees the storage and resets both the read and the write position.
    buffer.MakeEmpty();
    EXPECT_EQ(buffer.DataPointer(), nullptr);
    EXPECT_EQ(buffer.ByteLength(), 0);
    EXPECT_EQ(buffer.ReadPosition(), 0);
    EXPECT_EQ(buffer.WritePosition(), 0);
}

}  // namespace
