/*
 * Computes an animation's frame timing. SetUp fixes the frame count, expands a ping-pong cycle
 * into a frame map, applies the begin and end delays and sums them into mTotalAnimTime.
 * SetPerFrameDelay fills unset entries with zeros, which SetUp replaces by the common delay.
 */
#include "kavo/graphics/CelAnimation.h"

namespace Kavo {

void CelAnimation::SetPerFrameDelay(int frame, int delay) {
    if (frame < 0) return;  // no negative frames; the array index would wrap
    // The table grows to hold the frame, and new entries are 0.
    if (static_cast<int>(mPerFrameDelay.size()) < frame + 1) mPerFrameDelay.resize(frame + 1, 0);
    mPerFrameDelay[frame] = delay;
}

void CelAnimation::SetUp(int numCels, int beginDelay, int endDelay) {
    mNumFrames = numCels < 1 ? 1 : numCels;
    if (mFrameDelay < 1) mFrameDelay = 1;

    if (mAnimType == PingPong && mNumFrames > 1) {
        mFrameMap.clear();
        for (int i = 0; i < mNumFrames; ++i) mFrameMap.push_back(i);
        // The back run leaves out both ends: 4 cels give 0,1,2,3,2,1, so there are 6 frames.
        for (int i = mNumFrames - 2; i >= 1; --i) mFrameMap.push_back(i);
    }
    // A frame map, from ping-pong or set earlier, decides the frame count.
    if (!mFrameMap.empty()) mNumFrames = static_cast<int>(mFrameMap.size());

    if (beginDelay > 0) SetPerFrameDelay(0, beginDelay);
    if (endDelay > 0) SetPerFrameDelay(mNumFrames - 1, endDelay);

    // Delays come from resource files: sums wrap in unsigned arithmetic
    // rather than overflow.
    if (mPerFrameDelay.empty()) {
        mTotalAnimTime = static_cast<int>(static_cast<unsigned>(mFrameDelay) * static_cast<unsigned>(mNumFrames));
        return;
    }
    // The delay table is cut or padded to exactly one entry per frame.
    mPerFrameDelay.resize(mNumFrames, 0);
    unsigned total = 0;
    for (int& d : mPerFrameDelay) {
        if (d < 1) d = mFrameDelay;
        total += static_cast<unsigned>(d);
    }
    mTotalAnimTime = static_cast<int>(total);
}

}  // namespace Kavo
