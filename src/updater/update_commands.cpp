/*
 * Implements the check and install commands and the background update checker on top of Updater.
 * Each command builds a fresh Updater and checks first. Installing then takes the context's mutex,
 * installs unless this process already installed that version, and restarts into the program file.
 * The checker repeats the build and check on its own thread and emits an event only when an update
 * is found.
 */
#include "updater/update_commands.h"

#include <exception>
#include <thread>

#include "common/threads.h"

namespace tarvex {
namespace {

CommandError prefixed(std::string_view prefix, const UpdaterError& error) {
    return CommandError{std::string(prefix) + error.description};
}

// A check that failed on the service's side or on the way to it, in the words the share
// dialog uses for the same service; what the user can do nothing about keeps its detail.
CommandError check_failed(std::string_view endpoint, const UpdaterError& error) {
    const std::string host = url_host(endpoint);
    // Each failure kind the user cannot act on gets a message of its own, most of them naming the
    // host; other falls through to the prefixed description.
    switch (error.failure) {
        case UpdaterFailure::unreachable:
            return CommandError{"Couldn't reach " + host +
                                ". Check your connection and try again."};
        case UpdaterFailure::answer_too_large:
            return CommandError{host + " sent an answer too large to read."};
        case UpdaterFailure::refused:
            return CommandError{"Checking for updates failed (HTTP " +
                                std::to_string(error.status) + "). Try again later."};
        case UpdaterFailure::unexpected_answer:
            return CommandError{host + " sent an unexpected answer."};
        case UpdaterFailure::other:
            break;
    }
    return prefixed("checking for update: ", error);
}

// Builds an updater and checks: the update, nothing, or the command's error.
std::variant<std::optional<Update>, CommandError> build_and_check(const UpdaterSettings& settings,
                                                                  std::optional<Updater>& updater) {
    auto built = Updater::build(settings);
    if (auto* error = failure_of(built))
        return prefixed("updater unavailable: ", *error);
    // The updater goes into the caller's slot, so install_update installs with the same instance
    // that found the update.
    updater.emplace(std::move(std::get<Updater>(built)));
    auto checked = updater->check();
    if (auto* error = failure_of(checked))
        return check_failed(settings.endpoint, *error);
    // An empty optional means there is no update; it is returned as a result, not as an error.
    return std::move(std::get<std::optional<Update>>(checked));
}

}  // namespace

CommandResult check_update(const UpdaterSettings& settings) {
    std::optional<Updater> updater;
    auto checked = build_and_check(settings, updater);
    if (auto* error = std::get_if<CommandError>(&checked))
        return *error;
    const auto& update = std::get<std::optional<Update>>(checked);
    // The result is the version string, or JSON null when there is no update.
    return update ? Json(update->version) : Json(nullptr);
}

CommandResult install_update(UpdaterContext& context) {
    std::optional<Updater> updater;
    auto checked = build_and_check(context.settings, updater);
    if (auto* error = std::get_if<CommandError>(&checked))
        return *error;
    const auto& update = std::get<std::optional<Update>>(checked);
    if (!update)
        return CommandError{"No update is available."};

    // The check above runs without the lock; the lock covers only installing and restarting, so
    // two installs never write the file at the same time.
    std::lock_guard lock(context.install_mutex);
    // A version this process has already installed is not written again; the command only restarts
    // into it.
    if (context.installed_version != update->version) {
        if (auto error = updater->install(*update))
            return prefixed("installing update: ", *error);
        context.installed_version = update->version;
    }
    // The production restart never returns, so reaching the next line means the seam returned.
    context.restart(updater->executable());
    return CommandError{"installing update: the program did not restart"};
}

std::vector<Command> updater_commands(UpdaterContext& context) {
    // The lambdas hold a reference to the context, which must outlive the commands.
    return {
        Command{"check_update", Route::task,
                [&context](const Invocation&) { return check_update(context.settings); }},
        Command{"install_update", Route::task,
                [&context](const Invocation&) { return install_update(context); }},
    };
}

void run_update_checker(const UpdaterSettings& settings, EventSink& events,
                        const UpdateCheckerTiming& timing) {
    do {
        // Whatever a cycle meets, memory running out included, ends only that cycle: an
        // escaping exception would end the whole program, at every start.
        try {
            // A failed build or check is dropped, and the next cycle tries again.
            if (auto built = Updater::build(settings); !failure_of(built)) {
                auto checked = std::get<Updater>(built).check();
                if (auto* update = std::get_if<std::optional<Update>>(&checked);
                    update && *update) {
                    events.emit_all(kUpdateAvailableEvent, Json((*update)->version));
                }
            }
        } catch (const std::exception&) {
        }
    } while (timing.sleep(timing.interval));
}

bool spawn_update_checker(UpdaterSettings settings, EventSink& events) {
    // settings is moved into the thread's lambda, while events is held by reference, so the sink
    // must outlive the detached thread.
    return spawn_detached_thread(
        {}, 0, [settings = std::move(settings), &events] { run_update_checker(settings, events); });
}

}  // namespace tarvex
