#pragma once

namespace Kavo {

class MemoryImage;
class NativeDisplay;

// What memory images and shared-image handles need of the application that
// owns them. The application object implements it (its image registries, its
// display and the Direct3D renderer); tests use a fake.
//
// The most recently constructed host is the current one: images made without
// an explicit owner register with it, and handles report released shared
// images to it.
class ImageHost {
public:
    ImageHost();
    ImageHost(const ImageHost&) = delete;
    ImageHost& operator=(const ImageHost&) = delete;
    virtual ~ImageHost();

    static ImageHost* Current();
    static void SetCurrent(ImageHost* host);

    // Under the display lock, adds the image to the set of live memory images
    // (a second insertion changes nothing).
    virtual void RegisterMemoryImage(MemoryImage* image) = 0;
    // Under the display lock, removes the image, then drops its textures.
    virtual void UnregisterMemoryImage(MemoryImage* image) = 0;
    // Direct3D draws the display's draw surface.
    virtual bool Is3DAccelerated() = 0;
    // The display's pixel format; null before a display exists.
    virtual NativeDisplay* GetNativeDisplay() = 0;
    // Deletes the image's Direct3D textures, if any.
    virtual void RemoveImageTextures(MemoryImage* image) = 0;
    // Copies the picture back from the image's textures into its freshly
    // allocated pixels; false, writing nothing, when that is not possible
    // (no textures, textures older than the image's change count).
    virtual bool RecoverPixels(MemoryImage* image) = 0;

    // Set when a shared image loses its last handle; the application's purge
    // clears it.
    bool purgeSharedImages = false;
};

}  // namespace Kavo
