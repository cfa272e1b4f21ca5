// The base of the setup's own errors: a message on std::exception.
//
// Not std::runtime_error: the C++ runtime keeps that class's text in its old reference-counted
// string, and that string's code with what it drags in is about a sixth of the setup's size.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace zarvo {

class TError : public std::exception {
public:
  // The text is UTF-8.
  explicit TError(std::string message) : FMessage(std::make_shared<const std::string>(std::move(message))) {}
  const char* what() const noexcept override { return FMessage->c_str(); }

private:
  // Shared, so that copying an error, as throwing and catching may do, cannot fail.
  std::shared_ptr<const std::string> FMessage;
};

}  // namespace zarvo
