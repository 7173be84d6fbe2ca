#pragma once

#include <string>
#include <variant>

namespace tarvex {

// The updater's failures carry a description the commands put after their prefix.
struct UpdaterError {
    std::string description;
};

template <typename T>
using Outcome = std::variant<T, UpdaterError>;

template <typename T>
const UpdaterError* failure_of(const Outcome<T>& outcome) {
    return std::get_if<UpdaterError>(&outcome);
}

}  // namespace tarvex
