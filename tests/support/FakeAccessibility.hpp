#pragma once

#include "PaletteServices/Accessibility/AXClient.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vexmoor::test {

// Holds every read of one attribute until released, as a Cubase whose main
// thread is busy holds Accessibility messages. Released when it goes, so a
// test that fails early does not leave a queue blocked.
class FakeStall {
public:
    struct State;
    explicit FakeStall(std::shared_ptr<State> state) : state_(std::move(state)) {}
    FakeStall(FakeStall&&) noexcept = default;
    FakeStall& operator=(FakeStall&&) noexcept = default;
    ~FakeStall() { release(); }

    void release();
    // Waits until a read has reached the stall; false after `timeout`.
    bool waitUntilReached(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    std::shared_ptr<State> state_;
};

// Another application's interface as a table of elements and attribute
// values, read through the client it hands out. Besides values it can
// answer any status, hold reads on a stall, and let elements die the way
// Cubase's do when it rebuilds a menu. Every message is recorded with the
// messaging time-out its element carried. Thread safe: the reader's queue
// reads while the test looks on.
//
// Elements not in the table answer invalidUIElement; attributes not set
// answer attributeUnsupported.
class FakeAccessibility {
public:
    using ElementID = std::uint64_t;

    struct Message {
        ElementID element = 0;
        std::string attribute;
        float timeout = 0;  // the element's messaging time-out when asked
        friend bool operator==(const Message&, const Message&) = default;
    };

    FakeAccessibility();

    // A client over this table; copies keep the table alive.
    AXClient client(float timeout) const;
    // A handle to an element of the table, for values that hold elements.
    static AXElement handle(ElementID id) { return AXElement(id); }

    // The raw table.
    ElementID add();
    void set(ElementID element, const std::string& attribute, AXValue value);
    // Success without a value.
    void setMissing(ElementID element, const std::string& attribute);
    void fail(ElementID element, const std::string& attribute, AXError status);
    FakeStall stall(ElementID element, const std::string& attribute);
    // Every read of the element answers invalidUIElement from now on.
    void kill(ElementID element);

    // Cubase's shapes. The application element the client gives for `pid`.
    ElementID application(std::int32_t pid);
    // The application's "AXMenuBar", made on first use.
    ElementID menuBar(std::int32_t pid);
    // A top-level menu of a menu bar.
    ElementID addMenu(ElementID menuBar, const std::string& title);
    // An item of a menu or submenu, inside its parent's "AXMenu" container
    // (made on first use), enabled or not.
    ElementID addItem(ElementID parent, const std::string& title, bool isEnabled = true);
    // The "AXMenu" container below an item.
    ElementID container(ElementID item);
    // Appends `child` to the element's "AXChildren".
    void appendChild(ElementID parent, ElementID child);
    // Sets the element's "AXChildren" to these elements, in this order.
    void setChildren(ElementID parent, const std::vector<ElementID>& children);
    // Cubase rebuilt the element: it and everything below it die, and a
    // copy with fresh elements takes its place wherever it was referred
    // to. Gives the copy.
    ElementID rebuild(ElementID element);

    std::vector<Message> messages() const;
    void clearMessages();

private:
    struct Table;
    std::shared_ptr<Table> table_;
};

// A running Cubase as Accessibility shows it: a project window in front
// and the menus the built-in English table reads, with ids to change them.
struct FakeCubase {
    using ElementID = FakeAccessibility::ElementID;
    ElementID application = 0;
    ElementID menuBar = 0;
    ElementID mainWindow = 0;
    ElementID cubaseMenu = 0;  // "Cubase": About Cubase, Preferences...
    ElementID editMenu = 0;    // Undo Delete, Redo, Select > All / None
    ElementID undo = 0;
    ElementID selectMenu = 0;
    ElementID selectNone = 0;  // enabled: something is selected
    ElementID audioMenu = 0;
    ElementID openSampleEditor = 0;  // disabled: no audio selected
    ElementID midiMenu = 0;
    ElementID functionsMenu = 0;
    ElementID legato = 0;  // enabled: MIDI selected
};

// Window title "Cubase Pro Project - Song 1"; selection: MIDI.
FakeCubase addCubase(FakeAccessibility& fake, std::int32_t pid);

}  // namespace vexmoor::test
