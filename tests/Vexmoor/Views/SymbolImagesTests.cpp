/*
 * Tests how symbol masks are made, cached and tinted. Each name, size and weight is made only
 * once. Images have twice as many pixels as points. A heavier weight holds more ink. Unknown or
 * path-like names give null and add nothing to the cache. The symbol directory and
 * SymbolNames::all() list the same names. White marks inside filled symbols come out as holes. The
 * ink helper sums pixel opacity so that masks can be compared by how much they cover.
 */
#include "Vexmoor/Support/SymbolNames.hpp"
#include "Vexmoor/Support/widgets/SymbolImages.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace vexmoor {
namespace {

// The opacity of every pixel added up: how much ink a mask holds.
double ink(const QImage& image) {
    double total = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) total += qAlpha(image.pixel(x, y)) / 255.0;
    return total;
}

TEST(SymbolImagesTest, EachNameSizeAndWeightIsMadeOnce) {
    const auto first = SymbolImages::image("magnifyingglass", 16, FontWeight::regular);
    ASSERT_TRUE(first);
    // The count is read after the first image is made, so asking again for the same key must
    // return the same pointer and leave the count unchanged.
    const auto count = SymbolImages::cachedCount();
    EXPECT_EQ(SymbolImages::image("magnifyingglass", 16, FontWeight::regular), first);
    EXPECT_EQ(SymbolImages::cachedCount(), count);

    const auto larger = SymbolImages::image("magnifyingglass", 20, FontWeight::regular);
    const auto heavier = SymbolImages::image("magnifyingglass", 16, FontWeight::semibold);
    ASSERT_TRUE(larger && heavier);
    EXPECT_NE(larger, first);
    EXPECT_NE(heavier, first);
    // The larger and heavier requests each differ from the first in exactly one part of the key,
    // so each must add exactly one entry.
    EXPECT_EQ(SymbolImages::cachedCount(), count + 2);
    // Negative zero is the same size as zero: both ask for nothing.
    EXPECT_EQ(SymbolImages::image("magnifyingglass", -0.0, FontWeight::regular), nullptr);
}

TEST(SymbolImagesTest, SizesAreTwicePointsAndHeavierWeightsHoldMoreInk) {
    const auto regular = SymbolImages::image("xmark", 11, FontWeight::regular);
    const auto semibold = SymbolImages::image("xmark", 11, FontWeight::semibold);
    ASSERT_TRUE(regular && semibold);
    // At 11 points the mask is 22 pixels square while its device-independent size stays 11, which
    // is a pixel ratio of 2.
    EXPECT_EQ(regular->size(), QSize(22, 22));
    EXPECT_EQ(regular->deviceIndependentSize(), QSizeF(11, 11));
    // Semibold must carry over 15% more total opacity than regular at the same size.
    EXPECT_GT(ink(*semibold), ink(*regular) * 1.15);
}

TEST(SymbolImagesTest, UnknownOrUnsafeNamesGiveNoneAndCacheNothing) {
    const auto count = SymbolImages::cachedCount();
    // The names cover an unknown name, an empty name, a parent-directory path, a leading dot,
    // wrong case, a space and a file extension. Each is asked for twice, so a failed lookup must
    // also fail the second time.
    for (const char* name : {"no.such.symbol", "", "../icons/xmark", ".hidden", "XMARK", "x mark", "xmark.svg"}) {
        EXPECT_EQ(SymbolImages::image(name, 12, FontWeight::regular), nullptr) << name;
        EXPECT_EQ(SymbolImages::image(name, 12, FontWeight::regular), nullptr) << name;
    }
    EXPECT_EQ(SymbolImages::cachedCount(), count);
}

TEST(SymbolImagesTest, EveryNamedSymbolHasAnSVGWithInkAndNoSVGIsUnnamed) {
    std::set<std::string> files;
    // stem() drops the extension, so each file name can be compared directly with a symbol name.
    for (const auto& entry : std::filesystem::directory_iterator(SymbolImages::directory()))
        files.insert(entry.path().stem().string());
    std::set<std::string> named;
    for (auto name : SymbolNames::all()) {
        named.emplace(name);
        const auto mask = SymbolImages::image(name, 16, FontWeight::regular);
        ASSERT_TRUE(mask) << name;
        // A floor of 20 units of ink at 16 points rejects a blank or nearly empty drawing.
        EXPECT_GT(ink(*mask), 20.0) << name;
    }
    // Comparing the sets checks both ways: every named symbol has a file, and every file has a
    // name.
    EXPECT_EQ(files, named);
    EXPECT_TRUE(named.contains(std::string(SymbolNames::learnedGlint)));
}

TEST(SymbolImagesTest, WhiteMarksAreHolesAndTintingColoursTheInk) {
    // The check of a filled circle is cut out of it: the centre of the
    // check's corner lets the background through.
    const auto check = SymbolImages::image("checkmark.circle.fill", 16, FontWeight::regular);
    const auto disc = SymbolImages::image("record.circle", 16, FontWeight::regular);
    ASSERT_TRUE(check && disc);
    // 16 units at 32 px: the check's corner (7.1, 10.5) is pixel (14, 21).
    EXPECT_LT(qAlpha(check->pixel(14, 21)), 80);
    // Pixel (16, 6) lies in the solid part of the disc above the check, so it must be nearly
    // opaque.
    EXPECT_GT(qAlpha(check->pixel(16, 6)), 200);

    const QImage red = SymbolImages::tinted(*check, QColor(255, 0, 0));
    const QRgb solid = red.pixel(16, 6);
    // The red channel must equal the alpha and green must stay zero, so the ink takes only the
    // tint colour.
    EXPECT_EQ(qRed(solid), qAlpha(solid));
    EXPECT_EQ(qGreen(solid), 0);
    // The corner pixel lies outside the circle and stays fully transparent after tinting.
    EXPECT_EQ(qAlpha(red.pixel(0, 0)), 0);
    // Tinting keeps the device pixel ratio, so the tinted image draws at the same logical size.
    EXPECT_EQ(red.devicePixelRatio(), check->devicePixelRatio());
}

}  // namespace
}  // namespace vexmoor
