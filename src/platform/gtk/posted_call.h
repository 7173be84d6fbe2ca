#pragma once

#include <jsc/jsc.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace tarvex::gtk {

// A message a page posted, a call [name, arguments' JSON(, text)] or a piece of a long
// one [name, arguments' JSON, text or null, code units before, code units after]
// (page_script.h), as the engine hands it over: in the engine's own values, which it
// converts to UTF-8 text at 10 to 20 ms a mebibyte. Read whole, the text of one large call
// held every window up for a second; so a message is read a little at a time, and one
// whose UTF-8 would pass its bound is never read further. Event-loop thread only.
class PostedCall {
  public:
    // How much of a message one read takes, in code units: about a millisecond.
    static constexpr std::size_t kReadUnits = 64 * 1024;
    // Names are short; a longer one is no call.
    static constexpr std::size_t kLongestName = 256;

    // Where a piece of a long call lies in it: the code units of its arguments and text
    // before it and after it; and its name's, which every piece repeats.
    struct Piece {
        std::size_t before = 0;
        std::size_t after = 0;
        std::size_t name = 0;
    };
    // The size of a message's parts together, in code units, and for a piece where it
    // lies; measured where they lie without reading them.
    struct Measure {
        std::size_t units = 0;
        std::optional<Piece> piece;
    };
    // Nothing for a message that is neither a call nor a piece of one.
    static std::optional<Measure> measure(JSCValue* message);

    // Holds the message of `units` (measure) until it is read; `byte_bound` is the most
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
