#include "PaletteCore/Presentation/PaletteExchange.hpp"

#include "PaletteCore/Support/Overloaded.hpp"

namespace vexmoor {

void handlePaletteInput(PaletteInputTarget& target, const PaletteInput& input) {
    if (!target.acceptsInput()) return;
    using I = PaletteInput;
    std::visit(Overloaded{
                   [&](const I::TextChanged& c) {
                       // The field's echo of the query: redrawing it would
                       // disturb the caret for nothing.
                       if (c.text == target.query()) return;
                       target.setTypedQuery(c.text);
                       target.render();
                   },
                   [&](const I::Key& c) {
                       target.handleKey(c.key);
                       target.render();
                   },
                   [&](const I::RowClicked& c) {
                       target.select(c.id);
                       target.render();
                   },
                   [&](const I::RowDoubleClicked& c) {
                       if (!target.select(c.id)) return;
                       target.activate(KeyModifiers{});
                       target.render();
                   },
                   // Toast buttons belong to the engine.
                   [](const I::ToastAction&) {},
                   [&](const I::ResignedKey&) {
                       if (!target.isPinned()) target.close();
                       target.render();
                   },
               },
               input.value());
}

}  // namespace vexmoor
