/*
 * Defines the process-wide dialog button labels and the crash window heading.
 */
#include "kavo/app/ProcessObjects.h"

namespace Kavo {

const std::wstring DialogYesString = L"YES";
const std::wstring DialogNoString = L"NO";
const std::wstring DialogOkString = L"OK";
const std::wstring DialogCancelString = L"CANCEL";

const std::wstring CrashWindowHeading = L"An unexpected error has occured!";

}  // namespace Kavo
