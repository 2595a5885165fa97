#pragma once

namespace Kavo {

class MemoryImage;

// A record of the application's shared-image table: the image loaded once for
// a path and variant, and the number of handles bound to it. The table owns
// both the records and their images.
struct SharedImage {
    MemoryImage* mImage = nullptr;  // null until loaded
    int mRefCount = 0;
};

// A counted reference to a shared image, or an unshared override image that
// takes precedence over it. Releasing the last handle of a record tells the
// current application that shared images may be purged; the record itself
// lives until that purge. Not thread-safe: the count is a plain int.
class SharedImageHandle {
public:
    SharedImage* mSharedImage = nullptr;
    MemoryImage* mUnsharedImage = nullptr;
    bool mOwnsUnshared = false;  // releasing deletes the override image

    SharedImageHandle() = default;
    SharedImageHandle(SharedImage* record);  // NOLINT: converts like a pointer
    // Same record and same override pointer; never owns the override.
    SharedImageHandle(const SharedImageHandle& other);
    ~SharedImageHandle();

    void Release();

    // Takes the other's record only; the override is not taken.
    SharedImageHandle& operator=(const SharedImageHandle& other);
    SharedImageHandle& operator=(SharedImage* record);
    // Holds the image as an unowned override, with no record.
    SharedImageHandle& operator=(MemoryImage* image);

    // The override when set, else the record's image, else null.
    MemoryImage* GetImage() const;
    // The record's image, ignoring the override.
    MemoryImage* GetSharedImage() const;
    operator MemoryImage*() const { return GetImage(); }  // NOLINT
    MemoryImage* operator->() const { return GetImage(); }
};

}  // namespace Kavo
