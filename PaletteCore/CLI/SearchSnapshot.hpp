#pragma once

#include "PaletteCore/Catalog/Catalog.hpp"
#include "PaletteCore/Persistence/AppPaths.hpp"
#include "PaletteCore/Persistence/MappedFile.hpp"
#include "PaletteCore/Ranking/Ranker.hpp"
#include "PaletteCore/Search/SearchIndex.hpp"
#include "PaletteCore/Search/SearchIndexFactory.hpp"
#include "PaletteCore/Search/SearchItem.hpp"
#include "PaletteCore/Search/SearchScope.hpp"
#include "PaletteCore/Shortcuts/KeyStroke.hpp"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexmoor {

namespace snapshotfile {
struct Layout;
}

// What offline `find` would otherwise work out from the data folder on
// every run, kept in the cache folder: the items of its index, the parts of
// their scores that do not depend on the query, and the index's vocabulary
// with the items each entry reaches. A query bounds the score of each item
// its words can reach from a few values kept per item, indexes only those
// that can reach its rows (with the few that share a family or a plug-in
// with them) and orders them as the ranker orders the whole index: the
// rows are the ones the whole index gives.
//
// The file is checked as it is read: its size, format and table of block
// checksums when it is opened, each block of it the first time a query
// reads any byte there. It names what it was made from: the catalog cache
// and the user's documents by their identity, the build, and the titles of
// the app actions offered, in the writer's language. A snapshot that fails
// any of it is not used. Its queries note the blocks they checked: one
// thread at a time reads a snapshot.
class SearchSnapshot {
public:
    // One input file, as it was before any of it was read: what tells it
    // from another file, or from itself after a change, without reading it.
    // Our writers replace a file by renaming a new one over it (another
    // inode); a write in place shows in the size or the modification time,
    // kept to the nanosecond. Only a write in place that keeps both goes
    // unseen: one in the same tick of the file system's clock as the write
    // before it, or one whose time is set back to the nanosecond.
    struct Source {
        std::string name;
        bool exists = false;  // opened as a regular file within its bound
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modified = 0;  // nanoseconds since 1970

        // The file at `path` now, named by its file name, opened and
        // examined but not read: anything but a regular file of at most
        // `limit` bytes counts as missing.
        static Source at(const std::filesystem::path& path, std::size_t limit);
        // The regular file of this `status`, named `name`: one just written,
        // as its writer saw it.
        static Source of(std::string name, const struct stat& status);

        friend bool operator==(const Source&, const Source&) = default;
    };

    struct Origin {
        std::string build;
        Source catalogCache;
        Source library;
        Source macros;
        Source chains;
        std::vector<std::string> appTitles;

        // The inputs of offline `find` now: this catalog cache, the
        // documents of the data folder and the app actions offered with
        // `menuMap`, read with this build and language. A snapshot of
        // another set of actions names other titles.
        static Origin current(const AppPaths& paths, Source catalogCache, SearchIndexFactory::MenuMapOffer menuMap);

        friend bool operator==(const Origin&, const Origin&) = default;
    };

    // One row, as the ranker of the whole index makes it.
    struct Row {
        SearchItem item;
        bool isExact = false;
        std::optional<double> score;        // none for a key combination's rows
        std::optional<std::string> family;  // the label, when the row stands for its family
        std::optional<Command> command;     // the catalog's first command of a command item's key
    };

    // The file's content for the ranker of offline `find` over `catalog`.
    static std::string encode(const Origin& origin, const Ranker& ranker, const Catalog& catalog);

    // Writes the snapshot of `ranker` atomically (mode 0600, the folder
    // made when missing), unless the user's documents changed since `origin`
    // was taken: the file would then name what was not indexed. Throws the
    // platform's file errors.
    static void write(const std::filesystem::path& file, const AppPaths& paths, const Origin& origin,
                      const Ranker& ranker, const Catalog& catalog);

    // The snapshot of `origin` in `file`, of this format, its size and
    // block table holding; none for a missing, short, foreign, damaged or
    // stale one. The size and the header are checked first: a file larger
    // than any snapshot of those inputs can be is not read. The file's
    // pages come in as a query reads them; a block damaged since is found
    // when a query first reads it.
    static std::optional<SearchSnapshot> open(const std::filesystem::path& file, const Origin& origin);
    // Any snapshot over bytes in memory whose size and block table hold,
    // its blocks checked as for `open`.
    static std::optional<SearchSnapshot> fromBytes(std::string bytes);
    // The largest file a snapshot of `origin` can be, so that others are
    // refused unread: a fixed allowance (the synonyms, the app's actions)
    // and 32 bytes for each byte of the files it was made from. Catalogs of
    // any shape stay well below it; only plug-in collections with names of
    // thousands of characters could pass it, and the index is then built on
    // every run as without a snapshot.
    static std::uint64_t largestFile(const Origin& origin);

    SearchSnapshot(SearchSnapshot&&) noexcept;
    SearchSnapshot& operator=(SearchSnapshot&&) noexcept;
    ~SearchSnapshot();

    const Origin& origin() const;
    std::int32_t itemCount() const;
    // Whether the file's bytes are still those it was opened with, and
    // every block read so far held its checksum. One that another program
    // cut short meanwhile reads as zeros from the cut on: what the snapshot
    // answered since is not to be used, and the file is to be written anew.
    bool intact() const;

    // The rows the whole index's ranker gives for `text` in `scope` (not
    // an `items` scope), at most `limit`. None when the snapshot cannot
    // vouch for them (a block it reads that fails its checksum, a part of
    // the file that does not hold together, or a family or merged plug-in
    // that came out otherwise than in the whole index): the caller then
    // asks the whole index.
    std::optional<std::vector<Row>> rank(std::string_view text, const SearchScope& scope, std::size_t limit) const;
    // The commands bound to a key combination, in catalog order, at most
    // `limit`, each with its item (or, for a hidden command, an item of its
    // own); none as for `rank`.
    std::optional<std::vector<Row>> keyBinding(const KeyStroke& stroke, std::size_t limit) const;
    // The whole index's `categoryFilter`; none as for `rank`.
    std::optional<SearchIndex::CategoryFilter> categoryFilter(std::string_view text) const;

private:
    explicit SearchSnapshot(std::unique_ptr<snapshotfile::Layout> layout);
    // The snapshot over the layout's bytes, when they hold together.
    static std::optional<SearchSnapshot> read(std::unique_ptr<snapshotfile::Layout> layout);
    std::unique_ptr<snapshotfile::Layout> layout_;
};

}  // namespace vexmoor
