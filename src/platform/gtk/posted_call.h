#pragma once

#include <jsc/jsc.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace tarvex::gtk {

// A call a page posted, [name, arguments' JSON(, text)], as the engine hands it over:
// in the engine's own values, which it converts to UTF-8 text at 10 to 20 ms a mebibyte.
// Read whole, the text of one large call held every window up for a second; so a call is
// read a piece at a time, and one whose UTF-8 would pass its bound is never read further.
// Event-loop thread only.
class PostedCall {
  public:
    // How much of a call's parts one piece reads, in code units: about a millisecond.
    static constexpr std::size_t kPieceUnits = 64 * 1024;
    // Names are short; a longer one is no call.
    static constexpr std::size_t kLongestName = 256;

    // The size of a call's parts together, in code units, measured where they lie without
    // reading them; nothing for a message that is not a call.
    static std::optional<std::size_t> units_of(JSCValue* message);

    // Holds the message of `units` (units_of) until it is read; `byte_bound` is the most
    // its parts may take in UTF-8 together.
    PostedCall(JSCValue* message, std::size_t units, std::size_t byte_bound);
    ~PostedCall();
    PostedCall(const PostedCall&) = delete;
    PostedCall& operator=(const PostedCall&) = delete;

    enum class Progress { reading, read, too_large };
    // Reads on, a piece at a time, until every part is read or `until` has passed.
    Progress read_on(std::chrono::steady_clock::time_point until);

    std::string name;
    std::string args_text;
    std::optional<std::string> text;

  private:
    // Adds the bytes to the part, unless they take the call past its bound; false then, or
    // for no bytes at all.
    bool append(GBytes* bytes, std::string& part);

    JSCValue* message_;
    std::size_t byte_bound_;
    bool whole_;
    std::size_t bytes_ = 0;
    unsigned part_ = 0;       // the part being read
    std::size_t offset_ = 0;  // in code units, within that part
};

}  // namespace tarvex::gtk
