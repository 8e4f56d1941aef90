#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace vexmoor {

// One change signal per field of an observable model: a view subscribes to
// the fields it shows and is called after each real change of one of them.
// A subscription ends when its handle goes, also while a change is being
// announced; handles may outlive the model. Main thread only.
template <class Field>
class FieldSignals {
    using Handler = std::function<void()>;
    struct Table {
        std::uint64_t next = 0;
        std::map<std::uint64_t, std::pair<Field, std::shared_ptr<Handler>>> entries;
    };

public:
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept
            : table_(std::move(other.table_)), id_(std::exchange(other.id_, 0)) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                reset();
                table_ = std::move(other.table_);
                id_ = std::exchange(other.id_, 0);
            }
            return *this;
        }
        ~Subscription() { reset(); }

        void reset() {
            if (auto table = table_.lock()) table->entries.erase(id_);
            table_.reset();
        }

    private:
        friend class FieldSignals;
        Subscription(std::weak_ptr<Table> table, std::uint64_t id) : table_(std::move(table)), id_(id) {}
        std::weak_ptr<Table> table_;
        std::uint64_t id_ = 0;
    };

    [[nodiscard]] Subscription observe(Field field, Handler handler) {
        const std::uint64_t id = ++table_->next;
        table_->entries.emplace(id, std::pair{field, std::make_shared<Handler>(std::move(handler))});
        return Subscription(table_, id);
    }

    // Calls the handlers subscribed to `field` when the call starts, in
    // subscription order, skipping those that ended meanwhile.
    void announce(Field field) const {
        std::vector<std::pair<std::uint64_t, std::weak_ptr<Handler>>> due;
        for (const auto& [id, entry] : table_->entries)
            if (entry.first == field) due.emplace_back(id, entry.second);
        const std::shared_ptr<Table> keep = table_;
        for (const auto& [id, weak] : due) {
            if (!keep->entries.contains(id)) continue;
            if (auto handler = weak.lock()) (*handler)();
        }
    }

private:
    std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

}  // namespace vexmoor
