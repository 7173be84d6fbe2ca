/*
 * Records in order what the code under test sends through its host, so tests can compare the
 * records directly. RecordingEventSink keeps each event with its target window label, writing "*"
 * for a broadcast. RecordingWindowOps turns each window operation into a short text line, and
 * reports a per-label visibility that the test sets. Each class's take() returns its record and
 * empties it, so a test can check one step at a time.
 */
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"

namespace tarvex::testing {

struct SentEvent {
    std::string label;  // "*" for an event to every window
    std::string event;
    Json payload;

    // Defaulted equality compares label, event and payload, so whole vectors of SentEvent can be
    // compared with EXPECT_EQ.
    bool operator==(const SentEvent&) const = default;
};

class RecordingEventSink : public EventSink {
  public:
    std::vector<SentEvent> sent;

    // Copies the views and the payload, so a record stays valid after the caller's buffers are
    // gone.
    void emit_to(std::string_view label, std::string_view event, const Json& payload) override {
        sent.push_back({std::string(label), std::string(event), payload});
    }
    void emit_all(std::string_view event, const Json& payload) override {
        sent.push_back({"*", std::string(event), payload});
    }

    // The events of one name, in order.
    std::vector<SentEvent> named(std::string_view event) const {
        std::vector<SentEvent> matching;
        for (const SentEvent& e : sent) {
            if (e.event == event)
                matching.push_back(e);
        }
        return matching;
    }
    // Returns everything recorded so far and leaves the record empty for the next step.
    std::vector<SentEvent> take() { return std::exchange(sent, {}); }
};

// One window operation as a readable line ("place 1 10 20", "show 1", "hide 1",
// "capture 1 on", "cut 1 on"), so tests compare call sequences directly.
class RecordingWindowOps : public WindowOps {
  public:
    std::vector<std::string> calls;
    // std::less<> lets visibility() look a string_view up without building a std::string.
    std::map<std::string, WindowVisibility, std::less<>> visibilities;

    void place_topmost(WindowHandle window, std::int32_t x, std::int32_t y) override {
        calls.push_back("place " + std::to_string(window) + " " + std::to_string(x) + " " +
                        std::to_string(y));
    }
    void show_no_activate(WindowHandle window) override {
        calls.push_back("show " + std::to_string(window));
    }
    void hide(WindowHandle window) override { calls.push_back("hide " + std::to_string(window)); }
    void set_capture_excluded(WindowHandle window, bool excluded) override {
        calls.push_back("capture " + std::to_string(window) + (excluded ? " on" : " off"));
    }
    void set_cut_to_drawing(WindowHandle window, bool cut) override {
        calls.push_back("cut " + std::to_string(window) + (cut ? " on" : " off"));
    }
    WindowVisibility visibility(std::string_view label) override {
        const auto it = visibilities.find(label);
        // A label the test never set reads as an absent window.
        return it == visibilities.end() ? WindowVisibility::absent : it->second;
    }

    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

}  // namespace tarvex::testing
