#pragma once

#include "PaletteServices/Cubase/CubaseMonitorChange.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace vexmoor {

// What the engine needs to know about running hosts. Main thread.
class CubaseMonitoring {
public:
    using ChangeHandler = std::function<void(const CubaseMonitorChange&)>;

    virtual ~CubaseMonitoring() = default;

    virtual const ChangeHandler& onChange() const = 0;
    virtual void setOnChange(ChangeHandler handler) = 0;
    virtual bool isPaletteVisible() const = 0;
    virtual void setPaletteVisible(bool visible) = 0;
    virtual const std::vector<CubaseInstance>& instances() const = 0;
    virtual std::optional<CubaseInstance> frontmostInstance() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

}  // namespace vexmoor
