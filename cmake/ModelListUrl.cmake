# TALLYWISE_MODELS_URL: the address of the model list the maker publishes (the repository's
# publish/models.json, uploaded beside the update manifest), an https:// address whose path ends
# in /models.json. The page is built with it and fetches it through the host at every start.
# The shipped app has no other way to change it: no configuration file, no command-line option
# (tallywise-devserver alone takes --models-url, for tests against a loopback server).
set(TALLYWISE_MODELS_URL "https://updates.northfen.com/tallywise/models.json"
    CACHE STRING "Published model list address (https://…/models.json)")

if(NOT TALLYWISE_MODELS_URL MATCHES "^https://[^/]+/(.*/)?models\\.json$")
  message(FATAL_ERROR "TALLYWISE_MODELS_URL must be an https:// address ending in /models.json, not \"${TALLYWISE_MODELS_URL}\"")
endif()
