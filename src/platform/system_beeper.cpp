#include "platform/system_beeper.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QByteArray>
#include <QIODevice>
#include <QMediaDevices>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>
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

namespace {

constexpr int SAMPLE_RATE = 44100;

// Mono 16-bit PCM of a sine tone, faded in and out over 2 ms so that it does not click.
QByteArray sine_tone(int hz, int ms) {
    const int count = SAMPLE_RATE * ms / 1000;
    const int fade = SAMPLE_RATE * 2 / 1000;
    QByteArray pcm(static_cast<qsizetype>(count) * 2, '\0');
    auto* samples = reinterpret_cast<std::int16_t*>(pcm.data());
    for (int i = 0; i < count; ++i) {
        double envelope = 1.0;
        if (i < fade) {
            envelope = static_cast<double>(i) / fade;
        } else if (count - i < fade) {
            envelope = static_cast<double>(count - i) / fade;
        }
        const double v = std::sin(2.0 * std::numbers::pi * hz * i / SAMPLE_RATE);
        samples[i] = static_cast<std::int16_t>(v * envelope * 0.35 * 32767);
    }
    return pcm;
}

}  // namespace

struct SystemBeeper::Output {
    std::unique_ptr<QAudioSink> sink;
};

SystemBeeper::SystemBeeper() = default;
SystemBeeper::~SystemBeeper() = default;

void SystemBeeper::beep(int hz, int ms) {
    if (hz <= 0 || ms <= 0) {
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        return;
    }
    QAudioFormat format;
    format.setSampleRate(SAMPLE_RATE);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        return;
    }
    // The previous tone has been played out by now; its sink is replaced.
    output_ = std::make_unique<Output>();
    output_->sink = std::make_unique<QAudioSink>(device, format);
    QIODevice* io = output_->sink->start();
    if (io == nullptr || output_->sink->error() != QAudio::NoError) {
        output_.reset();
        return;
    }
    io->write(sine_tone(hz, ms));
    // Like the Windows beeper, the call lasts as long as the tone. No event loop runs meanwhile,
    // so no timer or input handler can slip in between.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

#endif

}  // namespace keyvora::platform
