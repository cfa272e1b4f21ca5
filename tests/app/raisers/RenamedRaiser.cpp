// Defines a raiser under a name the library does not have, as RuntimeErrors.cpp would after the
// library renamed one: the raisers check must refuse it.
namespace std {

[[noreturn]] void __throw_out_of_range_renamed(const char* what) { throw what; }

}  // namespace std
