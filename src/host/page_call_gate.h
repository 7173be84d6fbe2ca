#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "app/dispatcher.h"
#include "host/ordered_tasks.h"
#include "platform/app_host.h"

namespace tarvex {

// What every page call passes between its channel and its command: its window's bound,
// the window's share of calls under way (page_call_bound.h), and the reading of its
// arguments, in the order the window's calls came. Event-loop thread, but for the
// shares, which are given back from wherever a call is answered.
class PageCallGate {
  public:
    // Arguments up to this size are read on the event loop as they come; larger ones on a
    // worker (a document of megabytes takes a second or more to read), so the windows go
    // on answering meanwhile.
    static constexpr std::size_t kReadAtOnce = 64 * 1024;

    // A call's part of what its window's calls under way hold: given back once, before
    // the call is answered, so a page that sends its next call on that answer finds room.
    class Share {
      public:
        ~Share() { give_back(); }
        void give_back();

      private:
        friend class PageCallGate;
        struct Budgets;
        Share(std::shared_ptr<Budgets> budgets, std::string window, std::size_t units)
            : budgets_(std::move(budgets)), window_(std::move(window)), units_(units) {}
        std::shared_ptr<Budgets> budgets_;
        std::string window_;
        std::size_t units_;
        bool held_ = true;
    };

    using Route = std::function<void(Invocation, Respond)>;

    PageCallGate(AppHost& host, Route route);

    // The share of a call of `units` code units (measured where it lies, before anything
    // of it is copied) from the window; the refusal when the call is over the window's
    // bound, or more than its calls under way may hold with it.
    std::variant<std::shared_ptr<Share>, CommandError> admit(const std::string& window,
                                                             std::size_t units);

    // Reads the call's arguments (at most kArgumentValueBound values) and routes it, or
    // answers why they cannot be read, after the window's calls that came before; its
    // share is given back as it is answered.
    void pass(std::shared_ptr<Share> share, std::string window, std::string name,
              std::string args_text, std::shared_ptr<const std::string> text, Respond respond);

  private:
    // The calls of one window whose arguments are being read on a worker, in order.
    struct Lane {
        explicit Lane(AppHost& host) : reads(host) {}
        OrderedTasks reads;
        std::size_t waiting = 0;  // read on the worker, not yet routed
    };

    AppHost& host_;
    Route route_;
    std::shared_ptr<Share::Budgets> budgets_;
    std::map<std::string, std::shared_ptr<Lane>, std::less<>> lanes_;
};

}  // namespace tarvex
