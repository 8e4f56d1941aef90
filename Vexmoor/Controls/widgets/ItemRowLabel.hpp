#pragma once

#include <QWidget>

#include <optional>
#include <string>

namespace vexmoor {

// The look of one palette item in the editors' lists: symbol, title and,
// when set and not empty, a caption line. A missing item is drawn in red.
class ItemRowLabel final : public QWidget {
public:
    ItemRowLabel(const std::string& symbol, const std::string& title, const std::optional<std::string>& subtitle,
                 bool isMissing, QWidget* parent = nullptr);

    bool hasSubtitleLine() const { return hasSubtitle_; }

private:
    bool hasSubtitle_ = false;
};

}  // namespace vexmoor
