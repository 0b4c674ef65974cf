#include "platform/system_web_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace keyvora::platform {

bool is_https_address(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && parsed.scheme() == QStringLiteral("https") &&
           !parsed.host().isEmpty() && parsed.userInfo().isEmpty();
}

void SystemWebOpener::open(const QString& https_url) {
    if (!is_https_address(https_url)) {
        return;
    }
    QDesktopServices::openUrl(QUrl(https_url, QUrl::StrictMode));
}

}  // namespace keyvora::platform
