#include "update_settings.h"

#include "install_tree.h"

namespace tallywise {

UpdateSettings builtInUpdateSettings(const std::filesystem::path& executable) {
  return {
      .endpoint = TALLYWISE_UPDATE_ENDPOINT,
      .publicKey = TALLYWISE_UPDATE_PUBKEY,
      .plainHttpAllowed = false,
      .installRoot = installRootOf(executable),
  };
}

std::vector<std::string> platformKeys() { return {TALLYWISE_PLATFORM "-tar", TALLYWISE_PLATFORM}; }

}  // namespace tallywise
