#include "lesson_import/office_converter.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lesson_import/lesson.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace keyvora::lesson_import {

namespace {

std::mutex settings_mutex;
std::filesystem::path configured_program;
std::chrono::milliseconds configured_timeout{60000};

std::optional<std::filesystem::path> search_path(const std::filesystem::path& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
#ifdef _WIN32
    constexpr char SEPARATOR = ';';
#else
    constexpr char SEPARATOR = ':';
#endif
    std::string_view rest(path);
    while (!rest.empty()) {
        const auto end = rest.find(SEPARATOR);
        const std::string_view folder = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (folder.empty()) {
            continue;
        }
        std::error_code ec;
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (std::filesystem::is_regular_file(candidate, ec)) {
#ifndef _WIN32
            if (::access(candidate.c_str(), X_OK) != 0) {
                continue;
            }
#endif
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

void set_office_program(const std::filesystem::path& program) {
    std::lock_guard lock(settings_mutex);
    configured_program = program;
}

std::optional<std::filesystem::path> find_office_program() {
    std::filesystem::path program;
    {
        std::lock_guard lock(settings_mutex);
        program = configured_program;
    }
    if (program.empty()) {
        if (const char* from_environment = std::getenv("KEYVORA_SOFFICE")) {
            program = from_environment;
        }
    }
    if (program.empty()) {
        program = "soffice";
    }
    if (!program.has_parent_path()) {
        return search_path(program);
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec)) {
        return std::nullopt;
    }
    return program;
}

void set_office_timeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(settings_mutex);
    configured_timeout = timeout;
}

std::chrono::milliseconds office_timeout() {
    std::lock_guard lock(settings_mutex);
    return configured_timeout;
}

ConvertedDocument::ConvertedDocument(std::filesystem::path folder, std::filesystem::path docx)
    : folder_(std::move(folder)), docx_(std::move(docx)) {}

ConvertedDocument::ConvertedDocument(ConvertedDocument&& other) noexcept
    : folder_(std::move(other.folder_)), docx_(std::move(other.docx_)) {
    other.folder_.clear();
}

ConvertedDocument::~ConvertedDocument() {
    if (!folder_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
}

#ifdef _WIN32

ConvertedDocument convert_doc_with_office(const std::filesystem::path&,
                                          const std::filesystem::path&, std::chrono::milliseconds) {
    throw ImportError("Converting .doc files with LibreOffice is not available on Windows.");
}

#else

namespace {

// Removes the folder on every path out of a conversion, unless handed on to the result.
struct TempFolder {
    std::filesystem::path path;
    ~TempFolder() {
        if (!path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    }
};

std::filesystem::path make_private_folder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
        base = "/tmp";
    }
    std::string pattern = (base / "keyvora-doc-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw ImportError("Cannot create a temporary folder to convert the .doc file: " +
                          std::error_code(errno, std::generic_category()).message() + ".");
    }
    return pattern;
}

// A file: URL for LibreOffice's -env:UserInstallation, every byte outside the unreserved set
// percent-encoded.
std::string file_url(const std::filesystem::path& folder) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : folder.string()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(HEX[c >> 4]);
            url.push_back(HEX[c & 15]);
        }
    }
    return url;
}

std::string last_line_of(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string line;
    std::string last;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        if (!line.empty()) {
            last = line;
        }
    }
    return last;
}

// "60", "1.5", "0.25": the time-out as a person would write it.
std::string seconds_text(std::chrono::milliseconds timeout) {
    const auto ms = timeout.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') {
            fraction.pop_back();
        }
        text += "." + fraction;
    }
    return text;
}

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attr_);
        posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

}  // namespace

ConvertedDocument convert_doc_with_office(const std::filesystem::path& doc,
                                          const std::filesystem::path& program,
                                          std::chrono::milliseconds timeout) {
    const std::string shown = doc.filename().string();
    std::error_code ec;
    if (!std::filesystem::exists(doc, ec)) {
        throw ImportError("Cannot open \"" + shown + "\": No such file or directory.");
    }
    if (!std::filesystem::is_regular_file(doc, ec)) {
        throw ImportError("Cannot read \"" + shown + "\": it is not a regular file.");
    }

    TempFolder folder{make_private_folder()};
    const std::filesystem::path profile = folder.path / "profile";
    const std::filesystem::path out = folder.path / "out";
    // The converter sees a fixed name of our own, never the user's file name, so nothing in it
    // can be read as an option or a URL.
    const std::filesystem::path input = folder.path / "lesson.doc";
    const std::filesystem::path log = folder.path / "office.log";
    std::filesystem::create_directory(profile, ec);
    std::filesystem::create_directory(out, ec);
    if (!std::filesystem::copy_file(doc, input, ec)) {
        throw ImportError("Cannot read \"" + shown + "\": " + ec.message() + ".");
    }

    std::vector<std::string> args = {program.string(), "--headless",
                                     "--norestore",    "--nolockcheck",
                                     "--nodefault",    "-env:UserInstallation=" + file_url(profile),
                                     "--convert-to",   "docx:MS Word 2007 XML",
                                     "--outdir",       out.string(),
                                     input.string()};
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    SpawnSetup setup;
    posix_spawnattr_setflags(
        &setup.attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&setup.attr_, 0);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&setup.attr_, &signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    posix_spawnattr_setsigdefault(&setup.attr_, &signals);
    posix_spawn_file_actions_addopen(&setup.actions_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&setup.actions_, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&setup.actions_, 1, 2);

    pid_t pid = 0;
    const bool bare_name = !program.has_parent_path();
    const int spawn_error =
        bare_name ? posix_spawnp(&pid, argv[0], &setup.actions_, &setup.attr_, argv.data(), environ)
                  : posix_spawn(&pid, argv[0], &setup.actions_, &setup.attr_, argv.data(), environ);
    if (spawn_error != 0) {
        throw ImportError("Cannot start LibreOffice (" + program.string() + "): " +
                          std::error_code(spawn_error, std::generic_category()).message() + ".");
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    bool finished = false;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            finished = done == pid;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The wrapper script may leave soffice.bin behind, on time-out and otherwise: end the whole
    // group, then collect the wrapper if it has not been already.
    ::kill(-pid, SIGKILL);
    if (!finished) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        throw ImportError("LibreOffice did not finish converting \"" + shown + "\" within " +
                          seconds_text(timeout) + " seconds and was stopped.");
    }

    const std::filesystem::path docx = out / "lesson.docx";
    if (!std::filesystem::is_regular_file(docx, ec) || std::filesystem::file_size(docx, ec) == 0) {
        std::string reason = last_line_of(log);
        if (reason.empty()) {
            reason = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                       : "it was ended by a signal";
        }
        throw ImportError("LibreOffice could not convert \"" + shown + "\" (" + reason + ").");
    }
    ConvertedDocument result(folder.path, docx);
    folder.path.clear();
    return result;
}

#endif

}  // namespace keyvora::lesson_import
