#pragma once
// An image host standing in for the application: it keeps the set of live
// memory images under its own lock (as the application does under the display
// lock), reports a configurable display format and Direct3D state, and plays
// the renderer's texture read-back. Constructing one makes it the current host.
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

#include "kavo/graphics/ImageHost.h"
#include "kavo/graphics/MemoryImage.h"
#include "kavo/graphics/NativeDisplay.h"

namespace kavo_test {

inline void SetDisplayFormat(Kavo::NativeDisplay& d, std::uint32_t bits, std::uint32_t red, std::uint32_t green,
                             std::uint32_t blue) {
    auto describe = [](std::uint32_t mask, std::uint32_t& shift, std::uint32_t& count) {
        shift = 0;
        count = 0;
        if (mask == 0) return;
        while (((mask >> shift) & 1) == 0) ++shift;
        std::uint32_t top = 31;
        while (((mask >> top) & 1) == 0) --top;
        count = top - shift + 1;
    };
    d.mRGBBits = bits;
    d.mRedMask = red;
    d.mGreenMask = green;
    d.mBlueMask = blue;
    describe(red, d.mRedShift, d.mRedBits);
    describe(green, d.mGreenShift, d.mGreenBits);
    describe(blue, d.mBlueShift, d.mBlueBits);
}

inline void SetFormat32(Kavo::NativeDisplay& d) { SetDisplayFormat(d, 32, 0xFF0000, 0xFF00, 0xFF); }
inline void SetFormat565(Kavo::NativeDisplay& d) { SetDisplayFormat(d, 16, 0xF800, 0x07E0, 0x001F); }
inline void SetFormat555(Kavo::NativeDisplay& d) { SetDisplayFormat(d, 16, 0x7C00, 0x03E0, 0x001F); }

class FakeImageHost : public Kavo::ImageHost {
public:
    std::recursive_mutex displayLock;
    std::set<Kavo::MemoryImage*> images;
    int registerCalls = 0;
    int unregisterCalls = 0;
    int removeTextureCalls = 0;
    int recoverCalls = 0;
    bool accelerated = false;
    bool hasDisplay = true;
    Kavo::NativeDisplay display;
    // Plays the renderer's read-back; null means it fails.
    std::function<bool(Kavo::MemoryImage*)> recover;

    FakeImageHost() { SetFormat32(display); }

    void RegisterMemoryImage(Kavo::MemoryImage* image) override {
        std::lock_guard<std::recursive_mutex> hold(displayLock);
        ++registerCalls;
        images.insert(image);
    }
    void UnregisterMemoryImage(Kavo::MemoryImage* image) override {
        {
            std::lock_guard<std::recursive_mutex> hold(displayLock);
            ++unregisterCalls;
            images.erase(image);
        }
        RemoveImageTextures(image);
    }
    bool Is3DAccelerated() override { return accelerated; }
    Kavo::NativeDisplay* GetNativeDisplay() override { return hasDisplay ? &display : nullptr; }
    void RemoveImageTextures(Kavo::MemoryImage* image) override {
        ++removeTextureCalls;
        image->mTextureData = nullptr;
    }
    bool RecoverPixels(Kavo::MemoryImage* image) override {
        ++recoverCalls;
        return recover ? recover(image) : false;
    }
};

}  // namespace kavo_test
