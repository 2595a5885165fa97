#pragma once
// Symbolic names of DirectDraw, Direct3D 7 and DirectSound result codes for
// error texts ("Lock: DDERR_SURFACELOST").
#include <cstdint>
#include <string>

namespace Kavo {

// The name of a known code, otherwise the code in lower-case hexadecimal ("%x").
std::string DirectXErrorName(std::int32_t code);

}  // namespace Kavo
