#pragma once
// Growable byte buffer with bit-level writing and reading. Bits fill each byte
// from the least significant bit upward; 16- and 32-bit values are written
// least significant byte first; a text is a 16-bit length and its bytes. The
// demo file stores its stream in this layout.
#include <cstdint>
#include <string>
#include <vector>

namespace Kavo {

class Buffer {
public:
    Buffer() = default;
    virtual ~Buffer() = default;

    void WriteBits(std::uint32_t value, int count);
    void WriteUInt8(std::uint8_t value);
    void WriteFlag(bool flag);
    void WriteInt16(std::int16_t value);
    void WriteInt32(std::int32_t value);
    void WriteText(const std::string& text);
    void WriteRaw(const void* data, int count);

    std::uint8_t ReadUInt8();
    std::int32_t ReadBits(int count, bool signExtend);
    bool ReadFlag();
    std::int16_t ReadInt16();
    std::int32_t ReadInt32();
    std::string ReadText();
    void ReadRaw(void* data, int count);

    void AssignBytes(const void* data, int count);
    void MakeEmpty();
    void RewindRead() { mReadPos = 0; }
    const std::uint8_t* DataPointer() const { return mBytes.empty() ? nullptr : mBytes.data(); }
    std::uint8_t* DataPointer() { return mBytes.empty() ? nullptr : mBytes.data(); }
    int ByteLength() const { return (mBitLength + 7) / 8; }
    bool ReadAtEnd() const { return mReadPos >= mBitLength; }

    int BitLength() const { return mBitLength; }
    int ReadPosition() const { return mReadPos; }
    int WritePosition() const { return mWritePos; }

private:
    void RaiseBitLength() {
        if (mWritePos > mBitLength) mBitLength = mWritePos;
    }
    int ByteCount() const { return static_cast<int>(mBytes.size()); }

    std::vector<std::uint8_t> mBytes;
    int mBitLength = 0;
    int mReadPos = 0;
    int mWritePos = 0;
};

}  // namespace Kavo
