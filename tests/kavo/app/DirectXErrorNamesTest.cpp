/*
 * Tests DirectXErrorName, which returns the symbolic name of a result code in its table and, for
 * any other code, the code in lowercase hex without a prefix or leading zeros. Code reinterprets
 * an unsigned constant as the signed 32-bit value the function takes.
 */
#include "kavo/app/DirectXErrorNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::int32_t Code(std::uint32_t value) { return static_cast<std::int32_t>(value); }

TEST(DirectXErrorName, KnownCodes) {
    struct Case {
        std::uint32_t code;
        const char* name;
    };
    // Where a general code has several names, the function returns exactly one of them, and the
    // table fixes which.
    const Case cases[] = {
        {0x887601C2, "DDERR_SURFACELOST"},
        {0x88780096, "DSERR_BUFFERLOST"},
        {0x88760836, "D3DERR_NOTINBEGINSTATEBLOCK"},
        {0x88760005, "DDERR_ALREADYINITIALIZED"},
        {0x887602BC, "D3DERR_BADMAJORVERSION"},
        {0x88760800, "D3DERR_INVALIDVERTEXFORMAT"},
        {0x8878000A, "DSERR_ALLOCATED"},
        {0x8876021C, "DDERR_WASSTILLDRAWING"},
        // General system codes with several names give exactly one.
        {0x80004005, "DSERR_GENERIC"},
        {0x80004001, "DDERR_UNSUPPORTED"},
        {0x80004002, "DSERR_NOINTERFACE"},
        {0x80040110, "DSERR_NOAGGREGATION"},
        {0x800401F0, "DDERR_NOTINITIALIZED"},
        {0x8007000E, "E_OUTOFMEMORY"},
        {0x80070057, "DDERR_INVALIDPARAMS"},
    };
    for (const Case& c : cases) EXPECT_EQ(Kavo::DirectXErrorName(Code(c.code)), c.name) << std::hex << c.code;
}

TEST(DirectXErrorName, UnknownCodesPrintInHex) {
    // Unknown codes, including 0 and 1, come back as bare lowercase hex.
    EXPECT_EQ(Kavo::DirectXErrorName(Code(0x8876000B)), "8876000b");
    EXPECT_EQ(Kavo::DirectXErrorName(0), "0");
    EXPECT_EQ(Kavo::DirectXErrorName(1), "1");
    EXPECT_EQ(Kavo::DirectXErrorName(Code(0x80004003)), "80004003");
}

TEST(DirectXErrorName, NamesExactlyTheTableCodes) {
    // The loops try every code under each of the two bases, plus the seven general codes. A name
    // is recognised by its underscore, which hex output never has, and 193 names in all means any
    // added or dropped table entry fails here.
    int named = 0;
    for (std::uint32_t base : {0x88760000u, 0x88780000u})
        for (std::uint32_t n = 0; n < 0x10000; ++n)
            if (Kavo::DirectXErrorName(Code(base + n)).find('_') != std::string::npos) ++named;
    for (std::uint32_t general : {0x80004001u, 0x80004002u, 0x80004005u, 0x80040110u, 0x800401F0u, 0x8007000Eu,
                                  0x80070057u})
        if (Kavo::DirectXErrorName(Code(general)).find('_') != std::string::npos) ++named;
    EXPECT_EQ(named, 193);
}

}  // namespace
