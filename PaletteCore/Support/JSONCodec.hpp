#pragma once

// What a header needs to declare a codec. The whole JSON library is in
// JSONCoding.hpp; it costs seconds per file, so only files that encode or
// decode include it.

#include <nlohmann/json_fwd.hpp>

namespace vexmoor {

// The JSON tree of the codecs. Objects are sorted maps, so every writer
// sorts keys.
using Json = nlohmann::json;

// Specialise with `static Json encode(const T&)` and `static T decode(const Json&)`.
template <class T>
struct JSONCodec;

}  // namespace vexmoor
