/*
 * Reference counting for shared-image records: binding a handle to a record adds one to its count
 * and releasing subtracts one, flagging the current ImageHost to purge shared images when the
 * count reaches zero. A handle may also hold an override image that GetImage prefers over the
 * record's; copies share the override pointer but never own it, so only a handle whose
 * mOwnsUnshared is true deletes it.
 */
#include "kavo/graphics/SharedImage.h"

#include "kavo/graphics/ImageHost.h"
#include "kavo/graphics/MemoryImage.h"

namespace Kavo {

SharedImageHandle::SharedImageHandle(SharedImage* record) : mSharedImage(record) {
    if (mSharedImage != nullptr) ++mSharedImage->mRefCount;
}

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
    : mSharedImage(other.mSharedImage), mUnsharedImage(other.mUnsharedImage), mOwnsUnshared(false) {
    if (mSharedImage != nullptr) ++mSharedImage->mRefCount;
}

SharedImageHandle::~SharedImageHandle() { Release(); }

void SharedImageHandle::Release() {
    // The override is deleted only by an owning handle; either way the pointer is cleared.
    if (mOwnsUnshared && mUnsharedImage != nullptr) delete mUnsharedImage;
    mUnsharedImage = nullptr;
    if (mSharedImage != nullptr) {
        --mSharedImage->mRefCount;
        if (mSharedImage->mRefCount == 0) {
            // The record is not freed here; without a current host a zero count is left unflagged.
            if (ImageHost* host = ImageHost::Current()) host->purgeSharedImages = true;
        }
    }
    mSharedImage = nullptr;
}

SharedImageHandle& SharedImageHandle::operator=(const SharedImageHandle& other) {
    // Take the record first: releasing may otherwise drop it from under a
    // handle assigned to itself.
    SharedImage* record = other.mSharedImage;
    Release();
    mSharedImage = record;
    if (mSharedImage != nullptr) ++mSharedImage->mRefCount;
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(SharedImage* record) {
    Release();
    mSharedImage = record;
    if (mSharedImage != nullptr) ++mSharedImage->mRefCount;
    return *this;
}

SharedImageHandle& SharedImageHandle::operator=(MemoryImage* image) {
    // Re-assigning the owned override must not delete the image it keeps.
    if (image != nullptr && image == mUnsharedImage) mOwnsUnshared = false;
    Release();
    mUnsharedImage = image;
    // After this assignment the handle never owns its override.
    mOwnsUnshared = false;
    return *this;
}

MemoryImage* SharedImageHandle::GetImage() const {
    if (mUnsharedImage != nullptr) return mUnsharedImage;
    return mSharedImage != nullptr ? mSharedImage->mImage : nullptr;
}

MemoryImage* SharedImageHandle::GetSharedImage() const {
    return mSharedImage != nullptr ? mSharedImage->mImage : nullptr;
}

}  // namespace Kavo
