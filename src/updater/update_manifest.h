#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "updater/outcome.h"
#include "updater/semver.h"

namespace tarvex {

// A newer version announced by the update manifest, with this machine's package:
//   {"version": "0.2.0", "pub_date": "...", "notes": "...",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<minisign file>"}}}
struct Update {
    std::string version;
    std::string pub_date;
    std::string notes;
    std::string url;
    std::string signature;  // the text of the package's minisign signature file; empty: none
};

// The longest version text read from a manifest or a signature; semantic versions of
// real releases are a few characters long.
inline constexpr std::size_t kMaxVersionText = 64;

// The manifest's key for packages of this build, such as "linux-x86_64".
std::string_view update_target();

// The update the manifest announces when its version has a higher precedence than
// `current`; nothing for the same or an older version. The entry for `target` is needed
// only when there is an update. A missing signature is left for the install to refuse.
Outcome<std::optional<Update>> read_update_manifest(std::string_view text, const SemVer& current,
                                                    std::string_view target);

}  // namespace tarvex
