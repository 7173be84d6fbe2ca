/*
 * Turns what each window's page posts into calls for the gate. take measures a message, then place
 * reserves its share of the window's budget and checks that a piece follows the one before; only
 * then is the message copied and queued for its window. A long call's first piece reserves the
 * share for the whole call. read_on reads the front of a window's queue in turns of kReadingTurn
 * and posts itself again while a message is unfinished, so a window's calls reach the gate in the
 * order they came. read adds each piece to its Assembly and hands each whole call to gate_.pass.
 */
#include "platform/gtk/incoming_calls.h"

#include <chrono>

#include "host/page_call_bound.h"
#include "platform/gtk/main_thread.h"

namespace tarvex::gtk {
namespace {

// How long the windows' thread reads messages before it answers anything else waiting.
constexpr std::chrono::milliseconds kReadingTurn{8};

const CommandError kNoCall{"a call needs a command name and its arguments"};
const CommandError kOutOfOrder{"the pieces of a call do not follow one another"};

}  // namespace

// Later pieces see refused in read and are answered out of order; share is set only once admit
// succeeded.
void IncomingCalls::Assembly::refuse() {
    refused = true;
    if (share)
        share->give_back();
}

void IncomingCalls::take(const std::string& window, JSCValue* message, Respond respond) {
    // Before anything else: a call the window may not send costs no copy, no parsing and
    // no permission check.
    const std::optional<PostedCall::Measure> measured = PostedCall::measure(message);
    if (!measured) {
        respond(kNoCall);
        return;
    }
    Message next{nullptr, nullptr, nullptr, true, std::move(respond)};
    // Refused here, the message is neither copied nor queued.
    if (auto refused = place(window, *measured, next)) {
        next.respond(std::move(*refused));
        return;
    }
    next.parts = std::make_unique<PostedCall>(message, measured->units, page_call_bound(window));
    auto& waiting = waiting_[window];
    waiting.push_back(std::move(next));
    // Only a message arriving at an empty queue starts reading; otherwise a read_on is already
    // running or posted for this window and will reach it.
    if (waiting.size() == 1)
        read_on(window);
}

std::optional<CommandError> IncomingCalls::place(const std::string& window,
                                                 const PostedCall::Measure& measured,
                                                 Message& message) {
    if (!measured.piece) {
        auto admitted = gate_.admit(window, measured.units);
        if (auto* refused = std::get_if<CommandError>(&admitted))
            return *refused;
        message.share = std::get<std::shared_ptr<PageCallGate::Share>>(std::move(admitted));
        return std::nullopt;
    }
    const PostedCall::Piece& piece = *measured.piece;
    // The piece's own argument and text units, its name left out.
    const std::size_t units = measured.units - piece.name;
    auto& open = assembling_[window];
    if (piece.before == 0) {
        // The first piece: the call is admitted whole, for as long as its pieces take.
        if (open)
            open->refuse();
        open = std::make_shared<Assembly>();
        // Example: a first piece of 4 units with 5 to come expects 9 and is admitted for its name
        // plus 9; the next piece must then say before 4 and, carrying 4 units, after 1.
        open->expected = units + piece.after;
        auto admitted = gate_.admit(window, piece.name + open->expected);
        if (auto* refused = std::get_if<CommandError>(&admitted)) {
            assembling_.erase(window);
            return *refused;
        }
        open->share = std::get<std::shared_ptr<PageCallGate::Share>>(std::move(admitted));
    } else if (!open || open->arrived != piece.before ||
               piece.before + units + piece.after != open->expected) {
        if (open)
            open->refuse();
        assembling_.erase(window);
        return kOutOfOrder;
    }
    // Counted when placed, not when read, so the next piece is checked against this one before
    // this one is read.
    open->arrived += units;
    message.assembly = open;
    message.last = piece.after == 0;
    // The window's slot frees at once, so a following first piece does not refuse this call while
    // it is still being read.
    if (message.last)
        assembling_.erase(window);
    return std::nullopt;
}

void IncomingCalls::read_on(const std::string& window) {
    auto& waiting = waiting_[window];
    const auto until = std::chrono::steady_clock::now() + kReadingTurn;
    while (!waiting.empty()) {
        Message& message = waiting.front();
        switch (message.parts->read_on(until)) {
            case PostedCall::Progress::reading:
                // The rest on a later turn of the loop, the windows answering in between.
                post_to_main([this, window] { read_on(window); });
                return;
            case PostedCall::Progress::too_large:
                if (message.assembly) {
                    message.assembly->refuse();
                    // Erased only while it is still the open call, since a newer first piece may
                    // have taken the slot.
                    if (assembling_[window] == message.assembly)
                        assembling_.erase(window);
                }
                message.respond(CommandError{page_call_too_large_message(window)});
                break;
            case PostedCall::Progress::read:
                read(window, message);
                break;
        }
        // Taken off once answered or handed on; the reference to it is not used after this.
        waiting.pop_front();
    }
}

void IncomingCalls::read(const std::string& window, Message& message) {
    PostedCall& parts = *message.parts;
    std::shared_ptr<PageCallGate::Share> share = std::move(message.share);
    std::string args_text = std::move(parts.args_text);
    std::optional<std::string> text = std::move(parts.text);
    if (const auto& assembly = message.assembly) {
        if (assembly->refused) {
            message.respond(kOutOfOrder);
            return;
        }
        assembly->args_text += args_text;
        if (text)
            (assembly->text ? *assembly->text : assembly->text.emplace()) += *text;
        // Admission counted code units, but the UTF-8 bytes the host keeps can run to three per
        // unit, so the assembled call is measured again.
        const std::size_t bytes = parts.name.size() + assembly->args_text.size() +
                                  (assembly->text ? assembly->text->size() : 0);
        if (bytes > page_call_bound(window)) {
            assembly->refuse();
            if (assembling_[window] == assembly)
                assembling_.erase(window);
            message.respond(CommandError{page_call_too_large_message(window)});
            return;
        }
        if (!message.last) {
            // The null answer lets the page send its next piece.
            message.respond(Json(nullptr));
            return;
        }
        // The share admitted for the whole call at its first piece; a piece's own Message holds
        // none.
        share = assembly->share;
        args_text = std::move(assembly->args_text);
        text = std::move(assembly->text);
    }
    gate_.pass(std::move(share), window, std::move(parts.name), std::move(args_text),
               text ? std::make_shared<const std::string>(std::move(*text)) : nullptr,
               std::move(message.respond));
}

}  // namespace tarvex::gtk
