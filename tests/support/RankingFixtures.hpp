#pragma once

#include "PaletteCore/Ranking/Ranker.hpp"

#include <memory>
#include <string>
#include <vector>

namespace vexmoor::test {

inline SearchItem commandItem(const std::string& category, const std::string& name) {
    return SearchItem::command(Command::make(0, {category, name}, name, {}), {}, {});
}

inline SearchItem pluginItem(const std::string& uid, const std::string& name, bool isInstrument = false) {
    return SearchItem{.ref = ItemRef::plugin(uid),
                      .kind = SearchItem::Kind::plugin(isInstrument),
                      .title = name,
                      .vendor = "Maker",
                      .subCategories = {isInstrument ? "Instrument" : "Fx"}};
}

inline SearchItem macroItem(std::uint8_t id, const std::string& name) {
    UUID uuid{};
    uuid.bytes[15] = id;
    return SearchItem::macro(UserMacro{.id = uuid, .name = name}, {});
}

inline std::shared_ptr<const SearchIndex> indexOf(std::vector<SearchItem> items, Synonyms synonyms = Synonyms::none()) {
    return std::make_shared<const SearchIndex>(std::move(items), std::move(synonyms));
}

// The parts of a ranker; the defaults are the standard tables, an empty
// model and nothing known of the context.
struct RankerSetup {
    RankingContext context = RankingContext::unknown();
    LearningModel model;
    std::vector<ItemRef> favorites;
    Availability availability = Availability::unknown();
    Date now = *dateFromSecondsSince1970(1718000000);
    ContextRules rules = ContextRules::standard();
    StaticPriors priors = StaticPriors::standard();
    ColdStartTable coldStart = ColdStartTable::standard();

    Ranker make(std::shared_ptr<const SearchIndex> index) const {
        return Ranker(std::move(index), context, std::make_shared<const LearningModel>(model), favorites, availability,
                      now, rules, priors, coldStart);
    }
};

// The position of the first item with this reference; -1 when absent.
inline std::int32_t positionOf(const SearchIndex& index, const ItemRef& ref) { return index.indexOf(ref).value_or(-1); }

}  // namespace vexmoor::test
