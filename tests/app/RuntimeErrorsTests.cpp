// The C++ library's errors as the shipped program raises them: its own error with the library's
// text, caught as std::exception; allocation failures stay the standard ones.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Error.h"

namespace {

struct TextCase {
  const char* Name;
  std::function<void()> Raise;
  std::string Text;
};

class LibraryErrorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(LibraryErrorText, IsTheSetupsOwnErrorWithTheLibrarysFormattedText) {
  try {
    GetParam().Raise();
    FAIL() << "nothing was thrown";
  } catch (const zarvo::TError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().Text);
  }
}

// Volatile, so the compiler cannot see the error coming and warn instead.
volatile std::size_t Three = 3;
volatile std::size_t Five = 5;

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryErrorText,
    ::testing::Values(
        TextCase{"VectorAt", [] { (void)std::vector<int>(2).at(Three); },
                 "vector::_M_range_check: __n (which is 3) >= this->size() (which is 2)"},
        TextCase{"Substring", [] { (void)std::string("abc").substr(Five); },
                 "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"},
        TextCase{"WideErase", [] { std::wstring(L"ab").erase(Five); },
                 "basic_string::erase: __pos (which is 5) > this->size() (which is 2)"},
        TextCase{"NullString",
                 [] {
                   const char* volatile none = nullptr;
                   std::string text(none);
                 },
                 "basic_string: construction from null is not valid"},
        TextCase{"VectorReserve",
                 [] {
                   std::vector<char> bytes;
                   bytes.reserve(bytes.max_size() + Three);
                 },
                 "vector::reserve"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LibraryErrors, AreCaughtAsStandardExceptionsButNotAsTheLibrarysOwnClasses) {
  bool asException = false;
  try {
    (void)std::vector<int>().at(Three);
  } catch (const std::logic_error&) {
    FAIL() << "the library's own class was thrown";
  } catch (const std::exception& error) {
    asException = std::string(error.what()).find("(which is 3)") != std::string::npos;
  }
  EXPECT_TRUE(asException);
}

TEST(LibraryErrors, AllocationsTooLargeStayStandardAllocationFailures) {
  std::allocator<int> allocator;
  const std::size_t most = std::allocator_traits<std::allocator<int>>::max_size(allocator);
  // More than the address space holds in ints, but a byte count that still fits: bad_alloc.
  EXPECT_THROW((void)allocator.allocate(most + Three), std::bad_alloc);
  // A byte count that no longer fits in size_t: bad_array_new_length.
  EXPECT_THROW((void)allocator.allocate(static_cast<std::size_t>(-1) / 2 + Three), std::bad_array_new_length);
}

TEST(LibraryErrors, ACopiedErrorKeepsItsText) {
  const zarvo::TError original("disk full \xd0\x94");
  const zarvo::TError copy = original;
  EXPECT_STREQ(copy.what(), "disk full \xd0\x94");
  EXPECT_EQ(copy.what(), original.what());
}

}  // namespace
