#pragma once

#include <jsc/jsc.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/dispatcher.h"
#include "host/page_call_gate.h"
#include "platform/gtk/posted_call.h"

namespace tarvex::gtk {

// The messages of the windows' pages as they come from their channels (page_script.h):
// each window's read a few milliseconds at a time in the order they came, a long call put
// together from its pieces, and every call then handed to the gate. Event-loop thread only.
class IncomingCalls {
  public:
    explicit IncomingCalls(PageCallGate& gate) : gate_(gate) {}

    // Takes a message from the window, answered through `respond`: at once when it is no
    // call, when the window's calls under way leave it no room, or when it is a piece that
    // does not follow the one before; a piece but the last once it is read, with null.
    void take(const std::string& window, JSCValue* message, Respond respond);

  private:
    // A long call being put together from its pieces.
    struct Assembly {
        std::size_t arrived = 0;   // code units of arguments and text of the pieces so far
        std::size_t expected = 0;  // of all of them
        std::string args_text;
        std::optional<std::string> text;
        std::shared_ptr<PageCallGate::Share> share;
        bool refused = false;

        // Refused, the rest of its pieces are too, and its share of the budget is back.
        void refuse();
    };
    struct Message {
        std::unique_ptr<PostedCall> parts;
        std::shared_ptr<PageCallGate::Share> share;  // a whole call's
        std::shared_ptr<Assembly> assembly;          // the call a piece is of
        bool last = true;                            // a whole call, or its last piece
        Respond respond;
    };

    // The message's share of the window's budget and its place in a long call; the
    // refusal when it has neither.
    std::optional<CommandError> place(const std::string& window,
                                      const PostedCall::Measure& measured, Message& message);
    // Reads the window's messages on, a few milliseconds' worth a turn.
    void read_on(const std::string& window);
    // A message read: a whole call handed on, a piece added to its call.
    void read(const std::string& window, Message& message);

    PageCallGate& gate_;
    std::map<std::string, std::deque<Message>, std::less<>> waiting_;
    // Each window's long call whose pieces are still coming.
    std::map<std::string, std::shared_ptr<Assembly>, std::less<>> assembling_;
};

}  // namespace tarvex::gtk
