/*
 * Keeps a bit stream in a growable byte vector, with separate bit cursors for writing and for
 * reading. Multi-byte values pass through WriteUInt8 and ReadUInt8, so they need not start on a
 * byte boundary. mBitLength records the furthest bit written, or all of the bytes after
 * AssignBytes. Reads that run past the stored bytes yield zeros instead of failing.
 */
#include "kavo/app/Buffer.h"

namespace Kavo {

// Appends one bit at a time, pushing a new zero byte whenever the write position reaches a byte
// boundary. Example: value 5, count 3 from position 0 gives byte 0x05 and leaves the position at
// 3.
void Buffer::WriteBits(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        if (mWritePos % 8 == 0) mBytes.push_back(0);
        // Bits past the 32 of the value are zero.
        if (i < 32 && ((value >> i) & 1u)) mBytes[mWritePos / 8] |= static_cast<std::uint8_t>(1u << (mWritePos % 8));
        ++mWritePos;
    }
    RaiseBitLength();
}

void Buffer::WriteUInt8(std::uint8_t value) {
    // An unaligned byte is split across the current last byte and a new one. Example at shift 3
    // with 0xAB: the current byte gets 0x58 (0xAB << 3, low eight bits) and 0x05 (0xAB >> 5) is
    // pushed.
    const int shift = mWritePos % 8;
    if (shift == 0) {
        mBytes.push_back(value);
    } else {
        mBytes[mWritePos / 8] |= static_cast<std::uint8_t>(value << shift);
        mBytes.push_back(static_cast<std::uint8_t>(value >> (8 - shift)));
    }
    mWritePos += 8;
    RaiseBitLength();
}

// A flag takes a full 8 bits, not one.
void Buffer::WriteFlag(bool flag) { WriteUInt8(flag ? 1 : 0); }

void Buffer::WriteInt16(std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    WriteUInt8(static_cast<std::uint8_t>(bits & 0xFF));
    WriteUInt8(static_cast<std::uint8_t>(bits >> 8));
}

void Buffer::WriteInt32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) WriteUInt8(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
}

void Buffer::WriteText(const std::string& text) {
    // ReadText reads this length back as signed, so only texts up to 32767 bytes come back.
    WriteInt16(static_cast<std::int16_t>(static_cast<std::uint16_t>(text.size() & 0xFFFF)));
    for (char c : text) WriteUInt8(static_cast<std::uint8_t>(c));
}

void Buffer::WriteRaw(const void* data, int count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (int i = 0; i < count; ++i) WriteUInt8(bytes[i]);
}

std::uint8_t Buffer::ReadUInt8() {
    // An unaligned read needs byte p + 1 as well. Example: with 2 bytes, position 9 gives (9 + 7)
    // / 8 = 2, so 0 is returned and the position does not move.
    if ((mReadPos + 7) / 8 >= ByteCount()) return 0;
    const int p = mReadPos / 8;
    const int r = mReadPos % 8;
    std::uint8_t result = mBytes[p];
    if (r != 0) result = static_cast<std::uint8_t>((mBytes[p] >> r) | (mBytes[p + 1] << (8 - r)));
    mReadPos += 8;
    return result;
}

std::int32_t Buffer::ReadBits(int count, bool signExtend) {
    if (count > 32) count = 32;
    std::uint32_t result = 0;
    int taken = 0;
    bool lastBit = false;
    for (int i = 0; i < count; ++i) {
        // Stops at the last stored byte rather than at mBitLength, so the padding bits of the
        // final byte can still be read.
        if (mReadPos / 8 >= ByteCount()) break;
        lastBit = (mBytes[mReadPos / 8] >> (mReadPos % 8)) & 1u;
        ++mReadPos;
        if (lastBit) result |= 1u << i;
        ++taken;
    }
    // Bits missing at the end of the data stay 0; the sign fills from count up.
    if (signExtend && taken > 0 && lastBit && count < 32) result |= ~0u << count;
    return static_cast<std::int32_t>(result);
}

bool Buffer::ReadFlag() { return ReadUInt8() != 0; }

std::int16_t Buffer::ReadInt16() {
    const std::uint16_t low = ReadUInt8();
    const std::uint16_t high = ReadUInt8();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

std::int32_t Buffer::ReadInt32() {
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) result |= static_cast<std::uint32_t>(ReadUInt8()) << shift;
    return static_cast<std::int32_t>(result);
}

std::string Buffer::ReadText() {
    const int length = ReadInt16();
    std::string result;
    if (length <= 0) return result;
    // The length comes from the data: a length the remaining bytes cannot
    // hold marks a damaged stream and reads as the empty text.
    const int bytesLeft = (ByteCount() * 8 - mReadPos) / 8;
    // The length field has already been consumed when an impossible length is rejected.
    if (length > bytesLeft) return result;
    result.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) result += static_cast<char>(ReadUInt8());
    return result;
}

void Buffer::ReadRaw(void* data, int count) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    for (int i = 0; i < count; ++i) bytes[i] = ReadUInt8();
}

void Buffer::AssignBytes(const void* data, int count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // A negative count is taken as 0. The read and write positions are left as they were.
    if (count < 0) count = 0;
    mBytes.assign(bytes, bytes + count);
    mBitLength = 8 * count;
}

void Buffer::MakeEmpty() {
    mReadPos = 0;
    mWritePos = 0;
    mBitLength = 0;
    mBytes.clear();
}

}  // namespace Kavo
