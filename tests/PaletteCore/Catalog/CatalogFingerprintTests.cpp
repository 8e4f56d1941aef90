/*
 * Tests CatalogFingerprint::make, which hashes a command id map into eight lower-case hex digits,
 * taking one line per id in ascending numeric order over the raw bytes, with no case folding and
 * no Unicode normalization.
 */
#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Catalog/CatalogFingerprint.hpp"

#include <gtest/gtest.h>

namespace vexmoor {
namespace {

TEST(CatalogFingerprintTest, HashesOneLinePerIdInAscendingOrder) {
    struct Row {
        const char* name;
        CommandIdMap commands;
        const char* expected;
    };
    // The expected values are fixed hashes; the rows test the empty map, case sensitivity, zero
    // padding, numeric rather than text ordering of ids, and negative ids.
    const Row rows[] = {
        {"empty map is the offset basis", {}, "811c9dc5"},
        {"one command", {{0, {"Edit", "Undo"}}}, "135824cf"},
        {"two commands", {{1, {"Edit", "Redo"}}, {0, {"Edit", "Undo"}}}, "b24c9812"},
        {"case is not folded", {{0, {"Edit", "undo"}}}, "fb8e642f"},
        {"small state keeps its leading zero", {{0, {"Edit", "Undo 3"}}}, "0203ed50"},
        {"ids compare as numbers, 9 before 10", {{10, {"A", "C"}}, {9, {"A", "B"}}}, "2138f860"},
        {"a negative id keeps its sign", {{-1, {"A", "B"}}}, "845aa8c8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CatalogFingerprint::make(row.commands), row.expected);
    }
}

TEST(CatalogFingerprintTest, HashesBytesWithoutNormalizing) {
    // "é" precomposed and decomposed are one key to the registry but two
    // catalogs to the script.
    const CommandIdMap composed = {{0, {"Edit", "Caf\u00e9"}}};
    const CommandIdMap decomposed = {{0, {"Edit", "Cafe\u0301"}}};
    EXPECT_NE(CatalogFingerprint::make(composed), CatalogFingerprint::make(decomposed));
}

TEST(CatalogFingerprintTest, EmptyCatalogCarriesTheEmptyFingerprint) {
    // An empty catalog starts with the same fingerprint as an empty map.
    EXPECT_EQ(Catalog::empty().fingerprint, "811c9dc5");
    EXPECT_TRUE(Catalog::empty().commands.empty());
}

}  // namespace
}  // namespace vexmoor
