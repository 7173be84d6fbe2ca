#include <string_view>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "overlay/overlay_state.h"

int main(int argc, char** argv) {
    using namespace tarvex;
    std::vector<std::string_view> arguments(argv, argv + argc);
    const StartupFlags flags = scan_startup_flags(arguments);
    wait_after_elevated_relaunch(flags, [](auto duration) { std::this_thread::sleep_for(duration); });
    Overlay overlay;
    const AppConfig config = build_config_or_exit();
    (void)config;
    return 0;
}
