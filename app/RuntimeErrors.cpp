// The errors the C++ library's templates raise (a vector's at() out of range, a string longer than
// it can be, ...), defined for this program.
//
// The runtime's own versions throw std::logic_error and its kin, whose text lives in the old
// reference-counted string: linking them brings in both string implementations and the random
// device that one of them drags along, about 80 KB of a download of some 450. Here they throw the
// setup's own error with the same text; code that catches std::exception sees no difference.
// The link does not enforce completeness: with link-time optimisation, a raiser missing here brings
// the runtime's object in beside these without a word (83 KB more). Configuring the build checks
// that this file defines exactly that object's functions (cmake/RuntimeErrorsCheck.cmake).
#include <cstdarg>
#include <cstddef>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>

#include "base/Error.h"

namespace {

// The library's messages use %s, %zu and %lu (and %d); that is all this reads.
std::string Format(const char* format, std::va_list arguments) {
  std::string text;
  for (const char* at = format; *at; ++at) {
    if (*at != '%') {
      text += *at;
      continue;
    }
    const char* start = at++;
    while (*at == 'z' || *at == 'l') ++at;
    switch (*at) {
      case 's': {
        const char* value = va_arg(arguments, const char*);
        text += value ? value : "(null)";
        break;
      }
      case 'u':
        text += std::to_string(*(at - 1) == 'z' ? va_arg(arguments, std::size_t) : va_arg(arguments, unsigned long));
        break;
      case 'd':
        text += std::to_string(*(at - 1) == 'l' ? va_arg(arguments, long) : va_arg(arguments, int));
        break;
      case '%':
        text += '%';
        break;
      case '\0':
        text.append(start);
        return text;
      default:
        text.append(start, at + 1);
    }
  }
  return text;
}

[[noreturn]] void Throw(const char* what) { throw zarvo::TError(what ? what : "C++ library error"); }

}  // namespace

namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* what) { Throw(what); }
void __throw_domain_error(const char* what) { Throw(what); }
void __throw_invalid_argument(const char* what) { Throw(what); }
void __throw_length_error(const char* what) { Throw(what); }
void __throw_out_of_range(const char* what) { Throw(what); }
void __throw_runtime_error(const char* what) { Throw(what); }
void __throw_range_error(const char* what) { Throw(what); }
void __throw_overflow_error(const char* what) { Throw(what); }
void __throw_underflow_error(const char* what) { Throw(what); }

void __throw_out_of_range_fmt(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::string text = Format(format, arguments);
  va_end(arguments);
  throw zarvo::TError(std::move(text));
}

}  // namespace std
