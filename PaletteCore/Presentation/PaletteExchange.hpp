#pragma once

#include "PaletteCore/Model/KeyCombo.hpp"
#include "PaletteCore/Presentation/PaletteInput.hpp"

#include <string>
#include <string_view>

namespace vexmoor {

// What the palette logic offers to the handling of one window input. Its
// PaletteControlling::handle() passes each input to handlePaletteInput()
// with itself as the target, so the rules of an exchange live in one place.
class PaletteInputTarget {
public:
    // The palette is open and its logic has not been stopped.
    virtual bool acceptsInput() const = 0;
    virtual const std::string& query() const = 0;
    // Takes text from the query field as the query, without raising the
    // query revision, and recomputes the rows.
    virtual void setTypedQuery(std::string text) = 0;
    virtual void handleKey(const PaletteKey& key) = 0;
    // Selects the row when it is displayed; false, the selection unchanged,
    // when it is not.
    virtual bool select(std::string_view rowID) = 0;
    // Runs the selected row as Enter with these modifiers.
    virtual void activate(KeyModifiers modifiers) = 0;
    virtual bool isPinned() const = 0;
    virtual void close() = 0;
    // Hands the presenter the new state; nothing once closed.
    virtual void render() = 0;

protected:
    ~PaletteInputTarget() = default;
};

// One exchange:
// - nothing at all unless the target accepts input;
// - text equal to the query changes nothing and draws nothing; other text
//   becomes the query, then a redraw;
// - a key is handled, then a redraw;
// - a click selects a displayed row (an unknown id leaves the selection),
//   then a redraw;
// - a double click on a displayed row selects and runs it, then a redraw;
//   on an unknown id nothing happens;
// - a toast's button is not the palette's: nothing happens;
// - losing key focus closes an unpinned palette; a pinned one is redrawn.
void handlePaletteInput(PaletteInputTarget& target, const PaletteInput& input);

}  // namespace vexmoor
