/*
 * Makes a throw-away certificate and key by running the openssl command in a fresh temporary
 * folder. The constructor either leaves both PEM files in place or throws after removing the
 * folder, and the destructor removes the folder with everything in it. run spawns the command
 * directly from an argument vector, with no shell, and judges it only by its exit code.
 */
#include "fakes/self_signed_certificate.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

extern char** environ;

namespace kq::fakes {

namespace {

// Runs a program with an argument vector (no shell), output discarded; true on exit code 0.
bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // posix_spawnp takes non-const char pointers, so the pointers into `args` are cast. `args`
    // must outlive the spawn.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout and stderr go to /dev/null so openssl's progress text stays out of the test output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp looks the program up on PATH, so "openssl" needs no full path.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other error counts as failure.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

SelfSignedCertificate::SelfSignedCertificate() {
    // mkdtemp replaces the XXXXXX in place and creates the folder only if that name is new.
    std::string pattern = (std::filesystem::temp_directory_path() / "kq-cert-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    folder_ = pattern;
    certFile_ = folder_ + "/cert.pem";
    keyFile_ = folder_ + "/key.pem";
    const bool made =
        run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", keyFile_, "-out", certFile_, "-days", "2", "-subj",
             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // The destructor does not run when a constructor throws, so the folder is removed here.
    if (!made) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw std::runtime_error("openssl could not make a test certificate");
    }
}

SelfSignedCertificate::~SelfSignedCertificate() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

}  // namespace kq::fakes
