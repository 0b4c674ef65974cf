// Preloaded into a program (LD_PRELOAD) to end it the moment its first frame is sent to the X
// server: Qt's backing store sends a painted window with xcb_shm_put_image(), or with
// xcb_put_image() where shared memory is not available. instructions.sh counts, under callgrind,
// the instructions a program executes up to that moment, a figure that does not move with the
// load of the machine as times do.
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

struct Cookie {
    unsigned int sequence;
};

[[noreturn]] void first_frame() {
    std::fputs("first frame\n", stderr);
    _exit(0);
}

}  // namespace

extern "C" {

// The first call is the first frame; the real function is never reached.
__attribute__((visibility("default"))) Cookie xcb_shm_put_image() {
    first_frame();
}

// Small images (cursors, icons) pass unharmed as nothing; a window-sized one is the first frame.
__attribute__((visibility("default"))) Cookie xcb_put_image(void*, std::uint8_t, std::uint32_t,
                                                            std::uint32_t, std::uint16_t width,
                                                            std::uint16_t height) {
    if (width > 100 && height > 100) {
        first_frame();
    }
    return Cookie{0};
}
}
