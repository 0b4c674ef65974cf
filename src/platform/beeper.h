#pragma once

namespace keyvora::platform {

/// Sounds the key tone. Blocks for the tone's duration; failures are silent.
class Beeper {
public:
    virtual ~Beeper() = default;
    virtual void beep(int hz, int ms) = 0;
};

}  // namespace keyvora::platform
