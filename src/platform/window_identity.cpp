#include "platform/window_identity.h"

#ifdef _WIN32
#include <shobjidl.h>
#include <windows.h>
#endif

namespace keyvora::platform {

#ifdef _WIN32

void set_windows_app_identity() {
    ::SetCurrentProcessExplicitAppUserModelID(APP_USER_MODEL_ID);
}

bool set_native_window_icons(WId window, const std::filesystem::path& ico_file) {
    // Held for the life of the process: the window keeps using the handle.
    static HICON icon = nullptr;
    HANDLE loaded =
        ::LoadImageW(nullptr, ico_file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
    if (loaded == nullptr) {
        return false;
    }
    icon = static_cast<HICON>(loaded);
    HWND hwnd = reinterpret_cast<HWND>(window);
    ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return true;
}

#else

void set_windows_app_identity() {}

bool set_native_window_icons(WId, const std::filesystem::path&) {
    return false;
}

#endif

}  // namespace keyvora::platform
