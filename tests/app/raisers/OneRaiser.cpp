// Defines one of the library's raisers and leaves the others to the library, as RuntimeErrors.cpp
// would after the library gained one: the raisers check must refuse it.
#include <new>

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }

}  // namespace std
