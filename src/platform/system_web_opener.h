#pragma once

#include "platform/web_opener.h"

namespace keyvora::platform {

/// Opens web pages in the default browser (QDesktopServices). Only absolute https addresses with
/// a host are opened; anything else is ignored, so that no setting can make it start a program
/// or open a local file.
class SystemWebOpener final : public WebOpener {
public:
    void open(const QString& https_url) override;
};

/// True for an address open() accepts.
bool is_https_address(const QString& url);

}  // namespace keyvora::platform
