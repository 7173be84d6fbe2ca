/*
 * Holds the compiled-in permission sets as static arrays and answers whether a window label may
 * use an operation group by searching them.
 */
#include "host/permissions.h"

#include <algorithm>
#include <array>

namespace tarvex {
namespace {

constexpr std::array<std::string_view, 1> kMainWindows = {"main"};
constexpr std::array<std::string_view, 2> kPageWindows = {"overlay", "arcade"};

constexpr std::array kAllGroups = {
    OperationGroup::app_info, OperationGroup::events, OperationGroup::autostart,
    OperationGroup::files,    OperationGroup::http,   OperationGroup::windows,
    OperationGroup::pages,    OperationGroup::menus,  OperationGroup::clipboard,
    OperationGroup::drawing,
};
constexpr std::array kPageGroups = {OperationGroup::app_info, OperationGroup::events,
                                    OperationGroup::drawing};

// A label may appear in several sets; permitted grants a group if any set naming the label grants
// it, so grants only add up.
constexpr std::array kSets = {
    PermissionSet{"main", kMainWindows, kAllGroups},
    PermissionSet{"page", kPageWindows, kPageGroups},
};

template <class T>
bool contains(std::span<const T> items, const T& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

}  // namespace

std::span<const PermissionSet> permission_sets() {
    return kSets;
}

// Labels are compared exactly; a label in no set, such as one other than main, overlay or arcade,
// is permitted nothing.
bool permitted(std::string_view window_label, OperationGroup group) {
    return std::any_of(kSets.begin(), kSets.end(), [&](const PermissionSet& set) {
        return contains(set.windows, window_label) && contains(set.grants, group);
    });
}

}  // namespace tarvex
