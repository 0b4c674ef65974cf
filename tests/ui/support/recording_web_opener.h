#pragma once

#include <QString>
#include <vector>

#include "platform/web_opener.h"

namespace keyvora::ui::test {

/// Records every address it is asked to open.
class RecordingWebOpener final : public platform::WebOpener {
public:
    void open(const QString& https_url) override { opened.push_back(https_url); }
    std::vector<QString> opened;
};

}  // namespace keyvora::ui::test
