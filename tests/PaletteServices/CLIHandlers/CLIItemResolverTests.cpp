/*
 * Exercises CLIItemResolver: resolve turns text into one ItemRef and title, and resolveCommand,
 * resolvePlugin, resolveMacro and exactMatches narrow that to one kind. Each refuses with a
 * CLIError coded usage, notFound or ambiguous. An ambiguity sentence is rebuilt here by
 * `ambiguous` and compared in full. The fixture gives the resolver the shared catalog, index and
 * macros, an unknown ranking context, an empty learning model and a fixed time; favorites are the
 * only input a test changes, through resolverWith. Without best, anything short of one exact
 * answer is refused, even a single fuzzy candidate.
 */
#include "PaletteServices/CLIHandlers/CLIItemResolver.hpp"

#include "CLIHandlersFixture.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace vexmoor {
namespace {

using test::CLIFixture;
using test::uuid;

// Resolving any kind offers --best. The commands-only form ends with the shorter hint instead.
const std::string hintBest = "Repeat with one of them, or add --best to run the first.";
const std::string hintCommands = "Repeat with one of them.";

// The error a call throws; a failure of the test when it throws none.
CLIError errorOf(const std::function<void()>& call) {
    // Returns the CLIError the call throws. When the call throws nothing, the failure is recorded
    // and an error coded "none" is returned, so the caller's comparisons fail as well.
    try {
        call();
    } catch (const CLIError& error) {
        return error;
    }
    ADD_FAILURE() << "no error";
    return CLIError("none", "");
}

// Builds the header with the text in curly quotes, one line per candidate indented two blanks, and
// the hint on the last line. Five candidates therefore give 1 + 5 = 6 newlines.
std::string ambiguous(const std::string& text, const std::vector<std::string>& lines, const std::string& hint) {
    std::string message = "No exact match for \u201C" + text + "\u201D. Candidates:";
    for (const auto& line : lines) message += "\n  " + line;
    return message + "\n" + hint;
}

class CLIItemResolverTest : public ::testing::Test {
protected:
    // Everything except the favorites comes from the fixture, so a favorite's points are the only
    // difference between two resolvers.
    CLIItemResolver resolverWith(std::vector<ItemRef> favorites) const {
        return {.catalog = fixture.catalog,
                .index = fixture.index,
                .macros = fixture.macros,
                .rankingContext = RankingContext::unknown(),
                .learning = std::make_shared<const LearningModel>(),
                .favorites = std::move(favorites),
                .now = *dateFromSecondsSince1970(1718000000)};
    }

    CLIResolvedItem resolve(std::string_view text, bool best = false, bool commandsOnly = false) const {
        return resolver.resolve(text, best, commandsOnly);
    }

    CLIFixture fixture;
    // Declared after fixture, so the fixture is constructed before this initializer reads it.
    CLIItemResolver resolver = resolverWith({});
};

// An id resolves to its command's own title even when an earlier command shares its key (17 gives
// "Undo Again"). Names, titles and category/name pairs match regardless of case, with outer blanks
// trimmed. An app action gets a display title, and a slot action, which has no item, echoes its
// key as its title.
TEST_F(CLIItemResolverTest, ResolvesWithoutGuessing) {
    const std::string eqKey = std::string("plg:") + CLIFixture::studioEQ;
    const struct {
        const char* name;
        std::string text;
        bool best;
        ItemRef ref;
        std::string title;
    } rows[] = {
        {"command id", "3", false, ItemRef::command("Transport", "Start"), "Start"},
        {"id of a later duplicate key", "17", false, ItemRef::command("Edit", "Undo"), "Undo Again"},
        {"category and name, blanks around", " \tEdit/Undo \t", false, ItemRef::command("Edit", "Undo"), "Undo"},
        {"category and name in lower case", "edit/undo", false, ItemRef::command("Edit", "Undo"), "Undo"},
        {"category and title", "EDIT/select everything", false, ItemRef::command("Edit", "Select All"),
         "Select Everything"},
        {"title", "select everything", false, ItemRef::command("Edit", "Select All"), "Select Everything"},
        {"alias", "AGAIN", false, ItemRef::command("Edit", "Redo"), "Redo"},
        {"command storage key", "cmd:Zoom/Zoom Out", false, ItemRef::command("Zoom", "Zoom Out"), "Zoom Out"},
        {"plug-in storage key in lower case", "plg:abcdef0123456789abcdef0123456789", false,
         ItemRef::plugin(CLIFixture::studioEQ), "Studio EQ"},
        {"installed process plug-in gives way to its plug-in", "studio eq", false,
         ItemRef::plugin(CLIFixture::studioEQ), "Studio EQ"},
        {"process plug-in without its plug-in", "Old Reverb", false,
         ItemRef::command("Process Plug-in", CLIFixture::oldReverb), "Old Reverb"},
        {"macro storage key", "mac:" + uuid(2).string(), false, ItemRef::macro(uuid(2)), "Mix Bounce"},
        {"chain storage key", "chn:" + uuid(10).string(), false, ItemRef::chain(uuid(10)), "Vocal Chain"},
        {"app action with an item", "app:quit", false, ItemRef::app(AppAction::quit), "Quit Vexmoor"},
        {"slot action without an item", "slt:clear:2", false, ItemRef::slot(SlotAction::clear, 2), "slt:clear:2"},
        {"fuzzy text with best", "vertically", true, ItemRef::command("Zoom", "Zoom In Vertically"),
         "Zoom In Vertically"},
        {"hidden duplicates with best: the ranker finds neither, the first wins", "secret/wipe", true,
         ItemRef::command("Secret", "Wipe"), "Wipe"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares ref and title together as one CLIResolvedItem.
        EXPECT_EQ(resolve(row.text, row.best), (CLIResolvedItem{row.ref, row.title}));
    }
}

// Twenty-five digits are read as words rather than an id. Command storage keys are case-sensitive,
// unlike plug-in uids. Quoted text is trimmed, as the macro key with a leading blank shows. With
// commandsOnly, a plug-in key is refused as no Cubase command. "Studio EQ" finds nothing, because
// its process plug-in command was merged into the plug-in.
TEST_F(CLIItemResolverTest, RefusesWithTheRightCodeAndSentence) {
    const std::string unknownPlugin = "plg:0000000000000000000000000000000F";
    const struct {
        const char* name;
        std::string text;
        bool commandsOnly;
        std::string code;
        std::string message;
    } rows[] = {
        {"blanks only", " \t ", false, "usage", "Say what to run."},
        {"unknown id", "999", false, "notFound", "No command has the id 999."},
        {"25 digits are words, then nothing", "1234567890123456789012345", false, "notFound",
         "Nothing matches \u201C1234567890123456789012345\u201D."},
        {"command key in another case", "cmd:edit/undo", false, "notFound", "The catalog has no command edit/undo."},
        {"unknown plug-in key", unknownPlugin, false, "notFound", "Nothing matches \u201C" + unknownPlugin + "\u201D."},
        {"unknown macro key", " mac:" + uuid(99).string(), false, "notFound",
         "Nothing matches \u201Cmac:" + uuid(99).string() + "\u201D."},
        {"unknown chain key", "chn:" + uuid(99).string(), false, "notFound",
         "Nothing matches \u201Cchn:" + uuid(99).string() + "\u201D."},
        {"plug-in key where a command is required", std::string(" plg:") + CLIFixture::studioEQ + " ", true, "notFound",
         std::string("\u201Cplg:") + CLIFixture::studioEQ + "\u201D is not a Cubase command."},
        {"nothing at all", "qqxxzz", false, "notFound", "Nothing matches \u201Cqqxxzz\u201D."},
        {"merged process plug-in is no command candidate", "Studio EQ", true, "notFound",
         "Nothing matches \u201CStudio EQ\u201D."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CLIError error = errorOf([&] { resolve(row.text, false, row.commandsOnly); });
        EXPECT_EQ(error.code().rawValue, row.code);
        EXPECT_EQ(error.message(), row.message);
    }
}

// A command line is "Category/Name", followed by " · Title" when the title differs from the name.
// A plug-in line is "Name · Vendor · plug-in · ref", with the vendor left out when empty. Macros
// and chains show name, kind and ref. A process plug-in line shows its category and title instead
// of the uid in its name.
TEST_F(CLIItemResolverTest, AmbiguitiesListTheirCandidates) {
    const std::string delayPlugin = std::string("plg:") + CLIFixture::delay;
    const struct {
        const char* name;
        std::string text;
        bool commandsOnly;
        std::string message;
    } rows[] = {
        {"two exact titles", " start ", false, ambiguous("start", {"Transport/Start", "Project/Start"}, hintBest)},
        {"two exact titles, commands only", "Start", true,
         ambiguous("Start", {"Transport/Start", "Project/Start"}, hintCommands)},
        {"one line per kind", "delay", false,
         ambiguous("delay",
                   {"Audio/Delay Set \u00B7 Delay", "Delay \u00B7 Maker \u00B7 plug-in \u00B7 " + delayPlugin,
                    "Delay \u00B7 macro \u00B7 mac:" + uuid(4).string(),
                    "Delay \u00B7 chain \u00B7 chn:" + uuid(11).string()},
                   hintBest)},
        {"plug-ins with and without vendor", "Reverb", false,
         ambiguous("Reverb",
                   {std::string("Reverb \u00B7 plug-in \u00B7 plg:") + CLIFixture::reverbA,
                    std::string("Reverb \u00B7 Other \u00B7 plug-in \u00B7 plg:") + CLIFixture::reverbB},
                   hintBest)},
        {"one fuzzy candidate is still no answer", "vertically", false,
         ambiguous("vertically", {"Zoom/Zoom In Vertically"}, hintBest)},
        {"a process plug-in line names its category and title", "old rev", false,
         ambiguous("old rev", {"Process Plug-in/Old Reverb"}, hintBest)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CLIError error = errorOf([&] { resolve(row.text, false, row.commandsOnly); });
        EXPECT_EQ(error.code().rawValue, "ambiguous");
        EXPECT_EQ(error.message(), row.message);
    }
}

// "zoom" fits six commands but the message lists five: header, five lines and hint make 6
// newlines. With best, one of them is picked.
TEST_F(CLIItemResolverTest, AtMostFiveCandidates) {
    const CLIError error = errorOf([&] { resolve("zoom"); });
    EXPECT_EQ(error.code(), CLIErrorCode::ambiguous);
    EXPECT_EQ(std::count(error.message().begin(), error.message().end(), '\n'), 6) << error.message();
    EXPECT_EQ(resolve("zoom", true).ref.kind(), ItemRef::Kind::command);
}

// Two exact "Start" titles tie until a favorite adds points. Swapping the favorite swaps the
// winner, so the choice comes from ranking and not from catalog order.
TEST_F(CLIItemResolverTest, BestOfSeveralExactMatchesIsTheBetterRanked) {
    // The favorite's points lift the second of the two exact matches.
    const CLIItemResolver favoring = resolverWith({ItemRef::command("Project", "Start")});
    EXPECT_EQ(favoring.resolve("Start", true, false).ref, ItemRef::command("Project", "Start"));
    const CLIItemResolver other = resolverWith({ItemRef::command("Transport", "Start")});
    EXPECT_EQ(other.resolve("Start", true, false).ref, ItemRef::command("Transport", "Start"));
}

// Returns the full catalog Command, with id and keys. An id such as 14 works too, while a plug-in
// key is refused with the trimmed text quoted. "delay" fits a command, a plug-in, a macro and a
// chain, and only the command, id 14, qualifies here.
TEST_F(CLIItemResolverTest, ResolveCommandGivesTheCatalogCommand) {
    const Command undo = resolver.resolveCommand("Undo", false);
    EXPECT_EQ(undo.id, 1);
    EXPECT_EQ(undo.keys, std::vector<std::string>{"Command+Z"});
    EXPECT_EQ(resolver.resolveCommand("14", false).key, (CommandKey{"Audio", "Delay Set"}));

    const CLIError plugin = errorOf([&] { resolver.resolveCommand(std::string(" plg:") + CLIFixture::delay, false); });
    EXPECT_EQ(plugin.message(), std::string("\u201Cplg:") + CLIFixture::delay + "\u201D is not a Cubase command.");
    // Of the four items called "Delay", one is a key command.
    EXPECT_EQ(resolver.resolveCommand("delay", false).id, 14);
}

// A PluginChoice pairs a uid with an optional name. A well-formed uid not in the catalog is still
// accepted, trimmed and upper-cased, with no name.
TEST_F(CLIItemResolverTest, ResolvesPlugins) {
    using Choice = CLIItemResolver::PluginChoice;
    const struct {
        const char* name;
        std::string text;
        Choice expected;
    } rows[] = {
        {"uid in lower case", "abcdef0123456789abcdef0123456789", {CLIFixture::studioEQ, "Studio EQ"}},
        {"unknown uid", " 0000000000000000000000000000000f ", {"0000000000000000000000000000000F", std::nullopt}},
        {"name ignoring case", "SPACE ECHO", {CLIFixture::spaceEcho, "Space Echo"}},
        {"alias", "tape", {CLIFixture::spaceEcho, "Space Echo"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(resolver.resolvePlugin(row.text), row.expected);
    }
}

// Candidate lines here read "Name · Vendor · Format · uid" and keep an empty vendor field, hence
// the double blank for reverbA. A single fuzzy match is still ambiguous, and 31 hex digits are not
// a uid.
TEST_F(CLIItemResolverTest, RefusesPluginsItCannotName) {
    const std::string hint = "Repeat with one of the names or uids.";
    const struct {
        const char* name;
        std::string text;
        std::string code;
        std::string message;
    } rows[] = {
        {"empty", "  ", "usage", "Say which plug-in to insert."},
        {"shared name", "reverb", "ambiguous",
         ambiguous("reverb",
                   {std::string("Reverb \u00B7  \u00B7 VST2 \u00B7 ") + CLIFixture::reverbA,
                    std::string("Reverb \u00B7 Other \u00B7 VST3 \u00B7 ") + CLIFixture::reverbB},
                   hint)},
        {"a single text match is no answer", "piano", "ambiguous",
         ambiguous("piano", {std::string("Grand Piano \u00B7 Maker \u00B7 VST3 \u00B7 ") + CLIFixture::grandPiano},
                   hint)},
        {"31 hex digits are words", "abcdef0123456789abcdef012345678", "notFound",
         "No plug-in matches \u201Cabcdef0123456789abcdef012345678\u201D."},
        {"a command is no plug-in", "Zoom Out", "notFound", "No plug-in matches \u201CZoom Out\u201D."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CLIError error = errorOf([&] { resolver.resolvePlugin(row.text); });
        EXPECT_EQ(error.code().rawValue, row.code);
        EXPECT_EQ(error.message(), row.message);
    }
}

// An id matches in either case and with outer blanks. Names match regardless of case, and a text
// contained in exactly one name selects that macro.
TEST_F(CLIItemResolverTest, ResolvesMacros) {
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } rows[] = {
        {"id", uuid(1).string(), "Mix Prep"},
        {"id in lower case", " a0000000-0000-0000-0000-000000000003 ", "Master"},
        {"name ignoring case", "MIX PREP", "Mix Prep"},
        {"the only name containing the text", "bounce", "Mix Bounce"},
        {"an exact name wins over names containing it", "master", "Master"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(resolver.resolveMacro(row.text).name, row.expected);
    }
}

// Two names containing the text are ambiguous. A well-formed id that no macro has is read as a
// name and then refused as notFound.
TEST_F(CLIItemResolverTest, RefusesMacrosItCannotName) {
    const struct {
        const char* name;
        std::string text;
        std::string code;
        std::string message;
    } rows[] = {
        {"empty", "\t", "usage", "Say which macro to run."},
        {"two names contain it", "mix", "ambiguous",
         ambiguous("mix", {"Mix Prep \u00B7 " + uuid(1).string(), "Mix Bounce \u00B7 " + uuid(2).string()},
                   "Repeat with one of the names or ids.")},
        {"unknown id is read as a name", uuid(77).string(), "notFound",
         "No macro is called \u201C" + uuid(77).string() + "\u201D."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CLIError error = errorOf([&] { resolver.resolveMacro(row.text); });
        EXPECT_EQ(error.code().rawValue, row.code);
        EXPECT_EQ(error.message(), row.message);
    }
}

// Copying the resolver lets its macros grow without touching the fixture's. Seven more "Take"
// macros (20 to 26) all contain "take", and the list stops after five, at Take 24, so Take 25 is
// absent.
TEST_F(CLIItemResolverTest, MacroCandidatesStopAtFive) {
    CLIItemResolver many = resolver;
    for (std::uint8_t i = 20; i < 27; ++i) many.macros.push_back({.id = uuid(i), .name = "Take " + std::to_string(i)});
    const CLIError error = errorOf([&] { many.resolveMacro("take"); });
    EXPECT_NE(error.message().find("Take 24"), std::string::npos);
    EXPECT_EQ(error.message().find("Take 25"), std::string::npos);
}

// Ids 1 and 17 share the key Edit/Undo, and the index's title also names it, yet it appears once
// with the first command's title. "studio eq" likewise gives one match, since its process plug-in
// command is merged into the plug-in.
TEST_F(CLIItemResolverTest, ExactMatchesInOrderEachOnce) {
    const std::vector<CLIResolvedItem> expected = {
        {ItemRef::command("Edit", "Undo"), "Undo"},
    };
    // The catalog's duplicate key and the index's title both name Edit/Undo.
    EXPECT_EQ(resolver.exactMatches("edit/undo"), expected);
    EXPECT_TRUE(resolver.exactMatches("studio eq").size() == 1);
}

}  // namespace
}  // namespace vexmoor
