/*
 * Decodes image files through one process-wide decoder into surface-backed images, copies
 * rectangles of images by drawing them, and walks sets of live images when the display changes.
 * SharedImageRegistry keeps one record per upper-cased path and variant. Records are created and
 * handles counted under the display lock, and each image is made outside it by the maker.
 * PurgeReleased deletes records no handle holds, but only after the host raised its purge flag.
 */
#include "kavo/app/ImageRegistry.h"

#include <cctype>
#include <memory>

#include "kavo/app/CriticalSection.h"
#include "kavo/graphics/DDImage.h"
#include "kavo/graphics/Graphics.h"
#include "kavo/graphics/ImageHost.h"

namespace Kavo {

namespace {

// A function-local static is built on first use, so installing a decoder does not depend on the
// order of static initialization.
ImageFileDecoder& Decoder() {
    static ImageFileDecoder decoder;
    return decoder;
}

}  // namespace

void SetImageFileDecoder(ImageFileDecoder decoder) { Decoder() = std::move(decoder); }

// Returns null when no decoder is installed, decoding fails, a size is not positive or too few
// pixels come back. The caller owns the result, and unique_ptr frees the image if filling it
// throws.
DDImage* LoadImageFile(DDInterface* display, const std::string& path, bool commit) {
    const ImageFileDecoder& decode = Decoder();
    if (!decode) return nullptr;
    DecodedImage decoded;
    if (!decode(path, decoded) || decoded.width <= 0 || decoded.height <= 0) return nullptr;
    // A decoder that under-fills its buffer must not make us read past it.
    if (decoded.pixels.size() < static_cast<std::size_t>(decoded.width) * static_cast<std::size_t>(decoded.height))
        return nullptr;
    auto image = std::make_unique<DDImage>(display);
    image->mFilePath = path;
    image->AssignPixels(decoded.pixels.data(), decoded.width, decoded.height, commit);
    return image.release();
}

DDImage* DuplicateImageRect(DDInterface* display, Image* source, const Rect& rect) {
    auto image = std::make_unique<DDImage>(display);
    // Negative sizes become 0. Drawing the source at (-x, -y) puts the rectangle's top-left corner
    // at the new image's origin.
    image->SetSize(rect.width > 0 ? rect.width : 0, rect.height > 0 ? rect.height : 0);
    if (source != nullptr) {
        Graphics g(image.get());
        g.DrawImage(source, -rect.x, -rect.y);
        image->CopyAttributes(source);
    }
    return image.release();
}

DDImage* DuplicateImage(DDInterface* display, Image* source) {
    // A null source gives an image of a default Rect's size, with nothing drawn and no attributes
    // copied.
    if (source == nullptr) return DuplicateImageRect(display, nullptr, Rect());
    return DuplicateImageRect(display, source, Rect(0, 0, source->Width(), source->Height()));
}

void DropAllNativeImageData(const std::set<MemoryImage*>& images) {
    for (MemoryImage* image : images) image->DropDisplayFormatData();
}

void DropAllExtraImageBuffers(const std::set<MemoryImage*>& images, CriticalSection& lock) {
    AutoCrit hold(lock);
    for (MemoryImage* image : images) image->DropAllCaches();
}

void RebuildAllImages(const std::set<MemoryImage*>& images) {
    for (MemoryImage* image : images) image->ApplyLoadOptions();
}

std::string UpperCaseKey(const std::string& text) {
    std::string out = text;
    // Each byte passes through unsigned char, as std::toupper is undefined for negative values
    // other than EOF.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

SharedImageRegistry::SharedImageRegistry(ImageHost* host, std::function<CriticalSection&()> lock, ImageMaker maker)
    : mHost(host), mLock(std::move(lock)), mMaker(std::move(maker)) {}

SharedImageRegistry::~SharedImageRegistry() {
    for (auto& record : mRecords) {
        delete record.second.mImage;
        record.second.mImage = nullptr;
    }
}

SharedImageHandle SharedImageRegistry::Acquire(const std::string& path, const std::string& variant, bool* isNew) {
    SharedImageHandle handle;
    bool inserted = false;
    SharedImage* record = nullptr;
    {
        AutoCrit hold(mLock());
        // emplace keeps an existing record, so paths that differ only in letter case share one
        // image. The handle is taken under the lock, so its count is above zero before
        // PurgeReleased can look.
        auto result = mRecords.emplace(std::make_pair(UpperCaseKey(path), UpperCaseKey(variant)), SharedImage());
        inserted = result.second;
        record = &result.first->second;
        handle = record;  // counts the handle
    }
    if (isNew != nullptr) *isNew = inserted;
    // Made outside the lock: loading may take long and make images itself.
    if (inserted && mMaker) record->mImage = mMaker(path);
    return handle;
}

void SharedImageRegistry::PurgeReleased() {
    if (mHost == nullptr || !mHost->purgeSharedImages) return;
    AutoCrit hold(mLock());
    for (auto it = mRecords.begin(); it != mRecords.end();) {
        // Deleting a null image, left by a maker that failed, does nothing.
        if (it->second.mRefCount == 0) {
            delete it->second.mImage;
            it = mRecords.erase(it);
        } else {
            ++it;
        }
    }
    mHost->purgeSharedImages = false;
}

SharedImageRegistry::ImageMaker SharedImageRegistry::DisplayMaker(std::function<DDInterface*()> display) {
    return [display](const std::string& path) -> MemoryImage* {
        // The display is looked up each time an image is made; an empty function gives a null
        // display.
        DDInterface* d = display ? display() : nullptr;
        if (!path.empty() && path[0] == '!') return new DDImage(d);
        return LoadImageFile(d, path, false);
    };
}

}  // namespace Kavo
