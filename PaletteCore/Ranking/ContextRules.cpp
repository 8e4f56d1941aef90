#include "PaletteCore/Ranking/ContextRules.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

#include <algorithm>
#include <unordered_set>

namespace vexmoor {

int RuleTarget::specificity() const {
    return std::visit(Overloaded{
                          [](const Command&) { return 3; },
                          [](const NamePrefix&) { return 2; },
                          [](const Twins&) { return 2; },
                          [](const auto&) { return 1; },
                      },
                      value_);
}

namespace {

const CommandKey* commandKeyOf(const SearchIndex& index, std::int32_t item) {
    return index.items()[static_cast<std::size_t>(item)].ref.commandKey();
}

std::vector<std::int32_t> pluginItems(const SearchIndex& index, bool instruments) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < index.count(); ++i) {
        const auto* plugin = index.items()[static_cast<std::size_t>(i)].kind.as<SearchItem::Kind::PluginCase>();
        if (plugin && plugin->isInstrument == instruments) out.push_back(i);
    }
    return out;
}

}  // namespace

std::vector<std::int32_t> RuleTarget::items(const SearchIndex& index) const {
    return std::visit(
        Overloaded{
            [&](const Category& c) { return index.itemsInCategory(c.name); },
            [&](const Command& c) {
                const auto found = index.indexOf(ItemRef::command(c.key));
                return found ? std::vector<std::int32_t>{*found} : std::vector<std::int32_t>{};
            },
            [&](const NamePrefix& p) {
                std::vector<std::int32_t> out;
                for (std::int32_t i : index.itemsInCategory(p.category)) {
                    const CommandKey* key = commandKeyOf(index, i);
                    if (key && unicode::hasCharacterPrefix(key->name, p.prefix)) out.push_back(i);
                }
                return out;
            },
            [&](const Twins& t) {
                // Names compare as texts do everywhere: canonically.
                std::unordered_set<std::string_view, unicode::CanonicalHash, unicode::CanonicalEqual> names;
                for (std::int32_t i : index.itemsInCategory(t.otherCategory))
                    if (const CommandKey* key = commandKeyOf(index, i)) names.insert(key->name);
                std::vector<std::int32_t> out;
                for (std::int32_t i : index.itemsInCategory(t.category)) {
                    const CommandKey* key = commandKeyOf(index, i);
                    if (key && names.contains(std::string_view(key->name))) out.push_back(i);
                }
                return out;
            },
            [&](const FXPlugins&) { return pluginItems(index, false); },
            [&](const Instruments&) { return pluginItems(index, true); },
        },
        value_);
}

std::vector<std::string> RuleTarget::citedCategories() const {
    return std::visit(Overloaded{
                          [](const Category& c) { return std::vector<std::string>{c.name}; },
                          [](const Command& c) { return std::vector<std::string>{c.key.category}; },
                          [](const NamePrefix& p) { return std::vector<std::string>{p.category}; },
                          [](const Twins& t) {
                              return std::vector<std::string>{t.category, t.otherCategory};
                          },
                          [](const auto&) { return std::vector<std::string>{}; },
                      },
                      value_);
}

std::vector<double> ContextRules::scores(const SearchIndex& index, const RankingContext& context) const {
    const auto n = static_cast<std::size_t>(index.count());
    std::vector<double> totals(n, 0.0);
    std::vector<double> points(n, 0.0);
    std::vector<std::uint8_t> reached(n, 0);  // specificity of the effect taken in this rule; 0 for none
    std::vector<std::int32_t> touched;
    for (const ContextRule& rule : rules) {
        if (!rule.predicate.holds(context)) continue;
        touched.clear();
        for (const ContextRule::Effect& effect : rule.effects) {
            const auto specificity = static_cast<std::uint8_t>(effect.target.specificity());
            for (std::int32_t i : effect.target.items(index)) {
                const auto at = static_cast<std::size_t>(i);
                if (specificity <= reached[at]) continue;
                if (reached[at] == 0) touched.push_back(i);
                reached[at] = specificity;
                points[at] = effect.points;
            }
        }
        for (std::int32_t i : touched) {
            const auto at = static_cast<std::size_t>(i);
            totals[at] += points[at];
            reached[at] = 0;
        }
    }
    for (double& total : totals) total = std::clamp(total, -limit, limit);
    return totals;
}

const ContextRules& ContextRules::standard() {
    using T = RuleTarget;
    using P = ContextPredicate;
    using W = WindowKind;
    using K = TrackKind;
    static const ContextRules table{{
        {P::selection(SelectionKind::audio),
         {{T::category("Process"), 6},
          {T::category("Audio"), 5},
          {T::category("Hitpoints"), 3},
          {T::category("Audio Realtime Processing"), 3},
          {T::category("Render in Place"), 3},
          {T::category("Audio Alignment"), 3},
          {T::category("Stem Separation"), 3},
          {T::category("Direct Offline Processing"), 3},
          {T::command("Editors", "Open Sample Editor"), 6},
          {T::command("Audio", "Bounce"), 6},
          {T::command("Audio", "Dissolve Part"), 6},
          {T::command("MIDI", "Bounce"), -6},
          {T::command("MIDI", "Dissolve Part"), -6}}},
        {P::selection(SelectionKind::midi),
         {{T::category("MIDI"), 6},
          {T::category("MIDI Quantize"), 5},
          {T::category("Quantize Category"), 3},
          {T::category("Chords"), 3},
          {T::category("Process Logical Preset"), 2},
          {T::command("Edit", "Open Key Editor"), 6},
          {T::command("Edit", "Open Drum Editor"), 3},
          {T::command("Edit", "Open Score Editor"), 3},
          {T::command("MIDI", "Bounce"), 6},
          {T::command("MIDI", "Dissolve Part"), 6},
          {T::command("Audio", "Bounce"), -6},
          {T::command("Audio", "Dissolve Part"), -6}}},
        {P::selection(SelectionKind::mixed), {{T::category("MIDI"), 2}, {T::category("Audio"), 2}}},
        {P::selection(SelectionKind::nothing),
         {{T::category("AddTrack"), 3}, {T::category("Project"), 2}, {T::category("File"), 2}}},
        {P::selection(SelectionKind::other), {{T::category("Edit"), 2}, {T::category("Automation"), 3}}},
        {P::window({W::project}),
         {{T::category("Zoom"), 3}, {T::category("Tool"), 2}, {T::category("Edit"), 1}, {T::category("Project"), 1}}},
        {P::window({W::mixConsole}),
         {{T::category("Mixer"), 6},
          {T::twins("Mixer", "Zoom"), 8},
          {T::twins("Zoom", "Mixer"), -6},
          {T::category("MixConsole Snapshots"), 5},
          {T::category("MixConsole History"), 5},
          {T::category("Channel & Track Visibility"), 4},
          {T::category("Channel Settings"), 4},
          {T::category("Control Room"), 2}}},
        {P::window({W::keyEditor, W::drumEditor}),
         {{T::category("MIDI"), 5},
          {T::category("MIDI Quantize"), 5},
          {T::category("Set Insert Length"), 5},
          {T::category("Tool"), 2},
          {T::category("Nudge"), 2},
          {T::category("Editors"), -3}}},
        {P::window({W::keyEditor}), {{T::category("Note Expression"), 4}}},
        {P::window({W::scoreEditor}), {{T::category("Score Editor"), 8}}},
        {P::window({W::sampleEditor}),
         {{T::category("Sample Editor"), 8},
          {T::category("Hitpoints"), 5},
          {T::category("Audio Realtime Processing"), 3}}},
        {P::window({W::patternEditor}), {{T::category("Pattern Editor"), 8}}},
        {P::playing(),
         {{T::category("Transport"), 2},
          {T::command("Transport", "Insert Marker"), 6},
          {T::category("Marker"), 3},
          {T::category("Arranger"), 2}}},
        {P::recording(), {{T::category("Transport"), 3}}},
        {P::track({K::instrument, K::sampler, K::drum}),
         {{T::instruments(), 6}, {T::command("Edit", "Edit VST Instrument"), 5}, {T::category("MIDI"), 2}}},
        {P::track({K::folder}), {{T::namePrefix("Project", "Folding:"), 5}}},
        {P::track({K::group, K::fx, K::vca, K::output}), {{T::category("Mixer"), 3}, {T::fxPlugins(), 2}}},
        {P::track({K::audio}), {{T::fxPlugins(), 2}}},
    }};
    return table;
}

double StaticPriors::score(const SearchItem& item, WindowKind window, const CategorySet& usedCategories) const {
    if (!item.category) return 0;
    const std::string& category = *item.category;
    double score = 0;
    if (auto it = fixed.find(category); it != fixed.end()) score = it->second;
    if (auto it = untilUsed.find(category); it != untilUsed.end() && !usedCategories.contains(category))
        score += it->second;
    if (window != WindowKind::unknown)
        if (auto it = editorCategories.find(category); it != editorCategories.end() && !it->second.contains(window))
            score += otherEditorPoints;
    return score;
}

StaticPriors::CategorySet StaticPriors::citedCategories() const {
    CategorySet out;
    for (const auto& [name, points] : fixed) out.insert(name);
    for (const auto& [name, points] : untilUsed) out.insert(name);
    for (const auto& [name, windows] : editorCategories) out.insert(name);
    return out;
}

const StaticPriors& StaticPriors::standard() {
    static const StaticPriors priors{
        .fixed = {{"Preferences", -10},
                  {"VST Connect SE", -4},
                  {"Game Audio Connect", -4},
                  {"HeadTracking", -4},
                  {"VRPlayerRemote", -4},
                  {"ADM Editor", -4}},
        .untilUsed = {{"Process Project Logical Editor", -3}, {"Process Logical Preset", -3}},
        .editorCategories = {{"Score Editor", {WindowKind::scoreEditor}},
                             {"Pattern Editor", {WindowKind::patternEditor}},
                             {"Sample Editor", {WindowKind::sampleEditor}},
                             {"Crossfade Editor", {WindowKind::other}},
                             {"ADM Editor", {WindowKind::other}}},
        .otherEditorPoints = -6,
    };
    return priors;
}

}  // namespace vexmoor

std::size_t std::hash<vexmoor::RuleTarget>::operator()(const vexmoor::RuleTarget& target) const {
    using vexmoor::hashAppend;
    using T = vexmoor::RuleTarget;
    std::size_t seed = target.value().index();
    std::visit(vexmoor::Overloaded{
                   [&](const T::Category& c) { hashAppend(seed, c.name); },
                   [&](const T::Command& c) { hashAppend(seed, c.key); },
                   [&](const T::NamePrefix& p) {
                       hashAppend(seed, p.category);
                       hashAppend(seed, p.prefix);
                   },
                   [&](const T::Twins& t) {
                       hashAppend(seed, t.category);
                       hashAppend(seed, t.otherCategory);
                   },
                   [](const auto&) {},
               },
               target.value());
    return seed;
}

std::size_t std::hash<vexmoor::ContextRule::Effect>::operator()(
    const vexmoor::ContextRule::Effect& effect) const {
    std::size_t seed = std::hash<vexmoor::RuleTarget>{}(effect.target);
    vexmoor::hashAppend(seed, effect.points);
    return seed;
}

std::size_t std::hash<vexmoor::ContextRule>::operator()(const vexmoor::ContextRule& rule) const {
    std::size_t seed = std::hash<vexmoor::ContextPredicate>{}(rule.predicate);
    for (const auto& effect : rule.effects) vexmoor::hashAppend(seed, effect);
    return seed;
}
