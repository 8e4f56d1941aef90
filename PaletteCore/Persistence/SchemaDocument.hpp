#pragma once

#include "PaletteCore/Support/JSONCodec.hpp"

#include <concepts>

namespace vexmoor {

// What a versioned document type of the data folder provides:
//   - `static T empty()`: the document used when there is no usable file;
//   - a `JSONCodec<T>`: `encode` writes the member "schema" with
//     `SchemaJSON::currentSchema` beside the document's own members, and
//     `decode` reads the members and ignores "schema" (the frame has probed
//     it already). A decoding failure makes the file corrupt.
template <class T>
concept SchemaDocument = std::movable<T> && requires(const T& document, const Json& json) {
    { T::empty() } -> std::same_as<T>;
    { JSONCodec<T>::encode(document) } -> std::same_as<Json>;
    { JSONCodec<T>::decode(json) } -> std::same_as<T>;
};

}  // namespace vexmoor
