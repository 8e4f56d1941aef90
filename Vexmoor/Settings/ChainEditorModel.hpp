#pragma once

#include "PaletteCore/Model/PluginChain.hpp"
#include "PaletteCore/Support/UUID.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexmoor {

// The working copy of one chain in the chain editor: nothing reaches the
// engine until its owner saves `chain()`. Main thread only.
class ChainEditorModel {
public:
    enum class Field { name, uids };

    explicit ChainEditorModel(const std::optional<PluginChain>& chain = std::nullopt);

    const UUID& id() const { return id_; }
    bool isNew() const { return isNew_; }
    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::vector<std::string>& uids() const { return uids_; }

    // A name that is not blank and at least one plug-in.
    bool canSave() const;
    // The chain to store: the name without blanks at either end, the uids
    // as they stand.
    PluginChain chain() const;

    // Repeats are allowed: picking a plug-in twice inserts it twice.
    void add(std::string uid);
    void remove(std::size_t position);
    // Drag and drop: the entries keep their order and land before the one
    // that stood at `destination` (at the end when it equals the count).
    void move(const std::set<std::size_t>& positions, std::size_t destination);
    // Exchanges two entries; a move past either end changes nothing.
    void move(std::ptrdiff_t position, std::ptrdiff_t step);

    // Called after each real change of a field.
    std::function<void(Field)> didChange;

private:
    void changed(Field field) const {
        if (didChange) didChange(field);
    }

    UUID id_;
    bool isNew_;
    std::string name_;
    std::vector<std::string> uids_;
};

}  // namespace vexmoor
