#include "platform/x11/process_queries.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>

namespace tarvex::x11 {
namespace {

std::optional<std::string> read_link(const std::string& path) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            return buffer;
        }
        if (buffer.size() >= 65536)
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

// argv[0]: the command line up to its first NUL.
std::string first_argument(const std::string& cmdline_path) {
    std::ifstream file(cmdline_path, std::ios::binary);
    std::string argument;
    std::getline(file, argument, '\0');
    return argument;
}

}  // namespace

bool is_wine_loader(std::string_view file_name) {
    constexpr std::array<std::string_view, 4> kLoaders = {"wine", "wine64", "wine-preloader",
                                                          "wine64-preloader"};
    for (const std::string_view loader : kLoaders) {
        if (file_name == loader)
            return true;
    }
    return false;
}

std::optional<std::string> process_image_path(std::uint32_t pid, std::string_view proc_root) {
    if (pid == 0)
        return std::nullopt;
    const std::string dir = std::string(proc_root) + "/" + std::to_string(pid);
    std::optional<std::string> image = read_link(dir + "/exe");
    if (!image)
        return std::nullopt;
    const std::size_t slash = image->rfind('/');
    const std::string_view file_name = slash == std::string::npos
                                           ? std::string_view(*image)
                                           : std::string_view(*image).substr(slash + 1);
    if (is_wine_loader(file_name)) {
        std::string windows_path = first_argument(dir + "/cmdline");
        if (!windows_path.empty())
            return windows_path;
    }
    return image;
}

}  // namespace tarvex::x11
