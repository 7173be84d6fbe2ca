#pragma once

#include <string>
#include <string_view>

namespace tarvex {

// The standard reason phrase of an HTTP status (the IANA status code registry), or
// "<unknown status code>" for a code that has none.
std::string_view reason_phrase(long status);

// "404 Not Found": the status with its reason phrase.
std::string status_with_reason(long status);

}  // namespace tarvex
