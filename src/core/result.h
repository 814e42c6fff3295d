// Errors as values: an operation returns its value or the one text the user sees.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace corvind {

template <class T>
using Result = std::expected<T, std::string>;

// Success or one error text.
using Status = Result<void>;

inline std::unexpected<std::string> fail(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace corvind
