// A small program that runs install_update with the real restart, standing in for the
// program in tests of the whole install: it is copied into a scratch folder, replaced by
// the update and re-executed with its original arguments. It trusts the public key in
// TARVEX_TEST_UPDATE_KEY and reads the service origin as the program does.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "config/app_config.h"
#include "updater/update_commands.h"

int main() {
    using namespace tarvex;
    const char* key = std::getenv("TARVEX_TEST_UPDATE_KEY");
    if (!key)
        return 2;
    UpdaterSettings settings = updater_settings(build_app_config());
    settings.public_key = key;
    UpdaterContext context(settings);
    const CommandResult result = install_update(context);
    if (const auto* error = std::get_if<CommandError>(&result)) {
        std::printf("%s\n", error->message.c_str());
    } else {
        std::printf("answered %s\n", std::get<Json>(result).dump().c_str());
    }
    return 3;
}
