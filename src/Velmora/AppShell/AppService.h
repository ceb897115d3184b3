#pragma once

namespace velmora {

// A long-lived service started once after launch and told to stop when the
// application terminates. start() returns at once; long work runs as tasks.
class AppService {
public:
    virtual ~AppService() = default;
    virtual void start() = 0;
    virtual void stop() {}
};

} // namespace velmora
