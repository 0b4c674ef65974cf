#pragma once

#include <QString>

namespace keyvora::platform {

/// Opens an https address in the user's default browser.
class WebOpener {
public:
    virtual ~WebOpener() = default;
    virtual void open(const QString& https_url) = 0;
};

}  // namespace keyvora::platform
