#pragma once

#include <optional>
#include <string>

namespace tarvex {

// Whether this process has administrator rights: it runs as root, or it is a relaunched
// copy that kept the one right it needs from root (looking into other users' programs).
bool holds_elevated_rights();

// A copy that pkexec started as root for the user with the id `pkexec_uid` (pkexec's
// PKEXEC_UID) becomes that user again, keeping only the right to look into other users'
// programs. Everything it and its helper processes create in the user's folders then
// belongs to the user, and it shares the user's single instance. Nothing happens when
// the process is not root or the variable names root. Returns why it could not.
std::optional<std::string> act_for_invoking_user(const char* pkexec_uid);

}  // namespace tarvex
