#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tarvex {

// Which events each window's page listens to, so events nobody listens to are not
// delivered. Each registration counts; a page going away clears its window.
// Event-loop thread only.
class EventListeners {
  public:
    void add(std::string_view label, std::string_view event);
    void remove(std::string_view label, std::string_view event);
    void clear(std::string_view label);
    bool wants(std::string_view label, std::string_view event) const;

  private:
    std::map<std::pair<std::string, std::string>, int, std::less<>> counts_;
};

}  // namespace tarvex
