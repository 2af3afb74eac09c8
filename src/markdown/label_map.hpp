// A map from labels (link reference labels, footnote labels) to values, for documents that
// may hold very many of them. The labels lie back to back in one buffer and the entries in
// order of insertion, found through a flat open-addressing table of (hash, entry) slots:
// a probe reads one slot, and only a matching hash reads the entry and its label, so a
// lookup in a table larger than the caches costs few misses, and growing the table reads
// the entries in order. A node per label would cost an allocation and a miss per step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skelda {

template <typename Value>
class LabelMap {
  public:
    // The value of `label`, inserting `value` first if the label is new: the first value
    // given for a label stays. The reference is valid until the next insertion.
    Value& insert(std::string_view label, const Value& value) {
        if (slots_.empty())
            slots_.resize(INITIAL_SLOTS);
        const std::uint32_t hash = hash_of(label);
        std::size_t i = hash & (slots_.size() - 1);
        for (; slots_[i].entry != 0; i = (i + 1) & (slots_.size() - 1)) {
            if (Entry* entry = match(slots_[i], hash, label))
                return entry->value;
        }
        entries_.push_back({labels_.size(), label.size(), hash, value});
        labels_.append(label);
        // At most three quarters full: probe runs stay short, and the table small.
        if (4 * entries_.size() > 3 * slots_.size())
            grow();
        else
            slots_[i] = {hash, static_cast<std::uint32_t>(entries_.size())};
        return entries_.back().value;
    }

    // The value of `label`, or nullptr.
    const Value* find(std::string_view label) const {
        if (slots_.empty())
            return nullptr;
        const std::uint32_t hash = hash_of(label);
        for (std::size_t i = hash & (slots_.size() - 1); slots_[i].entry != 0;
             i = (i + 1) & (slots_.size() - 1)) {
            if (const Entry* entry = match(slots_[i], hash, label))
                return &entry->value;
        }
        return nullptr;
    }

    // Labels so far; the n-th label inserted is entry n (from 1).
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

  private:
    struct Entry {
        std::size_t offset;  // of the label in labels_
        std::size_t length;
        std::uint32_t hash;
        Value value;
    };
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0;  // position in entries_ + 1, 0 when empty
    };
    static constexpr std::size_t INITIAL_SLOTS = 16;  // a power of two, as every size

    static std::uint32_t hash_of(std::string_view label) {
        return static_cast<std::uint32_t>(std::hash<std::string_view>{}(label));
    }

    const Entry* match(Slot slot, std::uint32_t hash, std::string_view label) const {
        if (slot.hash != hash)
            return nullptr;
        const Entry& entry = entries_[slot.entry - 1];
        return labels_.compare(entry.offset, entry.length, label) == 0 ? &entry : nullptr;
    }
    Entry* match(Slot slot, std::uint32_t hash, std::string_view label) {
        return const_cast<Entry*>(std::as_const(*this).match(slot, hash, label));
    }

    // Doubles the table and places every entry again, in order.
    void grow() {
        slots_.assign(slots_.size() * 2, Slot{});
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            std::size_t i = entries_[e].hash & (slots_.size() - 1);
            while (slots_[i].entry != 0)
                i = (i + 1) & (slots_.size() - 1);
            slots_[i] = {entries_[e].hash, static_cast<std::uint32_t>(e + 1)};
        }
    }

    std::string labels_;
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
};

}  // namespace skelda
