// Linked into keyvora_startup_probe only, never into the program. When KEYVORA_STARTUP_PROBE_FD
// names an open file descriptor, it reports on it, once the first frame of the main window has
// been painted and flushed:
//   "<CLOCK_MONOTONIC ns at first frame> <VmRSS kB> <VmHWM kB> <VmRSS kB one second later>
//    <CPU time of the process until the first frame, ns>\n"
// and then quits the program. Without the variable it does nothing.
#include <unistd.h>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace {

long status_kb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
        }
    }
    return -1;
}

long long clock_ns(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(int fd) : QObject(qApp), fd_(fd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && qobject_cast<QMainWindow*>(widget->window()) != nullptr) {
                seen_ = true;
                // Paint events of one frame are delivered together and the backing store is
                // flushed right after them; a zero timer runs once that is done.
                QTimer::singleShot(0, this, [this] { frame_done(); });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void frame_done() {
        frame_ns_ = clock_ns(CLOCK_MONOTONIC);
        cpu_ns_ = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
        rss_kb_ = status_kb("VmRSS");
        hwm_kb_ = status_kb("VmHWM");
        QTimer::singleShot(1000, this, [this] { report(); });
    }

    void report() {
        char line[160];
        const int n = std::snprintf(line, sizeof line, "%lld %ld %ld %ld %lld\n", frame_ns_,
                                    rss_kb_, hwm_kb_, status_kb("VmRSS"), cpu_ns_);
        if (n > 0 && ::write(fd_, line, static_cast<size_t>(n)) != n) {
            std::fputs("startup probe: cannot report\n", stderr);
        }
        QCoreApplication::quit();
    }

    int fd_;
    bool seen_ = false;
    long long frame_ns_ = 0;
    long long cpu_ns_ = 0;
    long rss_kb_ = 0;
    long hwm_kb_ = 0;
};

void install_probe() {
    const char* fd_text = std::getenv("KEYVORA_STARTUP_PROBE_FD");
    if (fd_text == nullptr || *fd_text == '\0') {
        return;
    }
    qApp->installEventFilter(new FirstFrameProbe(std::atoi(fd_text)));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_probe)
