/*
 * Keeps one process-wide current host in an atomic pointer: each construction takes it, and a
 * destructor clears it only while still holding it.
 */
#include "kavo/graphics/ImageHost.h"

#include <atomic>

namespace Kavo {

namespace {
std::atomic<ImageHost*> gCurrentHost{nullptr};
}

ImageHost::ImageHost() { gCurrentHost.store(this); }

ImageHost::~ImageHost() {
    ImageHost* self = this;
    gCurrentHost.compare_exchange_strong(self, nullptr);
}

ImageHost* ImageHost::Current() { return gCurrentHost.load(); }

void ImageHost::SetCurrent(ImageHost* host) { gCurrentHost.store(host); }

}  // namespace Kavo
