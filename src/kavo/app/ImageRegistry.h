#pragma once
// The application's image services: the table of shared images (one image
// per path and variant, loaded once, freed after its last handle went), file
// loading into surface-backed images, duplicating a part of an image, and the
// walks over the set of live memory images when the display changes.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kavo/graphics/Rect.h"
#include "kavo/graphics/SharedImage.h"

namespace Kavo {

class CriticalSection;
class DDImage;
class DDInterface;
class Image;
class ImageHost;
class MemoryImage;

// A decoded picture: width * height ARGB words, row after row.
struct DecodedImage {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
};

// Reads an image file (choosing the codec by extension); false when it cannot.
// The resource layer installs its loader; until then every load fails.
using ImageFileDecoder = std::function<bool(const std::string& path, DecodedImage& out)>;
void SetImageFileDecoder(ImageFileDecoder decoder);

// A new surface-backed image holding the file's picture, or null.
DDImage* LoadImageFile(DDInterface* display, const std::string& path, bool commit);
// A new surface-backed image of the rectangle's size holding that part of the
// source, with the source's cel grid and animation.
DDImage* DuplicateImageRect(DDInterface* display, Image* source, const Rect& rect);
DDImage* DuplicateImage(DDInterface* display, Image* source);

// Every image drops its display-format data (a DDImage also its surface).
void DropAllNativeImageData(const std::set<MemoryImage*>& images);
// Under the lock, every image drops all its caches.
void DropAllExtraImageBuffers(const std::set<MemoryImage*>& images, CriticalSection& lock);
// Every image applies its load options again (a DDImage remakes its surface).
void RebuildAllImages(const std::set<MemoryImage*>& images);

// Letters of either case map to one form: keys compare case-insensitively.
std::string UpperCaseKey(const std::string& text);

class SharedImageRegistry {
public:
    // Makes the image of a new record: null when it cannot be had.
    using ImageMaker = std::function<MemoryImage*(const std::string& path)>;

    // host: whose purge flag the handles raise; lock: the display lock
    // (looked up at each use, as the display may come and go).
    SharedImageRegistry(ImageHost* host, std::function<CriticalSection&()> lock, ImageMaker maker);
    SharedImageRegistry(const SharedImageRegistry&) = delete;
    SharedImageRegistry& operator=(const SharedImageRegistry&) = delete;
    // Deletes every image still held; handles must be gone by then.
    ~SharedImageRegistry();

    SharedImageHandle Acquire(const std::string& path, const std::string& variant, bool* isNew = nullptr);
    // Only when the host's purge flag is set: deletes the images no handle
    // holds, forgets their records and clears the flag.
    void PurgeReleased();
    std::size_t Count() const { return mRecords.size(); }

    // The maker the application uses: a "!" path gives an empty image the
    // program fills itself; any other path is loaded without analysis.
    static ImageMaker DisplayMaker(std::function<DDInterface*()> display);

private:
    ImageHost* mHost;
    std::function<CriticalSection&()> mLock;
    ImageMaker mMaker;
    std::map<std::pair<std::string, std::string>, SharedImage> mRecords;
};

}  // namespace Kavo
