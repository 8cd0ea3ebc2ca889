#include "app_icon.h"

extern "C" const unsigned char tw_app_icon_begin[], tw_app_icon_end[];

namespace tallywise {

std::span<const unsigned char> appIconPng() {
  return {tw_app_icon_begin, static_cast<std::size_t>(tw_app_icon_end - tw_app_icon_begin)};
}

}  // namespace tallywise
