#pragma once
#include <vector>

namespace Kavo {

// Cel animation settings of an image, as the resource manifest gives them.
// Playing them (which cel to show when) is up to their users.
class CelAnimation {
public:
    enum Type { None = 0, Once = 1, PingPong = 2, Loop = 3 };

    int mAnimType = None;
    int mFrameDelay = 1;  // delay of a frame without one of its own
    int mNumFrames = 1;
    std::vector<int> mPerFrameDelay;  // empty: every frame uses mFrameDelay
    std::vector<int> mFrameMap;       // empty: frame i shows cel i
    int mTotalAnimTime = 0;           // set by SetUp

    CelAnimation() = default;
    CelAnimation(const CelAnimation&) = default;
    CelAnimation& operator=(const CelAnimation&) = default;

    // Grows the delays to frame + 1 entries (new ones 0) and stores the delay.
    void SetPerFrameDelay(int frame, int delay);
    // Fixes the frame count, builds the ping-pong map, applies the begin and
    // end delays and sums the total time.
    void SetUp(int numCels, int beginDelay, int endDelay);
};

}  // namespace Kavo
