#pragma once

#include <string>
#include <variant>

namespace tarvex {

// What went wrong, as far as it tells the user what to do about it.
enum class UpdaterFailure {
    other,
    unreachable,        // no answer: the request could not be made or was broken off
    answer_too_large,   // an answer larger than is read
    refused,            // an answer with a status outside 200-299
    unexpected_answer,  // an answer that is no update manifest
};

// The updater's failures carry a description the commands put after their prefix.
struct UpdaterError {
    std::string description;
    UpdaterFailure failure = UpdaterFailure::other;
    long status = 0;  // of a refused answer
};

template <typename T>
using Outcome = std::variant<T, UpdaterError>;

template <typename T>
const UpdaterError* failure_of(const Outcome<T>& outcome) {
    return std::get_if<UpdaterError>(&outcome);
}

}  // namespace tarvex
