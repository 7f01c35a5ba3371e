# Writes the generated address file as the build does, for one choice of
# addresses, and checks what websiteUrl() and apiBaseUrl() return:
#   cmake -DROOT=<source> -DWORK=<folder> -P service_address_check.cmake
include("${ROOT}/cmake/service_address.cmake")

function(expect_addresses case api website want_api want_website)
  set(TOVRA_API_BASE_URL "${api}")
  set(TOVRA_WEBSITE_URL "${website}")
  set(out "${WORK}/${case}/service_address.cpp")
  tovra_write_service_address("${ROOT}/src/shared/utils/service_address.cpp.in" "${out}")
  file(READ "${out}" text)
  string(REGEX MATCH "apiBaseUrl\\(\\)[^}]*QStringLiteral\\(\"([^\"]*)\"\\)" _ "${text}")
  set(got_api "${CMAKE_MATCH_1}")
  string(REGEX MATCH "websiteUrl\\(\\)[^}]*QStringLiteral\\(\"([^\"]*)\"\\)" _ "${text}")
  set(got_website "${CMAKE_MATCH_1}")
  if(NOT got_api STREQUAL want_api OR NOT got_website STREQUAL want_website)
    message(FATAL_ERROR "${case}: service ${got_api}, website ${got_website}; "
                        "wanted ${want_api} and ${want_website}")
  endif()
endfunction()

# The development service on another port: the website's links follow it.
expect_addresses(other_port "http://127.0.0.1:8766" "" "http://127.0.0.1:8766" "http://127.0.0.1:8766")
# As configured with nothing given.
expect_addresses(defaults "${TOVRA_API_BASE_URL}" "${TOVRA_WEBSITE_URL}" "http://127.0.0.1:8765" "http://127.0.0.1:8765")
# A website of its own stays its own.
expect_addresses(own_website "https://api.example.ng" "https://example.ng" "https://api.example.ng" "https://example.ng")
