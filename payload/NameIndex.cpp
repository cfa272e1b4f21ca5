// The name index: key hashes to first positions, checked by the comparison.
#include "payload/NameIndex.h"

#include <algorithm>
#include <utility>

#include "base/Error.h"

namespace zarvo::payload {
namespace {

// FNV-1a, 64 bits: 32-bit hashes of 100,000 keys would meet by chance.
std::uint64_t HashOf(std::string_view key) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char byte : key) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

}  // namespace

NameIndex::NameIndex(std::shared_ptr<const NameComparer> comparer) : comparer_(std::move(comparer)) {
  if (!comparer_) throw TError("a name index needs a comparer");
}

NameIndex::NameIndex(std::shared_ptr<const NameComparer> comparer, std::span<const std::u16string> names)
    : NameIndex(std::move(comparer)) {
  first_.reserve(names.size());
  for (const std::u16string& name : names) Add(name);
}

void NameIndex::Add(std::u16string_view name) {
  const std::size_t position = size_++;
  if (!comparer_->MakeKey(name, key_)) {
    keyless_.push_back(position);
    return;
  }
  first_.emplace(HashOf(key_), position);  // an earlier name keeps its place
}

std::optional<std::size_t> NameIndex::Search(std::span<const std::u16string> names, std::u16string_view name,
                                             std::size_t from, std::size_t to) const {
  to = std::min(to, names.size());
  for (std::size_t k = from; k < to; ++k)
    if (comparer_->Equal(names[k], name)) return k;
  return std::nullopt;
}

std::optional<std::size_t> NameIndex::Find(std::span<const std::u16string> names, std::u16string_view name) const {
  const std::size_t indexed = std::min(size_, names.size());
  if (!comparer_->MakeKey(name, key_)) return Search(names, name, 0, names.size());
  std::optional<std::size_t> found;
  if (const auto hit = first_.find(HashOf(key_)); hit != first_.end() && hit->second < indexed) {
    // The comparison has the last word: a key that it does not confirm means a search.
    if (!comparer_->Equal(names[hit->second], name)) return Search(names, name, 0, names.size());
    found = hit->second;
  }
  // A name without a key may come before the one the key found.
  for (const std::size_t k : keyless_) {
    if (k >= indexed || (found && k > *found)) break;
    if (comparer_->Equal(names[k], name)) return k;
  }
  if (found) return found;
  return Search(names, name, indexed, names.size());
}

}  // namespace zarvo::payload
