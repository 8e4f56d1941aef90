/*
 * Derives the ranking context from a context snapshot, tests context predicates against it, and
 * hashes both for use as keys in standard unordered containers. Enumerations are hashed through
 * their string forms, and optional transport flags are hashed together with their presence.
 */
#include "PaletteCore/Search/RankingContext.hpp"

#include "PaletteCore/Support/Hashing.hpp"
#include "PaletteCore/Support/Overloaded.hpp"

#include <string_view>

namespace vexmoor {

RankingContext RankingContext::from(const ContextSnapshot& snapshot) {
    RankingContext context{.selection = snapshot.selection, .window = snapshot.window};
    // Before the snapshot settles its track and transport may belong to the
    // previous selection.
    if (!snapshot.settled) return context;
    // Reached only when settled; otherwise track stays unknown and both flags stay absent, so
    // Track, Playing and Recording predicates fail.
    if (snapshot.track) context.track = snapshot.track->kind;
    if (snapshot.transport) {
        context.isPlaying = snapshot.transport->isPlaying;
        context.isRecording = snapshot.transport->isRecording;
    }
    return context;
}

const RankingContext& RankingContext::unknown() {
    static const RankingContext context;
    return context;
}

bool ContextPredicate::holds(const RankingContext& context) const {
    // An absent transport flag counts as false, and an unknown selection, window or track never
    // satisfies a predicate.
    return std::visit(
        Overloaded{
            [&](const Selection& p) { return p.kind != SelectionKind::unknown && context.selection == p.kind; },
            [&](const Window& p) { return context.window != WindowKind::unknown && p.kinds.contains(context.window); },
            [&](const Track& p) { return context.track != TrackKind::unknown && p.kinds.contains(context.track); },
            [&](const Playing&) { return context.isPlaying.value_or(false); },
            [&](const Recording&) { return context.isRecording.value_or(false); },
        },
        value_);
}

}  // namespace vexmoor

namespace {

template <class E>
void hashRawValue(std::size_t& seed, E value) {
    // Hashes the name from toString rather than the enumerator's number.
    vexmoor::hashAppend(seed, std::string_view(vexmoor::toString(value)));
}

void hashFlag(std::size_t& seed, const std::optional<bool>& flag) {
    // Presence goes in first, so an absent flag and a false one feed different values.
    vexmoor::hashAppend(seed, flag.has_value());
    if (flag) vexmoor::hashAppend(seed, *flag);
}

}  // namespace

std::size_t std::hash<vexmoor::RankingContext>::operator()(const vexmoor::RankingContext& c) const noexcept {
    std::size_t seed = 0;
    hashRawValue(seed, c.selection);
    hashRawValue(seed, c.window);
    hashRawValue(seed, c.track);
    hashFlag(seed, c.isPlaying);
    hashFlag(seed, c.isRecording);
    return seed;
}

std::size_t std::hash<vexmoor::ContextPredicate>::operator()(const vexmoor::ContextPredicate& p) const noexcept {
    using vexmoor::ContextPredicate;
    // Seeding with the alternative index keeps Playing and Recording, which carry no data, apart;
    // std::set iterates in sorted order, so equal sets hash alike.
    std::size_t seed = p.value().index();
    std::visit(vexmoor::Overloaded{
                   [&](const ContextPredicate::Selection& s) { hashRawValue(seed, s.kind); },
                   [&](const ContextPredicate::Window& w) {
                       for (auto kind : w.kinds) hashRawValue(seed, kind);
                   },
                   [&](const ContextPredicate::Track& t) {
                       for (auto kind : t.kinds) hashRawValue(seed, kind);
                   },
                   [](const auto&) {},
               },
               p.value());
    return seed;
}
