#pragma once

#include "PaletteCore/Learning/LearningModel.hpp"

#include "PaletteCore/Support/JSONCoding.hpp"

#include <string>

namespace vexmoor::test {

inline ItemRef cmd(const std::string& name) { return ItemRef::command("Edit", name); }

// An event at 1000 s + seq, so consecutive events fall within the sequence
// window unless a test sets the time.
inline UsageEvent usage(std::int64_t seq, ItemRef item, UsageContext ctx = {}) {
    return {.seq = seq,
            .t = *dateFromSecondsSince1970(1000.0 + static_cast<double>(seq)),
            .item = std::move(item),
            .ctx = ctx};
}

inline Date secondsAfter1970(double seconds) { return *dateFromSecondsSince1970(seconds); }

// A model from the members of a snapshot; the members not given are empty.
inline LearningModel modelFrom(Json members) {
    Json document =
        Json::parse(R"({"schema":1,"version":1,"seq":0,"lastPruneSeq":0,"buckets":{},"sequences":{},"queries":{},)"
                    R"("lastRuns":{},"usedCategories":[]})");
    document.update(members);
    return LearningModel::fromSnapshot(writeJSONText(document));
}

inline Json snapshotJSON(const LearningModel& model) { return parseJSONText(model.snapshotData()); }

}  // namespace vexmoor::test
