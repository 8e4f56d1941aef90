// The learning snapshot ("usage.json") and the lines of the usage log. A
// snapshot that reads writes back as the same model; every event the log
// yields writes a line that reads back as the same event; and a model
// learnt from those events survives its own snapshot.

#include "FuzzSupport.hpp"

#include "PaletteCore/Learning/LearningModel.hpp"
#include "PaletteCore/Learning/UsageEvent.hpp"
#include "PaletteCore/Support/JSONCoding.hpp"

#include <optional>
#include <vector>

using namespace vexmoor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text(data, size);

    std::optional<LearningModel> snapshot;
    try {
        snapshot = LearningModel::fromSnapshot(text);
    } catch (const DecodingError&) {
    } catch (const LearningModel::SnapshotError&) {
    }
    if (snapshot) {
        const std::string written = snapshot->snapshotData();
        const LearningModel read = LearningModel::fromSnapshot(written);
        fuzz::require(read == *snapshot, "a snapshot reads back as the same model");
        fuzz::require(read.snapshotData() == written, "a snapshot writes the same text again");
    }

    const std::vector<UsageEvent> events = UsageLog::events(text);
    for (const UsageEvent& event : events) {
        const std::string line = UsageLog::line(event);
        const std::vector<UsageEvent> read = UsageLog::events(line);
        fuzz::require(read.size() == 1 && read.front() == event, "a usage line reads back as the same event");
        fuzz::require(UsageLog::line(read.front()) == line, "a usage line writes the same text again");
    }
    const LearningModel learnt(events);
    fuzz::require(LearningModel::fromSnapshot(learnt.snapshotData()) == learnt,
                  "a learnt model reads back from its snapshot");
    return 0;
}
