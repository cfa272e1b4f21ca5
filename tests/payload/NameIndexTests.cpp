// The name index against the search it replaces: the same first position for every name, with
// honest keys, keys that say too little and names that have none.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "payload/Archive.h"
#include "payload/NameIndex.h"
#include "tests/payload/ArchiveBuilder.h"

namespace zarvo::payload {
namespace {

std::optional<std::size_t> LinearFind(const NameComparer& comparer, const std::vector<std::u16string>& names,
                                      std::u16string_view name) {
  for (std::size_t k = 0; k < names.size(); ++k)
    if (comparer.Equal(names[k], name)) return k;
  return std::nullopt;
}

// The portable comparison with keys that give less than it promises, so that the index has to
// fall back on the comparison.
class DishonestKeys : public NameComparer {
 public:
  enum class TKind { FirstUnitOnly, SameForAll, NoneWithDigits };
  explicit DishonestKeys(TKind kind) : kind_(kind) {}
  bool Equal(std::u16string_view left, std::u16string_view right) const override {
    return folding_.Equal(left, right);
  }
  bool MakeKey(std::u16string_view name, std::string& key) const override {
    switch (kind_) {
      case TKind::FirstUnitOnly:
        return folding_.MakeKey(name.substr(0, 1), key);
      case TKind::SameForAll:
        key = "x";
        return true;
      case TKind::NoneWithDigits:
        if (name.find_first_of(u"0123456789") != std::u16string_view::npos) return false;
        return folding_.MakeKey(name, key);
    }
    return false;
  }

 private:
  TKind kind_;
  CaseFoldingNameComparer folding_;
};

// Counts the comparisons, to show that a lookup does not search.
class CountingComparer : public NameComparer {
 public:
  bool Equal(std::u16string_view left, std::u16string_view right) const override {
    ++Comparisons;
    return folding_.Equal(left, right);
  }
  bool MakeKey(std::u16string_view name, std::string& key) const override { return folding_.MakeKey(name, key); }
  mutable std::size_t Comparisons = 0;

 private:
  CaseFoldingNameComparer folding_;
};

// Names that differ in case only, more than once, in several scripts; a name that is a prefix of
// another; the empty name; names with digits (no key for one comparer).
const std::vector<std::u16string> Names = {
    u"list",          u"Docs\\ReadMe.txt", u"docs\\README.TXT", u"ΣΑΣ.txt",   u"σας.TXT",  u"Привет\\Мир.ini",
    u"ПРИВЕТ\\мир.INI", u"file1.dat",      u"FILE1.DAT",        u"file10.dat", u"",         u"École.txt",
    u"école.TXT",     u"ＡＺ",             u"ａｚ",             u"docs",       u"docs\\",   u"Ÿ.bin",
};

// Every name, its other-case forms and names the list does not hold.
const std::vector<std::u16string> Queries = {
    u"LIST",     u"docs\\readme.txt", u"σασ.txt",    u"ΣΑΣ.TXT",  u"привет\\мир.ini", u"File1.Dat", u"file10.DAT",
    u"",         u"ÉCOLE.TXT",        u"az",         u"AZ",       u"ａＺ",             u"DOCS",      u"docs\\",
    u"ÿ.BIN",    u"Ecole.txt",        u"file",       u"file1",    u"lis",              u"list ",     u"docs/readme.txt",
    u"file2.dat", u"ΣΑΣ",             u"Мир.ini",    u"\U0001F600",
};

struct ComparerCase {
  const char* Case;
  std::shared_ptr<const NameComparer> Comparer;
};

class NameIndexAgreement : public ::testing::TestWithParam<ComparerCase> {};

TEST_P(NameIndexAgreement, FindsWhatTheSearchFromTheFirstNameFinds) {
  const ComparerCase& c = GetParam();
  const NameIndex index(c.Comparer, Names);
  std::vector<std::u16string> queries = Queries;
  queries.insert(queries.end(), Names.begin(), Names.end());
  for (const std::u16string& query : queries) {
    const std::string shown(query.begin(), query.end());
    EXPECT_EQ(index.Find(Names, query), LinearFind(*c.Comparer, Names, query)) << c.Case << ": " << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Comparers, NameIndexAgreement,
    ::testing::Values(
        ComparerCase{"case folding", std::make_shared<CaseFoldingNameComparer>()},
        ComparerCase{"keys of the first letter", std::make_shared<DishonestKeys>(DishonestKeys::TKind::FirstUnitOnly)},
        ComparerCase{"one key for all", std::make_shared<DishonestKeys>(DishonestKeys::TKind::SameForAll)},
        ComparerCase{"no key with digits", std::make_shared<DishonestKeys>(DishonestKeys::TKind::NoneWithDigits)}),
    [](const auto& info) {
      std::string name = info.param.Case;
      for (char& c : name)
        if (c == ' ') c = '_';
      return name;
    });

TEST(NameIndexTest, ANameWithoutAKeyBeforeTheKeyedOneIsFoundFirst) {
  const auto comparer = std::make_shared<DishonestKeys>(DishonestKeys::TKind::NoneWithDigits);
  // "a1" has no key; "A1" neither; "b" has one.
  const std::vector<std::u16string> names = {u"b", u"a1", u"A1", u"B"};
  const NameIndex index(comparer, names);
  EXPECT_EQ(index.Find(names, u"A1"), 1u);
  EXPECT_EQ(index.Find(names, u"B"), 0u);
}

TEST(NameIndexTest, NamesAddedAfterTheIndexWasBuiltAreSearched) {
  std::vector<std::u16string> names = {u"one", u"two"};
  NameIndex index(std::make_shared<CaseFoldingNameComparer>(), names);
  names.push_back(u"three");
  names.push_back(u"ONE");
  EXPECT_EQ(index.Find(names, u"THREE"), 2u);
  EXPECT_EQ(index.Find(names, u"one"), 0u);
  index.Add(names[2]);
  index.Add(names[3]);
  EXPECT_EQ(index.Size(), 4u);
  EXPECT_EQ(index.Find(names, u"Three"), 2u);
  EXPECT_EQ(index.Find(names, u"four"), std::nullopt);
}

TEST(NameIndexTest, ALookupComparesOneNameNotAll) {
  const auto counting = std::make_shared<CountingComparer>();
  std::vector<std::u16string> names;
  for (int i = 0; i < 20000; ++i) {
    const std::string number = std::to_string(i);
    names.push_back(u"Папка\file" + std::u16string(number.begin(), number.end()) + u".dat");
  }
  const NameIndex index(counting, names);
  counting->Comparisons = 0;
  std::size_t found = 0;
  for (const std::u16string& name : names) found += index.Find(names, name).has_value();
  EXPECT_EQ(found, names.size());
  // One confirming comparison per lookup, a few more at most where 64-bit hashes meet.
  EXPECT_LE(counting->Comparisons, names.size() + 10);
  counting->Comparisons = 0;
  EXPECT_EQ(index.Find(names, u"not there"), std::nullopt);
  EXPECT_EQ(counting->Comparisons, 0u);
}

TEST(NameIndexTest, FindArchiveItemThroughTheIndexGivesTheFirstRecord) {
  const testing::Bytes archive = testing::ArchiveBuilder()
                                     .Entry("list", "x")
                                     .Entry("Docs\\A.txt", "first")
                                     .Entry("DOCS\\a.TXT", "second")
                                     .Build();
  ArchiveStream stream(archive);
  ArchiveNames names;
  ArchiveItemList items;
  LoadArchiveIndex(stream, names, items);
  const NameIndex index(std::make_shared<CaseFoldingNameComparer>(), names);
  EXPECT_EQ(FindArchiveItem(names, items, index, u"docs\\a.txt").Item, items[1]);
  EXPECT_TRUE(FindArchiveItem(names, items, index, u"LIST").Found);
  const ArchiveItemLookup missing = FindArchiveItem(names, items, index, u"docs\\b.txt");
  EXPECT_FALSE(missing.Found);
  EXPECT_EQ(missing.Item, TFileItem{});
}

}  // namespace
}  // namespace zarvo::payload
