// Lookup of a name in a list of names (the archive's entries, a manifest's paths) without
// comparing it with each of them: the index gives what a search from the first name on gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "payload/NameComparer.h"

namespace zarvo::payload {

class NameIndex {
 public:
  // An index of no names; Find then searches the list one by one with the comparer.
  explicit NameIndex(std::shared_ptr<const NameComparer> comparer);
  // Indexes names in their order.
  NameIndex(std::shared_ptr<const NameComparer> comparer, std::span<const std::u16string> names);

  // Indexes the next name of the list: the names are added in the list's order.
  void Add(std::u16string_view name);
  // How many names of the list the index holds (the first ones).
  std::size_t Size() const { return size_; }

  // The position of the first name in `names` that the comparer finds equal to `name`, as a search
  // from the first name on would find it. `names` is the list the index was built from; names
  // past Size() are searched one by one. A name without a key, or a key whose entry the
  // comparison does not confirm, is also searched one by one: the comparison decides.
  std::optional<std::size_t> Find(std::span<const std::u16string> names, std::u16string_view name) const;

  const NameComparer& Comparer() const { return *comparer_; }

 private:
  std::optional<std::size_t> Search(std::span<const std::u16string> names, std::u16string_view name,
                                    std::size_t from, std::size_t to) const;

  std::shared_ptr<const NameComparer> comparer_;
  // A 64-bit hash of the key to the first position with that hash; different keys that share a
  // hash are told apart by the comparison and then searched.
  std::unordered_map<std::uint64_t, std::size_t> first_;
  std::vector<std::size_t> keyless_;  // positions of the names without a key, in order
  std::size_t size_ = 0;
  mutable std::string key_;  // reused: one lookup at a time
};

}  // namespace zarvo::payload
