#pragma once

#include "PaletteCore/Persistence/SchemaJSON.hpp"
#include "PaletteCore/Support/ISODate.hpp"

#include <new>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor::test {

// A small versioned document as the real ones are built: it writes its
// schema and reads its members strictly.
struct TestDocument {
    std::vector<std::string> names;
    std::optional<Date> savedAt;

    static TestDocument empty() { return {}; }
    friend bool operator==(const TestDocument&, const TestDocument&) = default;
};

// A document whose reading fails the way the machine fails, not the file:
// the decoder runs out of memory on any content.
struct OutOfMemoryDocument {
    static OutOfMemoryDocument empty() { return {}; }
};

}  // namespace vexmoor::test

template <>
struct vexmoor::JSONCodec<vexmoor::test::OutOfMemoryDocument> {
    static Json encode(const test::OutOfMemoryDocument&) { return Json::object(); }
    static test::OutOfMemoryDocument decode(const Json&) { throw std::bad_alloc(); }
};

template <>
struct vexmoor::JSONCodec<vexmoor::test::TestDocument> {
    static Json encode(const test::TestDocument& d) {
        return JSONObjectWriter()
            .set("schema", SchemaJSON::currentSchema)
            .set("names", d.names)
            .setOptional("savedAt", d.savedAt)
            .take();
    }
    static test::TestDocument decode(const Json& json) {
        JSONObjectReader reader(json);
        return {.names = reader.required<std::vector<std::string>>("names"),
                .savedAt = reader.optional<Date>("savedAt")};
    }
};

static_assert(vexmoor::SchemaDocument<vexmoor::test::TestDocument>);
static_assert(vexmoor::SchemaDocument<vexmoor::test::OutOfMemoryDocument>);
