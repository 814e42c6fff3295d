/*
 * Gives the name of either account kind through std::visit.
 */
#include "core/records.h"

namespace corvind {

const std::string& account_name(const Account& a) {
  return std::visit([](const auto& v) -> const std::string& { return v.name; }, a);
}

}  // namespace corvind
