#include "PaletteServices/HotKeys/KeyboardLayout.hpp"

#include "PaletteCore/Shortcuts/EvdevKeyCodes.hpp"
#include "PaletteCore/Support/Unicode.hpp"
#include "PaletteServices/System/Log.hpp"
#include "PaletteServices/X11/X11Connection.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <functional>

namespace vexmoor {
namespace {

struct ContextFree {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapFree {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateFree {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using Context = std::unique_ptr<xkb_context, ContextFree>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapFree>;
using KeyState = std::unique_ptr<xkb_state, StateFree>;

const char* orNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

bool isControl(char32_t scalar) { return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F); }

bool onlyControlCharacters(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();)
        if (!isControl(unicode::decodeScalar(text, pos))) return false;
    return true;
}

}  // namespace

struct KeyboardLayout::State : std::enable_shared_from_this<State> {
    Executor& executor;
    std::shared_ptr<X11Connection> x11;
    std::function<void()> onChange;
    Names fallback;
    Context context{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
    Keymap keymap;
    bool fromServer = false;
    std::string problem;
    int xkbEventBase = -1;
    xcb_connection_t* xcb = nullptr;
    std::int32_t deviceID = -1;
    // What onChange was last told about: the keymap's text and the group.
    std::size_t identity = 0;
    bool refreshPosted = false;
    X11Connection::Subscription events;

    State(Executor& e, std::shared_ptr<X11Connection> x, std::function<void()> c, Names f)
        : executor(e), x11(std::move(x)), onChange(std::move(c)), fallback(std::move(f)) {}

    void setUp() {
        if (!context) {
            problem = "xkbcommon has no context";
            return;
        }
        Display* display = x11 ? x11->display() : nullptr;
        if (display && connectXKB(display)) {
            keymap = serverKeymap();
            fromServer = keymap != nullptr;
            if (!fromServer) problem = "the X server's keymap did not compile";
        } else if (!display) {
            problem = x11 ? x11->status() : "no X display";
        }
        if (!keymap) keymap = namedKeymap();
        identity = currentIdentity();
        if (fromServer) observe(display);
    }

    bool connectXKB(Display* display) {
        int opcode = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!XkbQueryExtension(display, &opcode, &xkbEventBase, &errorBase, &major, &minor)) {
            problem = "the X server has no XKB";
            return false;
        }
        xcb = XGetXCBConnection(display);
        if (!xkb_x11_setup_xkb_extension(xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
            problem = "the X server's XKB is too old";
            return false;
        }
        deviceID = xkb_x11_get_core_keyboard_device_id(xcb);
        return deviceID >= 0;
    }

    Keymap serverKeymap() {
        Keymap result(xkb_x11_keymap_new_from_device(context.get(), xcb, deviceID, XKB_KEYMAP_COMPILE_NO_FLAGS));
        // Events read while waiting for the replies are handed out later.
        x11->dispatchSoon();
        return result;
    }

    Keymap namedKeymap() {
        const xkb_rule_names names{orNull(fallback.rules), orNull(fallback.model), orNull(fallback.layout),
                                   orNull(fallback.variant), orNull(fallback.options)};
        Keymap result(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!result) Log("keyboard").error("no keymap for layout " + fallback.layout);
        return result;
    }

    void observe(Display* display) {
        const unsigned mapChanges = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        XkbSelectEvents(display, XkbUseCoreKbd, mapChanges, mapChanges);
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        XFlush(display);
        events = x11->subscribe([weak = weak_from_this()](const XEvent& event) {
            if (auto self = weak.lock()) self->handle(event);
        });
    }

    void handle(const XEvent& event) {
        if (event.type != xkbEventBase || refreshPosted) return;
        // One refresh for the whole burst of notices a change sends.
        refreshPosted = true;
        executor.post([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->refresh();
        });
    }

    void refresh() {
        refreshPosted = false;
        if (!x11 || !x11->display()) return;
        if (auto fresh = serverKeymap()) keymap = std::move(fresh);
        const std::size_t now = currentIdentity();
        if (now == identity) return;
        identity = now;
        if (auto handler = onChange) handler();
    }

    xkb_layout_index_t currentGroup() {
        Display* display = fromServer && x11 ? x11->display() : nullptr;
        if (!display) return 0;
        XkbStateRec state{};
        const Status status = XkbGetState(display, XkbUseCoreKbd, &state);
        x11->dispatchSoon();
        return status == Success ? state.group : 0;
    }

    std::size_t currentIdentity() {
        if (!keymap) return 0;
        char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
        std::size_t seed = text ? std::hash<std::string_view>{}(text) : 0;
        std::free(text);
        return seed ^ (std::hash<xkb_layout_index_t>{}(currentGroup()) << 1);
    }

    std::optional<std::string> character(std::uint16_t keyCode, KeyModifiers modifiers) {
        if (!keymap) return std::nullopt;
        const auto evdev = EvdevKeyCodes::evdevCode(keyCode);
        if (!evdev) return std::nullopt;
        KeyState state(xkb_state_new(keymap.get()));
        if (!state) return std::nullopt;
        xkb_mod_mask_t mask = 0;
        const auto add = [&](const char* name) {
            const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap.get(), name);
            if (index != XKB_MOD_INVALID) mask |= xkb_mod_mask_t{1} << index;
        };
        if (modifiers.contains(KeyModifiers::shift())) add(XKB_MOD_NAME_SHIFT);
        // The third level: what ISO_Level3_Shift (AltGr) sets in every
        // standard keymap.
        if (modifiers.contains(KeyModifiers::option())) add("Mod5");
        xkb_state_update_mask(state.get(), mask, 0, 0, 0, 0, currentGroup());
        char buffer[64];
        const int size =
            xkb_state_key_get_utf8(state.get(), *evdev + EvdevKeyCodes::xKeycodeOffset, buffer, sizeof buffer);
        // A dead key types nothing by itself; so does a key the layout lacks.
        if (size <= 0 || static_cast<std::size_t>(size) >= sizeof buffer) return std::nullopt;
        std::string text(buffer, static_cast<std::size_t>(size));
        if (onlyControlCharacters(text)) return std::nullopt;
        return text;
    }
};

KeyboardLayout::KeyboardLayout(Executor& executor, std::shared_ptr<X11Connection> x11, std::function<void()> onChange,
                               Names fallback)
    : state_(std::make_shared<State>(executor, std::move(x11), std::move(onChange), std::move(fallback))) {
    state_->setUp();
}

KeyboardLayout::~KeyboardLayout() {
    invalidate();
    state_->events.end();
}

// The keymap keeps following the server: only the reports end.
void KeyboardLayout::invalidate() { state_->onChange = nullptr; }

std::optional<std::string> KeyboardLayout::character(std::uint16_t keyCode, KeyModifiers modifiers) {
    return state_->character(keyCode, modifiers);
}

bool KeyboardLayout::followsServer() const { return state_->fromServer && state_->x11 && state_->x11->isAvailable(); }

std::string KeyboardLayout::status() const {
    if (followsServer()) return "the X server's keymap";
    const auto& f = state_->fallback;
    const std::string layout = f.layout.empty() ? "the default layout" : "layout " + f.layout;
    return (state_->keymap ? layout : "no keymap") +
           (state_->problem.empty() ? std::string() : " (" + state_->problem + ")");
}

}  // namespace vexmoor
