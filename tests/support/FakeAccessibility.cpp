#include "support/FakeAccessibility.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

namespace vexmoor::test {

struct FakeStall::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int reached = 0;

    void pass() {
        std::unique_lock lock(mutex);
        ++reached;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
};

void FakeStall::release() {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
    }
    state_->changed.notify_all();
}

bool FakeStall::waitUntilReached(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, timeout, [this] { return state_->reached > 0; });
}

namespace {

struct Answer {
    AXCopyResult result;
    std::shared_ptr<FakeStall::State> stall;
};

// Each copy hands out new handles, as the system hands out new element
// objects: a time-out set on one does not carry over to the next.
AXValue freshHandles(const AXValue& value) {
    if (const auto* element = std::get_if<AXElement>(&value.value)) return {AXElement(element->identity())};
    if (const auto* list = std::get_if<std::vector<AXValue>>(&value.value)) {
        std::vector<AXValue> out;
        for (const auto& item : *list) out.push_back(freshHandles(item));
        return {std::move(out)};
    }
    return value;
}

void replaceElement(AXValue& value, std::uint64_t from, std::uint64_t to) {
    if (auto* element = std::get_if<AXElement>(&value.value)) {
        if (element->identity() == from) value.value = AXElement(to);
    } else if (auto* list = std::get_if<std::vector<AXValue>>(&value.value)) {
        for (auto& item : *list) replaceElement(item, from, to);
    }
}

}  // namespace

struct FakeAccessibility::Table {
    mutable std::mutex mutex;
    std::uint64_t nextID = 1;
    std::map<ElementID, std::map<std::string, Answer, std::less<>>> elements;
    std::set<ElementID> dead;
    std::map<std::int32_t, ElementID> applications;
    std::vector<Message> messages;

    Answer& answer(ElementID element, const std::string& attribute) {
        const auto found = elements.find(element);
        if (found == elements.end()) throw std::logic_error("no such element in the fake");
        return found->second[attribute];
    }

    AXCopyResult copy(const AXElement& element, std::string_view attribute) {
        Answer answer;
        {
            std::lock_guard lock(mutex);
            messages.push_back({element.identity(), std::string(attribute), element.messagingTimeout()});
            const auto found = elements.find(element.identity());
            if (found == elements.end() || dead.contains(element.identity()))
                return {.status = AXError::invalidUIElement};
            const auto value = found->second.find(attribute);
            if (value == found->second.end()) return {.status = AXError::attributeUnsupported};
            answer = value->second;
        }
        if (answer.stall) answer.stall->pass();
        if (answer.result.value) answer.result.value = freshHandles(*answer.result.value);
        return answer.result;
    }

    ElementID applicationFor(std::int32_t pid) {
        std::lock_guard lock(mutex);
        auto [found, added] = applications.try_emplace(pid, 0);
        if (added) {
            found->second = nextID++;
            elements[found->second];
        }
        return found->second;
    }

    // The element IDs listed in "AXChildren".
    std::vector<ElementID> children(ElementID element) {
        std::vector<ElementID> out;
        auto& answer = elements.at(element);
        const auto found = answer.find("AXChildren");
        if (found == answer.end() || !found->second.result.value) return out;
        if (const auto* list = std::get_if<std::vector<AXValue>>(&found->second.result.value->value))
            for (const auto& item : *list)
                if (const auto* child = std::get_if<AXElement>(&item.value)) out.push_back(child->identity());
        return out;
    }

    void setChildren(ElementID element, const std::vector<ElementID>& ids) {
        std::vector<AXValue> list;
        for (ElementID id : ids) list.push_back({AXElement(id)});
        elements.at(element)["AXChildren"] = {.result = {.value = AXValue{std::move(list)}}};
    }

    ElementID copySubtree(ElementID element) {
        const ElementID copy = nextID++;
        elements[copy] = elements.at(element);
        std::vector<ElementID> copiedChildren;
        for (ElementID child : children(element)) copiedChildren.push_back(copySubtree(child));
        if (!copiedChildren.empty()) setChildren(copy, copiedChildren);
        return copy;
    }

    void killSubtree(ElementID element) {
        dead.insert(element);
        for (ElementID child : children(element)) killSubtree(child);
    }
};

FakeAccessibility::FakeAccessibility() : table_(std::make_shared<Table>()) {}

AXClient FakeAccessibility::client(float timeout) const {
    return {
        .timeout = timeout,
        .copyAttributeValue = [table = table_](const AXElement& element,
                                               std::string_view attribute) { return table->copy(element, attribute); },
        .applicationElement = [table = table_](std::int32_t pid) { return AXElement(table->applicationFor(pid)); },
    };
}

FakeAccessibility::ElementID FakeAccessibility::add() {
    std::lock_guard lock(table_->mutex);
    const ElementID id = table_->nextID++;
    table_->elements[id];
    return id;
}

void FakeAccessibility::set(ElementID element, const std::string& attribute, AXValue value) {
    std::lock_guard lock(table_->mutex);
    table_->answer(element, attribute).result = {.value = std::move(value)};
}

void FakeAccessibility::setMissing(ElementID element, const std::string& attribute) {
    std::lock_guard lock(table_->mutex);
    table_->answer(element, attribute).result = {};
}

void FakeAccessibility::fail(ElementID element, const std::string& attribute, AXError status) {
    std::lock_guard lock(table_->mutex);
    table_->answer(element, attribute).result = {.status = status};
}

FakeStall FakeAccessibility::stall(ElementID element, const std::string& attribute) {
    auto state = std::make_shared<FakeStall::State>();
    std::lock_guard lock(table_->mutex);
    table_->answer(element, attribute).stall = state;
    return FakeStall(state);
}

void FakeAccessibility::kill(ElementID element) {
    std::lock_guard lock(table_->mutex);
    table_->dead.insert(element);
}

FakeAccessibility::ElementID FakeAccessibility::application(std::int32_t pid) { return table_->applicationFor(pid); }

FakeAccessibility::ElementID FakeAccessibility::menuBar(std::int32_t pid) {
    const ElementID app = application(pid);
    std::lock_guard lock(table_->mutex);
    auto& answer = table_->answer(app, "AXMenuBar");
    if (answer.result.value) return std::get<AXElement>(answer.result.value->value).identity();
    const ElementID bar = table_->nextID++;
    table_->elements[bar]["AXRole"] = {.result = {.value = AXValue{std::string("AXMenuBar")}}};
    table_->setChildren(bar, {});
    table_->answer(app, "AXMenuBar").result = {.value = AXValue{AXElement(bar)}};
    return bar;
}

FakeAccessibility::ElementID FakeAccessibility::addMenu(ElementID menuBar, const std::string& title) {
    const ElementID menu = add();
    set(menu, "AXRole", {std::string("AXMenuBarItem")});
    set(menu, "AXTitle", {title});
    set(menu, "AXEnabled", {true});
    set(menu, "AXChildren", {std::vector<AXValue>{}});
    appendChild(menuBar, menu);
    return menu;
}

FakeAccessibility::ElementID FakeAccessibility::container(ElementID item) {
    {
        std::lock_guard lock(table_->mutex);
        for (ElementID child : table_->children(item)) {
            const auto& attributes = table_->elements.at(child);
            const auto role = attributes.find("AXRole");
            if (role != attributes.end() && role->second.result.value &&
                std::get_if<std::string>(&role->second.result.value->value) &&
                std::get<std::string>(role->second.result.value->value) == "AXMenu")
                return child;
        }
    }
    const ElementID menu = add();
    set(menu, "AXRole", {std::string("AXMenu")});
    appendChild(item, menu);
    return menu;
}

FakeAccessibility::ElementID FakeAccessibility::addItem(ElementID parent, const std::string& title, bool isEnabled) {
    const ElementID menu = container(parent);
    const ElementID item = add();
    set(item, "AXRole", {std::string("AXMenuItem")});
    set(item, "AXTitle", {title});
    set(item, "AXEnabled", {isEnabled});
    set(item, "AXChildren", {std::vector<AXValue>{}});
    appendChild(menu, item);
    return item;
}

void FakeAccessibility::appendChild(ElementID parent, ElementID child) {
    std::lock_guard lock(table_->mutex);
    auto ids = table_->children(parent);
    ids.push_back(child);
    table_->setChildren(parent, ids);
}

void FakeAccessibility::setChildren(ElementID parent, const std::vector<ElementID>& children) {
    std::lock_guard lock(table_->mutex);
    table_->setChildren(parent, children);
}

FakeAccessibility::ElementID FakeAccessibility::rebuild(ElementID element) {
    std::lock_guard lock(table_->mutex);
    const ElementID copy = table_->copySubtree(element);
    for (auto& [id, attributes] : table_->elements) {
        if (table_->dead.contains(id)) continue;
        for (auto& [name, answer] : attributes)
            if (answer.result.value) replaceElement(*answer.result.value, element, copy);
    }
    table_->killSubtree(element);
    return copy;
}

std::vector<FakeAccessibility::Message> FakeAccessibility::messages() const {
    std::lock_guard lock(table_->mutex);
    return table_->messages;
}

void FakeAccessibility::clearMessages() {
    std::lock_guard lock(table_->mutex);
    table_->messages.clear();
}

FakeCubase addCubase(FakeAccessibility& fake, std::int32_t pid) {
    FakeCubase cubase;
    cubase.application = fake.application(pid);
    cubase.menuBar = fake.menuBar(pid);

    cubase.cubaseMenu = fake.addMenu(cubase.menuBar, "Cubase");
    fake.addItem(cubase.cubaseMenu, "About Cubase");
    fake.addItem(cubase.cubaseMenu, "Preferences...");

    cubase.editMenu = fake.addMenu(cubase.menuBar, "Edit");
    cubase.undo = fake.addItem(cubase.editMenu, "Undo Delete");
    fake.addItem(cubase.editMenu, "Redo", false);
    cubase.selectMenu = fake.addItem(cubase.editMenu, "Select");
    fake.addItem(cubase.selectMenu, "All");
    cubase.selectNone = fake.addItem(cubase.selectMenu, "None", true);

    cubase.audioMenu = fake.addMenu(cubase.menuBar, "Audio");
    cubase.openSampleEditor = fake.addItem(cubase.audioMenu, "Open Sample Editor", false);

    cubase.midiMenu = fake.addMenu(cubase.menuBar, "MIDI");
    cubase.functionsMenu = fake.addItem(cubase.midiMenu, "Functions");
    cubase.legato = fake.addItem(cubase.functionsMenu, "Legato", true);

    cubase.mainWindow = fake.add();
    fake.set(cubase.mainWindow, "AXTitle", {std::string("Cubase Pro Project - Song 1")});
    fake.set(cubase.mainWindow, "AXSize", {AXSize{.width = 1440, .height = 900}});
    fake.set(cubase.mainWindow, "AXMain", {true});
    fake.set(cubase.application, "AXMainWindow", {FakeAccessibility::handle(cubase.mainWindow)});
    return cubase;
}

}  // namespace vexmoor::test
