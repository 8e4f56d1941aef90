#pragma once

// A settings window's side of the Commands tab over the preview engine:
// the library mirror, an item directory made from the engine's catalog,
// macros and chains, and the failure banners it was asked to show.
#include "PaletteCore/Engine/PreviewEngine.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "Vexmoor/Settings/CommandsBrowserModel.hpp"
#include "support/FakeItemLookup.hpp"

#include <string>
#include <vector>

namespace vexmoor::testing {

class CommandsTestHost final : public CommandsBrowserHost {
public:
    PreviewEngine preview;
    Library mirror;
    FakeItemLookup items;
    std::vector<std::string> banners;
    int libraryAssignments = 0;

    // The mirror and directory as the settings model would read them now.
    void sync() {
        mirror = preview.library();
        items = FakeItemLookup(preview.catalog(), preview.macros(), preview.chains());
    }

    PaletteEngineAPI& engine() override { return preview; }
    const Library& library() const override { return mirror; }
    void setLibrary(const Library& library) override {
        ++libraryAssignments;
        mirror = library;
    }
    const ItemLookup& directory() const override { return items; }
    void report(std::exception_ptr error) override {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            banners.push_back(e.what());
        } catch (...) {
            banners.push_back("?");
        }
    }
    bool save(const std::function<void()>& write) override {
        try {
            write();
            return true;
        } catch (...) {
            report(std::current_exception());
            return false;
        }
    }
};

}  // namespace vexmoor::testing
