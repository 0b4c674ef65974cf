#include "lesson_import/office_converter.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lesson_import/lesson.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
// clang-format on
#else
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

#ifdef _WIN32
constexpr char PATH_SEPARATOR = ';';
#else
constexpr char PATH_SEPARATOR = ':';
#endif

bool is_program(const std::filesystem::path& candidate) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) {
        return false;
    }
#ifndef _WIN32
    if (::access(candidate.c_str(), X_OK) != 0) {
        return false;
    }
#endif
    return true;
}

std::optional<std::filesystem::path> search_path(std::filesystem::path name) {
#ifdef _WIN32
    if (!name.has_extension()) {
        name += ".exe";
    }
#endif
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const auto end = rest.find(PATH_SEPARATOR);
            const std::string_view folder = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (!folder.empty() && is_program(std::filesystem::path(folder) / name)) {
                return std::filesystem::path(folder) / name;
            }
        }
    }
#ifdef _WIN32
    // LibreOffice's installer does not put itself on PATH.
    for (const char* root : {"ProgramFiles", "ProgramFiles(x86)"}) {
        if (const char* folder = std::getenv(root)) {
            const auto candidate = std::filesystem::path(folder) / "LibreOffice" / "program" / name;
            if (is_program(candidate)) {
                return candidate;
            }
        }
    }
#endif
    return std::nullopt;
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

// A file: URL for LibreOffice's -env:UserInstallation, every byte outside the unreserved set
// percent-encoded.
std::string file_url(const std::filesystem::path& folder) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string url = "file://";
    const std::u8string generic = folder.generic_u8string();
    const std::string path(generic.begin(), generic.end());
#ifdef _WIN32
    url += '/';  // file:///C:/...
#endif
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c == ':') {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(HEX[c >> 4]);
            url.push_back(HEX[c & 15]);
        }
    }
    return url;
}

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

// How the converter ended.
struct Outcome {
    bool finished = false;
    std::string status;  // exit status or signal, in words
};

#ifdef _WIN32

std::filesystem::path make_private_folder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::random_device seed;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto folder =
            base / ("keyvora-doc-" + std::to_string(seed()) + std::to_string(seed()));
        if (std::filesystem::create_directory(folder, ec)) {
            return folder;
        }
    }
    throw ImportError("Cannot create a temporary folder to convert the .doc file: " + ec.message() +
                      ".");
}

// One argument as CommandLineToArgvW and the C runtime split it again: CreateProcess takes a
// single command line, and no shell ever reads it.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return arg;
    }
    std::wstring out = L"\"";
    for (auto it = arg.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != arg.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == arg.end()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        out.push_back(*it);
    }
    out.push_back(L'"');
    return out;
}

struct Handle {
    HANDLE value = nullptr;
    ~Handle() {
        if (value != nullptr && value != INVALID_HANDLE_VALUE) {
            CloseHandle(value);
        }
    }
};

// Runs the converter in a job object of its own, so that ending the job also ends the
// soffice.bin that soffice.exe starts.
Outcome run_converter(const std::vector<std::filesystem::path>& args, const std::filesystem::path&,
                      std::chrono::milliseconds timeout) {
    std::wstring command;
    for (const auto& arg : args) {
        if (!command.empty()) {
            command.push_back(L' ');
        }
        command += quoted(arg.wstring());
    }
    Handle job{CreateJobObjectW(nullptr, nullptr)};
    if (job.value == nullptr) {
        throw ImportError("Cannot start LibreOffice: no job object (" +
                          std::system_category().message(static_cast<int>(GetLastError())) + ").");
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.value, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::wstring program = args.front().wstring();
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
        throw ImportError("Cannot start LibreOffice (" + args.front().string() + "): " +
                          std::system_category().message(static_cast<int>(GetLastError())) + ".");
    }
    Handle process_handle{process.hProcess};
    Handle thread_handle{process.hThread};
    AssignProcessToJobObject(job.value, process.hProcess);
    ResumeThread(process.hThread);
    const DWORD waited = WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout.count()));
    TerminateJobObject(job.value, 1);
    Outcome outcome;
    outcome.finished = waited == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    outcome.status = "exit status " + std::to_string(code);
    return outcome;
}

#else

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

// Runs the converter as the leader of a process group of its own, with its output in `log`,
// and ends the whole group afterwards: the soffice wrapper script leaves soffice.bin behind
// when only the wrapper is killed.
Outcome run_converter(const std::vector<std::filesystem::path>& args,
                      const std::filesystem::path& log, std::chrono::milliseconds timeout) {
    std::vector<std::string> strings;
    for (const auto& arg : args) {
        strings.push_back(arg.string());
    }
    std::vector<char*> argv;
    for (auto& arg : strings) {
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
    const bool bare_name = !args.front().has_parent_path();
    const int spawn_error =
        bare_name ? posix_spawnp(&pid, argv[0], &setup.actions_, &setup.attr_, argv.data(), environ)
                  : posix_spawn(&pid, argv[0], &setup.actions_, &setup.attr_, argv.data(), environ);
    if (spawn_error != 0) {
        throw ImportError("Cannot start LibreOffice (" + args.front().string() + "): " +
                          std::error_code(spawn_error, std::generic_category()).message() + ".");
    }

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    Outcome outcome;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) {
            outcome.finished = done == pid;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(-pid, SIGKILL);
    if (!outcome.finished) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    outcome.status = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                       : "it was ended by a signal";
    return outcome;
}

#endif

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
    if (!is_program(program)) {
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
    // Each conversion has a profile of its own: two conversions sharing one would run one
    // after the other, and the user's own LibreOffice profile stays untouched.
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

    const Outcome outcome =
        run_converter({program, "--headless", "--norestore", "--nolockcheck", "--nodefault",
                       "-env:UserInstallation=" + file_url(profile), "--convert-to",
                       "docx:MS Word 2007 XML", "--outdir", out, input},
                      log, timeout);
    if (!outcome.finished) {
        throw ImportError("LibreOffice did not finish converting \"" + shown + "\" within " +
                          seconds_text(timeout) + " seconds and was stopped.");
    }
    // soffice exits 0 also when it could not load the input: only the output file tells.
    const std::filesystem::path docx = out / "lesson.docx";
    if (!std::filesystem::is_regular_file(docx, ec) || std::filesystem::file_size(docx, ec) == 0) {
        std::string reason = last_line_of(log);
        if (reason.empty()) {
            reason = outcome.status;
        }
        throw ImportError("LibreOffice could not convert \"" + shown + "\" (" + reason + ").");
    }
    ConvertedDocument result(folder.path, docx);
    folder.path.clear();
    return result;
}

}  // namespace keyvora::lesson_import
