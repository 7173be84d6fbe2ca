// Stands in for pkexec in the end-to-end tests: answers the prompt as the file named by
// PKEXEC_STANDIN_ANSWER says ("accept", "decline", or "fail": accepted, but the program
// ends at once), and runs the command as pkexec does: with an emptied environment that
// names the invoking user in PKEXEC_UID, as root when this file is set-user-ID root.
#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* answer_file = std::getenv("PKEXEC_STANDIN_ANSWER");
    std::string answer;
    if (answer_file)
        std::ifstream(answer_file) >> answer;
    if (answer != "accept" && answer != "fail")
        return 126;  // pkexec's code for a dismissed prompt
    if (argc < 2)
        return 127;

    const std::string invoking_user = "PKEXEC_UID=" + std::to_string(::getuid());
    if (::geteuid() == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(0, 0, 0) != 0 || ::setresuid(0, 0, 0) != 0)
            return 127;
    }
    std::vector<char*> environment = {const_cast<char*>(invoking_user.c_str()),
                                      const_cast<char*>("PATH=/usr/sbin:/usr/bin:/sbin:/bin"),
                                      nullptr};
    if (answer == "fail") {
        char* const ends[] = {const_cast<char*>("/bin/false"), nullptr};
        ::execve(ends[0], ends, environment.data());
        return 127;
    }
    ::execve(argv[1], argv + 1, environment.data());
    return 127;
}
