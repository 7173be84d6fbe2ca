// Feeds arbitrary bytes to the hand-off tag search and the "installer.path" decoding,
// both of which read files an installer or another program may have written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/unicode_text.h"
#include "handoff/handoff_tag.h"
#include "handoff/installer_path.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvex;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto token = find_handoff_token(bytes)) {
        if (!is_valid_handoff_token(*token))
            std::abort();
        if (bytes.rfind(kHandoffBeginMarker) + kHandoffTagSize > bytes.size())
            std::abort();
    }

    if (const auto path = decode_installer_path(bytes)) {
        if (path->empty() || !is_valid_utf8(*path))
            std::abort();
        if (trim_white_space(*path, true) != *path)
            std::abort();
    }
    return 0;
}
