/*
 * Checks that equality and std::hash agree for twelve record types. Each Samples<T> specialization
 * provides a display name, a list of values that must all differ, and twin pairs that must be
 * equal although built by different routes, such as reversed insertion, rehashed maps, -0.0
 * against 0.0, or a snapshot round trip. The typed test inserts the distinct values into an
 * unordered_set and requires every value kept and every hash different. It then requires each twin
 * pair to compare equal, hash alike and be refused as a second insert. RecordName hands each
 * Samples name to GoogleTest as the suite's type label.
 */
#include "PaletteCore/Catalog/CatalogCache.hpp"
#include "PaletteCore/Catalog/CommandManifest.hpp"
#include "PaletteCore/Catalog/CommandRegistry.hpp"
#include "PaletteCore/Catalog/PluginClassRecord.hpp"
#include "PaletteCore/Catalog/RegistryChanges.hpp"
#include "PaletteCore/Cubase/CubasePreferenceFiles.hpp"
#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Model/ContextSnapshot.hpp"
#include "PaletteCore/Model/QuickAction.hpp"
#include "PaletteCore/Model/UserMacro.hpp"
#include "PaletteCore/Persistence/Library.hpp"
#include "PaletteCore/Persistence/Profile.hpp"
#include "PaletteCore/Persistence/Settings.hpp"
#include "support/LearningTestSupport.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vexmoor {
namespace {

using namespace std::chrono;
using test::secondsAfter1970;

// For each record: values that differ from one another, and pairs of equal
// values built by different routes (insertion orders, bucket counts, -0.0).
template <class T>
struct Samples;

const UUID firstID = *UUID::parse("11111111-2222-3333-4444-555555555555");
const UUID secondID = *UUID::parse("66666666-7777-8888-9999-AAAAAAAAAAAA");
const Date hashingNow = sys_days{2025y / January / 31} + 9h;

template <>
struct Samples<ContextSnapshot> {
    static constexpr const char* name = "ContextSnapshot";
    // The red channel is the single varying field, so 0.0 and -0.0 build otherwise identical
    // snapshots.
    static ContextSnapshot coloured(double red) {
        ContextSnapshot s;
        s.track = TrackInfo{.name = "Bass", .color = RGBA{red, 0.5, 0, 1}, .kind = TrackKind::audio, .isMuted = false};
        s.slots = {SlotState{.index = 0, .pluginName = "EQ", .vendor = "V", .isBypassed = true}};
        return s;
    }
    static std::vector<ContextSnapshot> distinct() {
        auto unmuted = coloured(0.25);
        // An unknown mute state must differ from an explicit false.
        unmuted.track->isMuted = std::nullopt;  // absent differs from false
        auto mixer = coloured(0.25);
        mixer.window = WindowKind::mixConsole;
        return {ContextSnapshot::empty(), coloured(0.25), unmuted, mixer};
    }
    static std::vector<std::pair<ContextSnapshot, ContextSnapshot>> twins() {
        // 0.0 == -0.0 holds for doubles, so the hash must treat both zeros alike even though their
        // bit patterns differ.
        return {{coloured(0.0), coloured(-0.0)}};
    }
};

template <>
struct Samples<Library> {
    static constexpr const char* name = "Library";
    // Forty aliases inserted forward or backward, optionally into a pre-sized table, give equal
    // libraries whose maps iterate in different orders. The hash must therefore not depend on
    // unordered iteration order.
    static Library withAliases(bool reversed, std::size_t buckets) {
        Library library;
        library.favorites = {ItemRef::plugin("ABC")};
        library.hidden = {Library::HiddenEntry::category("Edit"), Library::HiddenEntry::item(ItemRef::chain(firstID))};
        library.aliases.rehash(buckets);
        for (int i = 0; i < 40; ++i) {
            const int n = reversed ? 39 - i : i;
            library.aliases[ItemRef::command("Edit", "Cmd " + std::to_string(n))] = {"a" + std::to_string(n)};
        }
        return library;
    }
    static std::vector<Library> distinct() {
        auto renamed = withAliases(false, 0);
        // Changing one alias among forty must still give a different hash.
        renamed.aliases[ItemRef::command("Edit", "Cmd 3")] = {"other"};
        auto swapped = withAliases(false, 0);
        // Order of hidden entries is part of the value, so swapping the two gives a distinct
        // library.
        std::swap(swapped.hidden[0], swapped.hidden[1]);
        return {Library::empty(), withAliases(false, 0), renamed, swapped};
    }
    static std::vector<std::pair<Library, Library>> twins() {
        // One twin is reversed and rehashed to 512 buckets against 0, so both insertion order and
        // bucket count differ.
        return {{withAliases(false, 0), withAliases(true, 512)}};
    }
};

template <>
struct Samples<UserMacro> {
    static constexpr const char* name = "UserMacro";
    static UserMacro macro(std::int64_t wait) {
        return {
            firstID,
            "Prep",
            {MacroStep::item(ItemRef::command("Edit", "Cut"), 2), MacroStep::plugin("ABC", PluginPlacement::replace(3)),
             MacroStep::slot(SlotAction::toggleOn, 1), MacroStep::wait(wait)}};
    }
    static std::vector<UserMacro> distinct() {
        auto other = macro(100);
        // Same plugin and slot 3, only the placement kind changes from replace to if-empty.
        other.steps[1] = MacroStep::plugin("ABC", PluginPlacement::ifEmpty(3));
        auto renamed = macro(100);
        renamed.id = secondID;
        // The last value has the same id and name but no steps, so the step list alone must
        // separate it.
        return {macro(100), macro(200), other, renamed, UserMacro{firstID, "Prep", {}}};
    }
    static std::vector<std::pair<UserMacro, UserMacro>> twins() {
        // The slot number of an after-last placement is not part of its value.
        auto a = macro(100), b = macro(100);
        // Equality ignores the slot number of an after-last placement, so the hash must also
        // ignore it, or these equal macros would hash apart.
        a.steps[1] = MacroStep::plugin("ABC", PluginPlacement{PluginPlacement::Kind::afterLast, 0});
        b.steps[1] = MacroStep::plugin("ABC", PluginPlacement{PluginPlacement::Kind::afterLast, 7});
        return {{a, b}};
    }
};

template <>
struct Samples<Settings> {
    static constexpr const char* name = "Settings";
    // x lands in the first position, and reversed only changes the order in which the two
    // positions are inserted.
    static Settings placed(double x, bool reversed) {
        auto settings = Settings::defaults(AppVariant::release);
        const std::vector<std::pair<std::string, Settings::Position>> positions = {{"a", {x, 1}}, {"b", {2, 3}}};
        if (reversed)
            for (auto it = positions.rbegin(); it != positions.rend(); ++it) settings.palette.positions.insert(*it);
        else
            settings.palette.positions.insert(positions.begin(), positions.end());
        return settings;
    }
    static std::vector<Settings> distinct() {
        auto dark = placed(1, false);
        dark.palette.theme = Settings::Theme::dark;
        auto quick = placed(1, false);
        // The two quick actions share id and key, so only the action alternative, open-with-text
        // or run, tells them apart.
        quick.quickActions.push_back({firstID, KeyCombo{.keyCode = 3}, QuickAction::OpenWithText{"eq"}});
        auto run = placed(1, false);
        run.quickActions.push_back({firstID, KeyCombo{.keyCode = 3}, QuickAction::Run{ItemRef::plugin("eq")}});
        return {Settings::defaults(AppVariant::release), placed(1, false), dark, quick, run};
    }
    // The twins differ in both sign of zero and insertion order at once.
    static std::vector<std::pair<Settings, Settings>> twins() { return {{placed(0.0, false), placed(-0.0, true)}}; }
};

template <>
struct Samples<CommandManifest> {
    static constexpr const char* name = "CommandManifest";
    static CommandManifest manifest(Date createdAt) {
        CommandIdMap commands;
        // Forty commands fill idsByKey, enough that rehashing changes how its entries are laid
        // out.
        for (std::int64_t id = 0; id < 40; ++id) commands[id] = {"Edit", "Cmd " + std::to_string(id)};
        return CommandManifest::make(commands, 1, 2, 128, CubaseProduct::cubase, "14.0.10", createdAt);
    }
    static std::vector<CommandManifest> distinct() {
        auto nuendo = manifest(hashingNow);
        nuendo.product = CubaseProduct::nuendo;
        // Creation times one second apart must hash differently, as must the product alone.
        return {manifest(hashingNow), manifest(hashingNow + 1s), nuendo};
    }
    static std::vector<std::pair<CommandManifest, CommandManifest>> twins() {
        auto rehashed = manifest(hashingNow);
        // Forcing 1024 buckets changes only the map's layout, not its contents.
        rehashed.idsByKey.rehash(1024);
        return {{manifest(hashingNow), rehashed}};
    }
};

template <>
struct Samples<CommandRegistry> {
    static constexpr const char* name = "CommandRegistry";
    static CommandRegistry registry(std::vector<CommandKey> commands) {
        CommandRegistry registry(CubaseProduct::cubase);
        // The registry is reconciled twice, an hour apart, and the second pass also brings a
        // macro, so each value carries history from both passes.
        registry.reconcile({{"Edit", "Cut"}, {"Edit", "Copy"}, {"Edit", "Paste"}}, {}, hashingNow);
        registry.reconcile(commands, {CubaseMacro{"Prep", {{"Edit", "Cut"}}}}, hashingNow + 1h);
        return registry;
    }
    static std::vector<CommandRegistry> distinct() {
        // Empty registries differ by product alone, and the two populated ones differ by which
        // command they keep after Cut.
        return {CommandRegistry(CubaseProduct::cubase), CommandRegistry(CubaseProduct::nuendo),
                registry({{"Edit", "Cut"}, {"Edit", "Copy"}}), registry({{"Edit", "Cut"}, {"Edit", "Paste"}})};
    }
    static std::vector<std::pair<CommandRegistry, CommandRegistry>> twins() {
        // Twins are built by identical calls, so a hash of any per-object address or state would
        // fail here.
        return {{registry({{"Edit", "Cut"}}), registry({{"Edit", "Cut"}})}};
    }
};

template <>
struct Samples<LearningModel> {
    static constexpr const char* name = "LearningModel";
    static std::vector<UsageEvent> events(int count) {
        std::vector<UsageEvent> events;
        for (int i = 1; i <= count; ++i)
            events.push_back({.seq = i,
                              .t = secondsAfter1970(1718000000 + i),
                              .item = ItemRef::command("Edit", i % 2 ? "Cut" : "Paste"),
                              .ctx = {SelectionKind::audio, WindowKind::project, TrackKind::audio},
                              .query = "cu"});
        return events;
    }
    static std::vector<LearningModel> distinct() {
        // Three and four events must give different models, so the fourth, Paste, event has to
        // reach the hash.
        return {LearningModel(), LearningModel(events(3)), LearningModel(events(4))};
    }
    static std::vector<std::pair<LearningModel, LearningModel>> twins() {
        // A model decoded from its own snapshot must equal and hash like the recorded one.
        return {{LearningModel(events(5)), LearningModel::fromSnapshot(LearningModel(events(5)).snapshotData())}};
    }
};

template <>
struct Samples<CubasePreferenceFiles> {
    static constexpr const char* name = "CubasePreferenceFiles";
    static CubasePreferenceFiles files(std::optional<std::string> edition) {
        return {.directory = "/prefs",
                .edition = std::move(edition),
                .keyCommands = "/prefs/Key Commands.xml",
                .vst3CacheDirectory = std::filesystem::path("/prefs/Cubase Pro VST3 Cache/")};
    }
    static std::vector<CubasePreferenceFiles> distinct() {
        auto noCache = files("Cubase Pro");
        noCache.vst3CacheDirectory.reset();
        // A missing edition, an empty edition and a missing cache directory each make a separate
        // value.
        return {files("Cubase Pro"), files(std::nullopt), files(""), noCache};
    }
    static std::vector<std::pair<CubasePreferenceFiles, CubasePreferenceFiles>> twins() {
        return {{files("Cubase Pro"), files("Cubase Pro")}};
    }
};

template <>
struct Samples<CatalogCache> {
    static constexpr const char* name = "CatalogCache";
    static CatalogCache cache(double mtime) {
        Catalog catalog;
        catalog.commands = {Command::make(1, {"Edit", "Cut"}, "Cut", {"Ctrl+X"})};
        catalog.plugins = {Plugin::make("ABC", "EQ", "V", {"Fx", "EQ"}, PluginFormat::vst3)};
        return CatalogCache::make(catalog,
                                  {{.path = "/prefs/Key Commands.xml", .inode = 7, .mtime = mtime, .size = 9}});
    }
    // The two mtimes differ by a fraction only, so the hash must use the double's full value, not
    // a truncation.
    static std::vector<CatalogCache> distinct() { return {CatalogCache{}, cache(1.5), cache(1.25)}; }
    // The file stamp's mtime is the only field that varies, here only in the sign of zero.
    static std::vector<std::pair<CatalogCache, CatalogCache>> twins() { return {{cache(0.0), cache(-0.0)}}; }
};

template <>
struct Samples<RegistryChanges> {
    static constexpr const char* name = "RegistryChanges";
    static std::vector<RegistryChanges> distinct() {
        const CommandKey cut{"Edit", "Cut"};
        return {RegistryChanges{}, RegistryChanges{.added = {cut}}, RegistryChanges{.vanished = {cut}},
                RegistryChanges{.macroRenames = {{{"Macro", "A"}, {"Macro", "B"}}}}};
    }
    static std::vector<std::pair<RegistryChanges, RegistryChanges>> twins() {
        return {{RegistryChanges{.added = {{"Edit", "Cut"}}}, RegistryChanges{.added = {{"Edit", "Cut"}}}}};
    }
};

template <>
struct Samples<PluginClassRecord> {
    static constexpr const char* name = "PluginClassRecord";
    static PluginClassRecord record(std::optional<std::string> version) {
        return PluginClassRecord::make("ABC", "EQ", "V", {"Fx"}, "Audio Module Class", std::move(version),
                                       PluginFormat::vst3);
    }
    static std::vector<PluginClassRecord> distinct() {
        auto vst2 = record("1.0");
        vst2.format = PluginFormat::vst2;
        // As with editions above, a missing version and an empty one must differ.
        return {record("1.0"), record(std::nullopt), record(""), vst2};
    }
    static std::vector<std::pair<PluginClassRecord, PluginClassRecord>> twins() {
        return {{record("1.0"), record("1.0")}};
    }
};

template <>
struct Samples<Profile> {
    static constexpr const char* name = "Profile";
    // The usage argument separates absent, empty and non-empty usage lists.
    static Profile profile(std::optional<std::vector<JSONValue>> usage) {
        return {Settings::defaults(AppVariant::release),
                Samples<Library>::withAliases(false, 0),
                {Samples<UserMacro>::macro(5)},
                {PluginChain{secondID, "Vox", {"ABC"}}},
                std::move(usage)};
    }
    static std::vector<Profile> distinct() {
        return {profile(std::nullopt), profile(std::vector<JSONValue>{}),
                profile(std::vector<JSONValue>{JSONValue::object({{"seq", JSONValue(1)}})})};
    }
    static std::vector<std::pair<Profile, Profile>> twins() {
        auto a = profile(std::nullopt), b = profile(std::nullopt);
        // b's library holds the same aliases, inserted in reverse into 256 buckets, so the profile
        // hash must not depend on the library's map layout.
        b.library = Samples<Library>::withAliases(true, 256);
        return {{a, b}};
    }
};

struct RecordName {
    template <class T>
    static std::string GetName(int) {
        // The int argument is the type's index, which GoogleTest passes and this name generator
        // does not use.
        return Samples<T>::name;
    }
};

template <class T>
class RecordHashingTest : public testing::Test {};

using HashedRecords =
    testing::Types<ContextSnapshot, Library, UserMacro, Settings, CommandManifest, CommandRegistry, LearningModel,
                   CubasePreferenceFiles, CatalogCache, RegistryChanges, PluginClassRecord, Profile>;
// RecordName is the third argument, so GoogleTest labels each typed instance by its Samples name
// instead of by index.
TYPED_TEST_SUITE(RecordHashingTest, HashedRecords, RecordName);

TYPED_TEST(RecordHashingTest, EqualValuesHashAlikeAndDifferentOnesStayApart) {
    const std::hash<TypeParam> hash;
    const auto values = Samples<TypeParam>::distinct();
    // Building the set uses both std::hash and operator== of the record type.
    const std::unordered_set<TypeParam> set(values.begin(), values.end());
    // No distinct value may be merged as a duplicate of another.
    EXPECT_EQ(set.size(), values.size());
    std::set<std::size_t> hashes;
    for (const auto& value : values) {
        EXPECT_TRUE(set.contains(value));
        hashes.insert(hash(value));
    }
    // A hash that skips a member would put some of these in one bucket.
    EXPECT_EQ(hashes.size(), values.size());

    for (const auto& [a, b] : Samples<TypeParam>::twins()) {
        // ASSERT stops this instantiation if a twin pair is not equal, since the hash checks would
        // be meaningless.
        ASSERT_EQ(a, b);
        EXPECT_EQ(hash(a), hash(b));
        std::unordered_set<TypeParam> one{a};
        EXPECT_TRUE(one.contains(b));
        // insert reports false in second because b is found equal to a and is not added.
        EXPECT_FALSE(one.insert(b).second);
    }
}

}  // namespace
}  // namespace vexmoor
