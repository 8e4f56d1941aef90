#include "PaletteCore/Presentation/PaletteExchange.hpp"
#include "PaletteCore/Presentation/PalettePresenting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vexmoor {
namespace {

// Writes down every presenter call, with what the window would draw.
class RecordingPresenter final : public PalettePresenting {
public:
    std::vector<std::string> calls;

    bool isVisible() const override { return visible_; }
    void present(const PaletteViewState& state, const std::optional<ScreenRect>&) override {
        visible_ = true;
        calls.push_back("present " + describe(state));
    }
    void update(const PaletteViewState& state) override { calls.push_back("update " + describe(state)); }
    void dismiss() override {
        visible_ = false;
        calls.push_back("dismiss");
    }
    void perform(const PaletteEffect&) override { calls.push_back("perform"); }
    void show(const Toast& toast) override { calls.push_back("show " + toast.id); }
    void dismissToast(std::string_view id) override { calls.push_back("dismissToast " + std::string(id)); }

private:
    static std::string describe(const PaletteViewState& state) {
        return "\"" + state.query + "\" r" + std::to_string(state.queryRevision) + " sel " +
               state.selectedRowID.value_or("-");
    }

    bool visible_ = false;
};

// Palette logic reduced to what an exchange touches: an open palette with
// two rows, "a" selected.
class MiniPalette final : public PaletteControlling, public PaletteInputTarget {
public:
    explicit MiniPalette(PalettePresenting& presenter) : presenter_(presenter) {}

    bool open = true;
    bool stopped = false;
    bool pinned = false;
    std::string typed = "und";
    std::int64_t revision = 3;
    std::vector<std::string> rowIDs = {"a", "b"};
    std::optional<std::string> selected = "a";
    std::vector<std::string> done;  // keys handled and rows run

    void handle(const PaletteInput& input) override { handlePaletteInput(*this, input); }

    bool acceptsInput() const override { return open && !stopped; }
    const std::string& query() const override { return typed; }
    void setTypedQuery(std::string text) override { typed = std::move(text); }
    void handleKey(const PaletteKey& key) override { done.push_back("key " + key.glyph().value_or("?")); }
    bool select(std::string_view id) override {
        if (std::find(rowIDs.begin(), rowIDs.end(), id) == rowIDs.end()) return false;
        selected = std::string(id);
        return true;
    }
    void activate(KeyModifiers modifiers) override {
        done.push_back("run " + selected.value_or("-") + " " + std::to_string(modifiers.rawValue));
    }
    bool isPinned() const override { return pinned; }
    void close() override {
        if (!open) return;
        open = false;
        pinned = false;
        presenter_.dismiss();
    }
    void render() override {
        if (!open) return;
        presenter_.update({.query = typed, .queryRevision = revision, .selectedRowID = selected});
    }

private:
    PalettePresenting& presenter_;
};

TEST(PaletteExchange, EachInputDrawsAsTheExchangeSays) {
    const struct {
        const char* name;
        bool pinned;
        PaletteInput input;
        std::vector<std::string> calls;
        std::vector<std::string> done;
    } rows[] = {
        {"the field's echo of the query", false, PaletteInput::textChanged("und"), {}, {}},
        {"typed text keeps the revision", false, PaletteInput::textChanged("undo"), {"update \"undo\" r3 sel a"}, {}},
        {"text emptied", false, PaletteInput::textChanged(""), {"update \"\" r3 sel a"}, {}},
        {"a key",
         false,
         PaletteInput::key(PaletteKey::of(PaletteKey::Kind::tab)),
         {"update \"und\" r3 sel a"},
         {"key Tab"}},
        {"click on a row", false, PaletteInput::rowClicked("b"), {"update \"und\" r3 sel b"}, {}},
        {"click on an unknown row", false, PaletteInput::rowClicked("gone"), {"update \"und\" r3 sel a"}, {}},
        {"double click runs plainly",
         false,
         PaletteInput::rowDoubleClicked("b"),
         {"update \"und\" r3 sel b"},
         {"run b 0"}},
        {"double click on an unknown row", false, PaletteInput::rowDoubleClicked("gone"), {}, {}},
        {"a toast's button", false, PaletteInput::toastAction("result"), {}, {}},
        {"losing focus unpinned", false, PaletteInput::resignedKey(), {"dismiss"}, {}},
        {"losing focus pinned", true, PaletteInput::resignedKey(), {"update \"und\" r3 sel a"}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingPresenter presenter;
        MiniPalette palette(presenter);
        palette.pinned = row.pinned;
        palette.handle(row.input);
        EXPECT_EQ(presenter.calls, row.calls);
        EXPECT_EQ(palette.done, row.done);
    }
}

TEST(PaletteExchange, NothingHappensWhileClosedOrStopped) {
    const PaletteInput inputs[] = {
        PaletteInput::textChanged("x"),      PaletteInput::key(PaletteKey::enter()), PaletteInput::rowClicked("a"),
        PaletteInput::rowDoubleClicked("a"), PaletteInput::toastAction("result"),    PaletteInput::resignedKey(),
    };
    for (bool stopped : {false, true}) {
        for (const PaletteInput& input : inputs) {
            SCOPED_TRACE(static_cast<int>(input.kind()));
            RecordingPresenter presenter;
            MiniPalette palette(presenter);
            // Closed, or open with its logic stopped.
            palette.open = stopped;
            palette.stopped = stopped;
            palette.handle(input);
            EXPECT_TRUE(presenter.calls.empty());
            EXPECT_TRUE(palette.done.empty());
            EXPECT_EQ(palette.typed, "und");
            EXPECT_EQ(palette.selected, "a");
        }
    }
}

}  // namespace
}  // namespace vexmoor
