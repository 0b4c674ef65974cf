#include "platform/system_beeper.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QLibrary>
#include <QString>

#include "platform/program_module.h"
#include "platform/tone_output.h"
#endif

namespace keyvora::platform {

#ifdef _WIN32

struct SystemBeeper::Output {};

SystemBeeper::SystemBeeper() = default;
SystemBeeper::~SystemBeeper() = default;

void SystemBeeper::beep(int hz, int ms) {
    if (hz < 37 || hz > 32767 || ms <= 0) {  // the range Beep accepts
        return;
    }
    ::Beep(static_cast<DWORD>(hz), static_cast<DWORD>(ms));
}

#else

// The loaded tone module; the functions stay null when it could not be loaded.
struct SystemBeeper::Output {
    QLibrary module;
    PlayTone play = nullptr;
    ReleaseTone release = nullptr;
};

SystemBeeper::SystemBeeper() = default;

SystemBeeper::~SystemBeeper() {
    if (output_ && output_->release != nullptr) {
        output_->release();
    }
}

void SystemBeeper::beep(int hz, int ms) {
    if (hz <= 0 || ms <= 0) {
        return;
    }
    if (!output_) {
        output_ = std::make_unique<Output>();
        QString problem;
        if (load_program_module(output_->module, QString::fromLatin1(TONE_MODULE_NAME), problem)) {
            output_->play = reinterpret_cast<PlayTone>(output_->module.resolve(PLAY_TONE_SYMBOL));
            output_->release =
                reinterpret_cast<ReleaseTone>(output_->module.resolve(RELEASE_TONE_SYMBOL));
            if (output_->play == nullptr) {
                problem = output_->module.errorString();
            }
        }
        if (output_->play == nullptr) {
            qWarning("Key tone module not found or unusable: %s", qUtf8Printable(problem));
        }
    }
    if (output_->play != nullptr) {
        output_->play(hz, ms);
    }
}

#endif

}  // namespace keyvora::platform
