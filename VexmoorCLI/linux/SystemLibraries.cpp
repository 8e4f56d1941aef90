// The system libraries the tool needs only for some commands, loaded when
// one of their functions is first called rather than when the process
// starts: the X display and keyboard (the hot keys of `status`, the
// front-most Cubase of `generate`), ALSA (linked in with the MIDI code but
// never called here), ICU (text beyond ASCII, the decimal separator of the
// tool's language), expat (Cubase's XML files) and libuuid. A process that
// needs none of them, such as `--help` or `find` over plain words, starts
// without mapping any.
//
// Each function keeps the prototype of its header, so the compiler checks
// it against the real one, and forwards to the library's own function,
// looked up once. The program links this file instead of the libraries.

// Before the X11 headers, whose macros would rename its words.
#include "VexmoorCLI/SystemLibraryFailure.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <expat.h>
#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <uuid/uuid.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>
#ifdef VEXMOOR_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

#include <dlfcn.h>

namespace {

// A library opened on first use; its name is its soname.
class Library {
public:
    // The constexpr constructor lets each global below be set up before any dynamic initializer
    // runs, so a forwarder called early still finds its soname.
    explicit constexpr Library(const char* soname) : soname_(soname) {}

    // Opens the library on the first lookup of any of its functions. Later lookups reuse the
    // handle, so the first forwarder of a library opens it and the others only call dlsym.
    void* symbol(const char* name) {
        // RTLD_NOW resolves the library's own references when it opens, so a broken dependency
        // fails here and not inside a later call. RTLD_LOCAL keeps its symbols from resolving
        // libraries opened after it; the tool reaches them only through dlsym on this handle.
        if (!handle_) handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        // dlsym is asked of this handle alone, so it finds the library's function and not the
        // same-named forwarder this program defines. When dlopen failed, found stays null and the
        // single failure path below reports the open error.
        void* found = handle_ ? ::dlsym(handle_, name) : nullptr;
        // Like a library the loader could not find at start-up: nothing
        // this process can do without it.
        if (!found) {
            // dlerror gives the most recent loader error, from the dlopen or the dlsym just made.
            // It can return null, hence the fallback words.
            const char* reason = ::dlerror();
            // fail never returns: it prints the tool's own error along the current route and ends
            // the process with that error's status. A missing library or function therefore stops
            // the command where it first needs it.
            vexmoor::SystemLibraryFailure::fail(soname_, reason ? reason : "unknown error");
        }
        // Reached only with a non-null address, which the caller's static keeps for the rest of
        // the process.
        return found;
    }

private:
    // Points at the soname the object was built with and does not own it.
    const char* soname_;
    // Null until the first lookup and never closed afterwards, so the library stays mapped for as
    // long as the cached function pointers may be called.
    void* handle_ = nullptr;
};

// There is one object for each shared object, each opened on its own; libicuuc and libicui18n are
// separate, so collation or number formatting opens the second only when needed.
Library x11(VEXMOOR_SONAME_X11);
Library x11xcb(VEXMOOR_SONAME_X11_XCB);
Library xi(VEXMOOR_SONAME_XI);
Library xkbcommon(VEXMOOR_SONAME_XKBCOMMON);
Library xkbcommonX11(VEXMOOR_SONAME_XKBCOMMON_X11);
Library icuuc(VEXMOOR_SONAME_ICUUC);
Library icui18n(VEXMOOR_SONAME_ICUI18N);
Library expat(VEXMOOR_SONAME_EXPAT);
Library libuuid(VEXMOOR_SONAME_UUID);
#ifdef VEXMOOR_HAVE_ALSA
// Exists only in builds with ALSA, like the forwarders that use it at the end of the file.
Library asound(VEXMOOR_SONAME_ASOUND);
#endif

// Yields the return type of a function-pointer type, so each forwarder declares the return type
// from the header's own declaration instead of restating it. The primary template has no
// definition, so anything other than a plain function pointer fails to compile.
template <class F>
struct ResultOf;
// Matches `R (*)(A...)`: for `&XOpenDisplay` the type is `Display*`, and for `&xkb_context_unref`
// it is `void`.
template <class R, class... A>
struct ResultOf<R (*)(A...)> {
    using type = R;
};

}  // namespace

// ICU's headers rename its functions by version (u_charType is
// u_charType_72): the name is expanded before it is spelled.
#define VEXMOOR_SPELLED(name) #name
// The indirection makes the preprocessor expand a renaming macro before `#` turns it into a
// string, so dlsym is given the name the library exports; VEXMOOR_SPELLED on its own would
// stringize the bare token.
#define VEXMOOR_NAME(name) VEXMOOR_SPELLED(name)

// Defines a C-linkage function with the header's name and parameters. On its first call the
// function-local static runs the lookup once, and the process ends if that lookup fails; later
// calls go straight through the cached pointer. `arguments` already carries its parentheses, and
// `return` of a void call is valid C++, so one form serves both void and non-void functions.
#define VEXMOOR_FORWARD(library, name, parameters, arguments)                                                \
    extern "C" ResultOf<decltype(&name)>::type name parameters {                                             \
        static const auto forwarded = reinterpret_cast<decltype(&name)>(library.symbol(VEXMOOR_NAME(name))); \
        return forwarded arguments;                                                                          \
    }

// libX11
VEXMOOR_FORWARD(x11, XCloseDisplay, (Display * d), (d))
VEXMOOR_FORWARD(x11, XDisplayKeycodes, (Display * d, int* min, int* max), (d, min, max))
VEXMOOR_FORWARD(x11, XFlush, (Display * d), (d))
VEXMOOR_FORWARD(x11, XFree, (void* data), (data))
VEXMOOR_FORWARD(x11, XFreeEventData, (Display * d, XGenericEventCookie* cookie), (d, cookie))
VEXMOOR_FORWARD(x11, XFreeModifiermap, (XModifierKeymap * map), (map))
VEXMOOR_FORWARD(x11, XGetEventData, (Display * d, XGenericEventCookie* cookie), (d, cookie))
VEXMOOR_FORWARD(x11, XGetInputFocus, (Display * d, Window* focus, int* revert), (d, focus, revert))
VEXMOOR_FORWARD(x11, XGetModifierMapping, (Display * d), (d))
VEXMOOR_FORWARD(x11, XGetWindowAttributes, (Display * d, Window w, XWindowAttributes* attributes), (d, w, attributes))
VEXMOOR_FORWARD(x11, XGetWindowProperty,
                (Display * d, Window w, Atom property, long offset, long length, Bool remove, Atom type,
                 Atom* actualType, int* actualFormat, unsigned long* count, unsigned long* after,
                 unsigned char** value),
                (d, w, property, offset, length, remove, type, actualType, actualFormat, count, after, value))
VEXMOOR_FORWARD(x11, XGrabKey,
                (Display * d, int keycode, unsigned int modifiers, Window w, Bool ownerEvents, int pointerMode,
                 int keyboardMode),
                (d, keycode, modifiers, w, ownerEvents, pointerMode, keyboardMode))
VEXMOOR_FORWARD(x11, XInitThreads, (void), ())
VEXMOOR_FORWARD(x11, XInternAtom, (Display * d, _Xconst char* name, Bool onlyIfExists), (d, name, onlyIfExists))
VEXMOOR_FORWARD(x11, XKeysymToKeycode, (Display * d, KeySym keysym), (d, keysym))
VEXMOOR_FORWARD(x11, XLockDisplay, (Display * d), (d))
VEXMOOR_FORWARD(x11, XNextEvent, (Display * d, XEvent* event), (d, event))
VEXMOOR_FORWARD(x11, XOpenDisplay, (_Xconst char* name), (name))
VEXMOOR_FORWARD(x11, XPending, (Display * d), (d))
VEXMOOR_FORWARD(x11, XQueryExtension, (Display * d, _Xconst char* name, int* opcode, int* firstEvent, int* firstError),
                (d, name, opcode, firstEvent, firstError))
VEXMOOR_FORWARD(x11, XSelectInput, (Display * d, Window w, long mask), (d, w, mask))
VEXMOOR_FORWARD(x11, XSetErrorHandler, (XErrorHandler handler), (handler))
VEXMOOR_FORWARD(x11, XSetIOErrorExitHandler, (Display * d, XIOErrorExitHandler handler, void* data), (d, handler, data))
VEXMOOR_FORWARD(x11, XSetIOErrorHandler, (XIOErrorHandler handler), (handler))
VEXMOOR_FORWARD(x11, XSetInputFocus, (Display * d, Window focus, int revert, Time time), (d, focus, revert, time))
VEXMOOR_FORWARD(x11, XSync, (Display * d, Bool discard), (d, discard))
VEXMOOR_FORWARD(x11, XTranslateCoordinates,
                (Display * d, Window from, Window to, int x, int y, int* toX, int* toY, Window* child),
                (d, from, to, x, y, toX, toY, child))
VEXMOOR_FORWARD(x11, XUngrabKey, (Display * d, int keycode, unsigned int modifiers, Window w),
                (d, keycode, modifiers, w))
VEXMOOR_FORWARD(x11, XUnlockDisplay, (Display * d), (d))
VEXMOOR_FORWARD(x11, XkbGetState, (Display * d, unsigned int device, XkbStatePtr state), (d, device, state))
VEXMOOR_FORWARD(x11, XkbQueryExtension,
                (Display * d, int* opcode, int* eventBase, int* errorBase, int* major, int* minor),
                (d, opcode, eventBase, errorBase, major, minor))
VEXMOOR_FORWARD(x11, XkbSelectEventDetails,
                (Display * d, unsigned int device, unsigned int eventType, unsigned long affect, unsigned long details),
                (d, device, eventType, affect, details))
VEXMOOR_FORWARD(x11, XkbSelectEvents, (Display * d, unsigned int device, unsigned int affect, unsigned int values),
                (d, device, affect, values))
VEXMOOR_FORWARD(x11, XkbSetDetectableAutoRepeat, (Display * d, Bool detectable, Bool* supported),
                (d, detectable, supported))

// libX11-xcb, libXi
VEXMOOR_FORWARD(x11xcb, XGetXCBConnection, (Display * d), (d))
VEXMOOR_FORWARD(xi, XIQueryVersion, (Display * d, int* major, int* minor), (d, major, minor))
VEXMOOR_FORWARD(xi, XISelectEvents, (Display * d, Window w, XIEventMask* masks, int count), (d, w, masks, count))

// libxkbcommon, libxkbcommon-x11
VEXMOOR_FORWARD(xkbcommon, xkb_context_new, (enum xkb_context_flags flags), (flags))
VEXMOOR_FORWARD(xkbcommon, xkb_context_unref, (struct xkb_context * context), (context))
VEXMOOR_FORWARD(xkbcommon, xkb_keymap_get_as_string, (struct xkb_keymap * keymap, enum xkb_keymap_format format),
                (keymap, format))
VEXMOOR_FORWARD(xkbcommon, xkb_keymap_mod_get_index, (struct xkb_keymap * keymap, const char* name), (keymap, name))
VEXMOOR_FORWARD(xkbcommon, xkb_keymap_new_from_names,
                (struct xkb_context * context, const struct xkb_rule_names* names, enum xkb_keymap_compile_flags flags),
                (context, names, flags))
VEXMOOR_FORWARD(xkbcommon, xkb_keymap_unref, (struct xkb_keymap * keymap), (keymap))
VEXMOOR_FORWARD(xkbcommon, xkb_state_key_get_utf8,
                (struct xkb_state * state, xkb_keycode_t key, char* buffer, size_t size), (state, key, buffer, size))
VEXMOOR_FORWARD(xkbcommon, xkb_state_new, (struct xkb_keymap * keymap), (keymap))
VEXMOOR_FORWARD(xkbcommon, xkb_state_unref, (struct xkb_state * state), (state))
VEXMOOR_FORWARD(xkbcommon, xkb_state_update_mask,
                (struct xkb_state * state, xkb_mod_mask_t depressedMods, xkb_mod_mask_t latchedMods,
                 xkb_mod_mask_t lockedMods, xkb_layout_index_t depressedLayout, xkb_layout_index_t latchedLayout,
                 xkb_layout_index_t lockedLayout),
                (state, depressedMods, latchedMods, lockedMods, depressedLayout, latchedLayout, lockedLayout))
VEXMOOR_FORWARD(xkbcommonX11, xkb_x11_get_core_keyboard_device_id, (xcb_connection_t * connection), (connection))
VEXMOOR_FORWARD(xkbcommonX11, xkb_x11_keymap_new_from_device,
                (struct xkb_context * context, xcb_connection_t* connection, int32_t device,
                 enum xkb_keymap_compile_flags flags),
                (context, connection, device, flags))
VEXMOOR_FORWARD(xkbcommonX11, xkb_x11_setup_xkb_extension,
                (xcb_connection_t * connection, uint16_t major, uint16_t minor,
                 enum xkb_x11_setup_xkb_extension_flags flags, uint16_t* majorOut, uint16_t* minorOut,
                 uint8_t* eventBase, uint8_t* errorBase),
                (connection, major, minor, flags, majorOut, minorOut, eventBase, errorBase))

// libicuuc, libicui18n
VEXMOOR_FORWARD(icuuc, u_charType, (UChar32 c), (c))
VEXMOOR_FORWARD(icuuc, u_getIntPropertyValue, (UChar32 c, UProperty which), (c, which))
VEXMOOR_FORWARD(icuuc, u_hasBinaryProperty, (UChar32 c, UProperty which), (c, which))
VEXMOOR_FORWARD(icuuc, u_strFromUTF8WithSub,
                (UChar * dest, int32_t capacity, int32_t* length, const char* src, int32_t srcLength, UChar32 sub,
                 int32_t* substitutions, UErrorCode* error),
                (dest, capacity, length, src, srcLength, sub, substitutions, error))
VEXMOOR_FORWARD(icuuc, u_strToLower,
                (UChar * dest, int32_t capacity, const UChar* src, int32_t length, const char* locale,
                 UErrorCode* error),
                (dest, capacity, src, length, locale, error))
VEXMOOR_FORWARD(icuuc, u_strToUpper,
                (UChar * dest, int32_t capacity, const UChar* src, int32_t length, const char* locale,
                 UErrorCode* error),
                (dest, capacity, src, length, locale, error))
VEXMOOR_FORWARD(icuuc, ubrk_clone, (const UBreakIterator* iterator, UErrorCode* error), (iterator, error))
VEXMOOR_FORWARD(icuuc, ubrk_close, (UBreakIterator * iterator), (iterator))
VEXMOOR_FORWARD(icuuc, ubrk_following, (UBreakIterator * iterator, int32_t offset), (iterator, offset))
VEXMOOR_FORWARD(icuuc, ubrk_open,
                (UBreakIteratorType type, const char* locale, const UChar* text, int32_t length, UErrorCode* error),
                (type, locale, text, length, error))
VEXMOOR_FORWARD(icuuc, ubrk_setUText, (UBreakIterator * iterator, UText* text, UErrorCode* error),
                (iterator, text, error))
VEXMOOR_FORWARD(icuuc, ucasemap_close, (UCaseMap * map), (map))
VEXMOOR_FORWARD(icuuc, ucasemap_open, (const char* locale, uint32_t options, UErrorCode* error),
                (locale, options, error))
VEXMOOR_FORWARD(icuuc, ucasemap_utf8FoldCase,
                (const UCaseMap* map, char* dest, int32_t capacity, const char* src, int32_t length, UErrorCode* error),
                (map, dest, capacity, src, length, error))
VEXMOOR_FORWARD(icuuc, ucasemap_utf8ToLower,
                (const UCaseMap* map, char* dest, int32_t capacity, const char* src, int32_t length, UErrorCode* error),
                (map, dest, capacity, src, length, error))
VEXMOOR_FORWARD(icuuc, ucasemap_utf8ToUpper,
                (const UCaseMap* map, char* dest, int32_t capacity, const char* src, int32_t length, UErrorCode* error),
                (map, dest, capacity, src, length, error))
VEXMOOR_FORWARD(icuuc, uloc_getDefault, (void), ())
VEXMOOR_FORWARD(icuuc, unorm2_getDecomposition,
                (const UNormalizer2* normalizer, UChar32 c, UChar* decomposition, int32_t capacity, UErrorCode* error),
                (normalizer, c, decomposition, capacity, error))
VEXMOOR_FORWARD(icuuc, unorm2_getNFCInstance, (UErrorCode * error), (error))
VEXMOOR_FORWARD(icuuc, unorm2_getNFDInstance, (UErrorCode * error), (error))
VEXMOOR_FORWARD(icuuc, unorm2_getNFKDInstance, (UErrorCode * error), (error))
VEXMOOR_FORWARD(icuuc, unorm2_isNormalized,
                (const UNormalizer2* normalizer, const UChar* s, int32_t length, UErrorCode* error),
                (normalizer, s, length, error))
VEXMOOR_FORWARD(icuuc, unorm2_normalize,
                (const UNormalizer2* normalizer, const UChar* src, int32_t length, UChar* dest, int32_t capacity,
                 UErrorCode* error),
                (normalizer, src, length, dest, capacity, error))
VEXMOOR_FORWARD(icuuc, utext_close, (UText * text), (text))
VEXMOOR_FORWARD(icuuc, utext_openUTF8, (UText * text, const char* s, int64_t length, UErrorCode* error),
                (text, s, length, error))
VEXMOOR_FORWARD(icui18n, ucol_close, (UCollator * collator), (collator))
VEXMOOR_FORWARD(icui18n, ucol_open, (const char* locale, UErrorCode* error), (locale, error))
VEXMOOR_FORWARD(icui18n, ucol_setAttribute,
                (UCollator * collator, UColAttribute attribute, UColAttributeValue value, UErrorCode* error),
                (collator, attribute, value, error))
VEXMOOR_FORWARD(icui18n, ucol_setStrength, (UCollator * collator, UCollationStrength strength), (collator, strength))
VEXMOOR_FORWARD(icui18n, ucol_strcollUTF8,
                (const UCollator* collator, const char* source, int32_t sourceLength, const char* target,
                 int32_t targetLength, UErrorCode* error),
                (collator, source, sourceLength, target, targetLength, error))
VEXMOOR_FORWARD(icui18n, unum_close, (UNumberFormat * format), (format))
VEXMOOR_FORWARD(icui18n, unum_getSymbol,
                (const UNumberFormat* format, UNumberFormatSymbol symbol, UChar* buffer, int32_t size,
                 UErrorCode* error),
                (format, symbol, buffer, size, error))
VEXMOOR_FORWARD(icui18n, unum_open,
                (UNumberFormatStyle style, const UChar* pattern, int32_t patternLength, const char* locale,
                 UParseError* parseError, UErrorCode* error),
                (style, pattern, patternLength, locale, parseError, error))

// libexpat
VEXMOOR_FORWARD(expat, XML_ErrorString, (enum XML_Error code), (code))
VEXMOOR_FORWARD(expat, XML_GetCurrentLineNumber, (XML_Parser parser), (parser))
VEXMOOR_FORWARD(expat, XML_GetErrorCode, (XML_Parser parser), (parser))
VEXMOOR_FORWARD(expat, XML_Parse, (XML_Parser parser, const char* s, int length, int isFinal),
                (parser, s, length, isFinal))
VEXMOOR_FORWARD(expat, XML_ParserCreate, (const XML_Char* encoding), (encoding))
VEXMOOR_FORWARD(expat, XML_ParserFree, (XML_Parser parser), (parser))
VEXMOOR_FORWARD(expat, XML_SetCdataSectionHandler,
                (XML_Parser parser, XML_StartCdataSectionHandler start, XML_EndCdataSectionHandler end),
                (parser, start, end))
VEXMOOR_FORWARD(expat, XML_SetCharacterDataHandler, (XML_Parser parser, XML_CharacterDataHandler handler),
                (parser, handler))
VEXMOOR_FORWARD(expat, XML_SetElementHandler,
                (XML_Parser parser, XML_StartElementHandler start, XML_EndElementHandler end), (parser, start, end))
VEXMOOR_FORWARD(expat, XML_SetUserData, (XML_Parser parser, void* data), (parser, data))
VEXMOOR_FORWARD(expat, XML_StopParser, (XML_Parser parser, XML_Bool resumable), (parser, resumable))

// libuuid
VEXMOOR_FORWARD(libuuid, uuid_generate_random, (uuid_t out), (out))

// libasound
#ifdef VEXMOOR_HAVE_ALSA
VEXMOOR_FORWARD(asound, snd_lib_error_set_handler, (snd_lib_error_handler_t handler), (handler))
VEXMOOR_FORWARD(asound, snd_midi_event_decode,
                (snd_midi_event_t * dev, unsigned char* buffer, long count, const snd_seq_event_t* event),
                (dev, buffer, count, event))
VEXMOOR_FORWARD(asound, snd_midi_event_free, (snd_midi_event_t * dev), (dev))
VEXMOOR_FORWARD(asound, snd_midi_event_new, (size_t size, snd_midi_event_t** dev), (size, dev))
VEXMOOR_FORWARD(asound, snd_midi_event_no_status, (snd_midi_event_t * dev, int on), (dev, on))
VEXMOOR_FORWARD(asound, snd_seq_client_id, (snd_seq_t * seq), (seq))
VEXMOOR_FORWARD(asound, snd_seq_client_pool_free, (snd_seq_client_pool_t * pool), (pool))
VEXMOOR_FORWARD(asound, snd_seq_client_pool_get_output_pool, (const snd_seq_client_pool_t* pool), (pool))
VEXMOOR_FORWARD(asound, snd_seq_client_pool_malloc, (snd_seq_client_pool_t * *pool), (pool))
VEXMOOR_FORWARD(asound, snd_seq_close, (snd_seq_t * seq), (seq))
VEXMOOR_FORWARD(asound, snd_seq_create_simple_port,
                (snd_seq_t * seq, const char* name, unsigned int caps, unsigned int type), (seq, name, caps, type))
VEXMOOR_FORWARD(asound, snd_seq_delete_simple_port, (snd_seq_t * seq, int port), (seq, port))
VEXMOOR_FORWARD(asound, snd_seq_event_input, (snd_seq_t * seq, snd_seq_event_t** event), (seq, event))
VEXMOOR_FORWARD(asound, snd_seq_event_input_pending, (snd_seq_t * seq, int fetch), (seq, fetch))
VEXMOOR_FORWARD(asound, snd_seq_event_output_direct, (snd_seq_t * seq, snd_seq_event_t* event), (seq, event))
VEXMOOR_FORWARD(asound, snd_seq_get_client_pool, (snd_seq_t * seq, snd_seq_client_pool_t* pool), (seq, pool))
VEXMOOR_FORWARD(asound, snd_seq_open, (snd_seq_t * *seq, const char* name, int streams, int mode),
                (seq, name, streams, mode))
VEXMOOR_FORWARD(asound, snd_seq_poll_descriptors,
                (snd_seq_t * seq, struct pollfd* descriptors, unsigned int space, short events),
                (seq, descriptors, space, events))
VEXMOOR_FORWARD(asound, snd_seq_poll_descriptors_count, (snd_seq_t * seq, short events), (seq, events))
VEXMOOR_FORWARD(asound, snd_seq_set_client_name, (snd_seq_t * seq, const char* name), (seq, name))
#endif
