// Starts keyvora_startup_probe again and again and prints, for each start, the time from just
// before the process is created to its first painted main window, and its resident memory then
// and one second later. The first start of a series runs on a fresh data folder (the program
// creates its folder and database); the later ones reuse it, as a student's machine does.
//
//   keyvora_startup_harness <probe> <resource folder> [runs]
//
// KEYVORA_STARTUP_VERBOSE=1 lets the program's own messages through.
//
// Needs a display (run it under Xvfb: see run.sh). Prints the median and the extremes last.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double ms;
    double cpu_ms;
    long rss_kb;
    long hwm_kb;
    long settled_kb;
};

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// One start of the probe; false when it did not report within the time limit.
bool run_once(const std::string& probe, const std::filesystem::path& resources,
              const std::filesystem::path& appdata, Sample& sample) {
    int fds[2];
    if (::pipe(fds) != 0) {
        std::perror("pipe");
        return false;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);

    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "APPDATA=", 8) != 0 &&
            std::strncmp(*e, "KEYVORA_STARTUP_PROBE_FD=", 25) != 0) {
            env_text.emplace_back(*e);
        }
    }
    env_text.push_back("APPDATA=" + appdata.string());
    env_text.push_back("KEYVORA_STARTUP_PROBE_FD=" + std::to_string(fds[1]));
    std::vector<char*> env;
    for (auto& text : env_text) {
        env.push_back(text.data());
    }
    env.push_back(nullptr);

    // The program reads its resources from the working folder when not installed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string cwd = resources.string();
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // The program's own messages would break up the table; KEYVORA_STARTUP_VERBOSE keeps them.
    if (std::getenv("KEYVORA_STARTUP_VERBOSE") == nullptr) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv{const_cast<char*>(probe.c_str()), nullptr};

    pid_t pid = 0;
    const long long start_ns = monotonic_ns();
    const int spawned =
        posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", probe.c_str(), std::strerror(spawned));
        ::close(fds[0]);
        return false;
    }

    std::string report;
    pollfd waiting{fds[0], POLLIN, 0};
    const long long deadline = start_ns + 20'000'000'000LL;
    while (report.find('\n') == std::string::npos) {
        const long long left_ms = (deadline - monotonic_ns()) / 1'000'000;
        if (left_ms <= 0 || ::poll(&waiting, 1, static_cast<int>(left_ms)) <= 0) {
            break;
        }
        char buffer[256];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        report.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);

    int status = 0;
    if (report.find('\n') == std::string::npos) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        std::fprintf(stderr,
                     "the probe gave no report (wait status %d); KEYVORA_STARTUP_VERBOSE=1 shows "
                     "its messages\n",
                     status);
        return false;
    }
    ::waitpid(pid, &status, 0);
    long long frame_ns = 0;
    long long cpu_ns = 0;
    if (std::sscanf(report.c_str(), "%lld %ld %ld %ld %lld", &frame_ns, &sample.rss_kb,
                    &sample.hwm_kb, &sample.settled_kb, &cpu_ns) != 5) {
        std::fprintf(stderr, "unreadable report: %s", report.c_str());
        return false;
    }
    sample.ms = static_cast<double>(frame_ns - start_ns) / 1e6;
    sample.cpu_ms = static_cast<double>(cpu_ns) / 1e6;
    return true;
}

template <typename Get>
void summary(const char* name, const char* unit, std::vector<Sample> samples, Get get) {
    std::sort(samples.begin(), samples.end(),
              [&](const Sample& a, const Sample& b) { return get(a) < get(b); });
    const double median = get(samples[samples.size() / 2]);
    std::printf("%-26s median %8.1f %s   min %8.1f   max %8.1f\n", name, median, unit,
                get(samples.front()), get(samples.back()));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fputs("usage: keyvora_startup_harness <probe> <resource folder> [runs]\n", stderr);
        return 2;
    }
    const std::string probe = std::filesystem::absolute(argv[1]).string();
    const auto resources = std::filesystem::absolute(argv[2]);
    const int runs = argc > 3 ? std::max(2, std::atoi(argv[3])) : 11;

    std::string pattern =
        (std::filesystem::temp_directory_path() / "keyvora-startup-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path appdata = pattern;

    // Other work on the machine stretches the wall-clock figures; the CPU time shows less of it.
    if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
        double one = 0;
        if (std::fscanf(load, "%lf", &one) == 1) {
            std::printf("load average %.2f on %ld cores\n", one, ::sysconf(_SC_NPROCESSORS_ONLN));
        }
        std::fclose(load);
    }

    std::vector<Sample> warm;
    Sample first{};
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        if (i > 0) {
            // The X server and the session bus are still cleaning up after the last client.
            ::usleep(500'000);
        }
        Sample sample{};
        if (!run_once(probe, resources, appdata, sample)) {
            ++failures;
            continue;
        }
        std::printf(
            "run %2d%-13s first frame %7.1f ms (CPU %6.1f ms)   RSS %6.1f MB (peak %6.1f, after 1 "
            "s %6.1f)\n",
            i + 1, i == 0 ? " (fresh data)" : "", sample.ms, sample.cpu_ms, sample.rss_kb / 1024.0,
            sample.hwm_kb / 1024.0, sample.settled_kb / 1024.0);
        if (i == 0) {
            first = sample;
        } else {
            warm.push_back(sample);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(appdata, ignored);
    if (failures > 0 || warm.empty()) {
        std::fprintf(stderr, "%d of %d starts failed\n", failures, runs);
        return 1;
    }
    std::printf("\nfresh data folder: first frame %.1f ms, RSS %.1f MB\n", first.ms,
                first.rss_kb / 1024.0);
    std::printf("existing data folder, %zu starts:\n", warm.size());
    summary("  time to first frame", "ms", warm, [](const Sample& s) { return s.ms; });
    summary("  CPU time to first frame", "ms", warm, [](const Sample& s) { return s.cpu_ms; });
    summary("  RSS at first frame", "MB", warm, [](const Sample& s) { return s.rss_kb / 1024.0; });
    summary("  peak RSS", "MB", warm, [](const Sample& s) { return s.hwm_kb / 1024.0; });
    summary("  RSS one second later", "MB", warm,
            [](const Sample& s) { return s.settled_kb / 1024.0; });
    return 0;
}
