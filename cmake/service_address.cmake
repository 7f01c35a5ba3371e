# The service's base address and the public website's address are fixed when
# the application is built and written into one generated source file
# (src/shared/utils/service_address.cpp.in). The default is the local
# development service that scripts/run starts, so a fresh checkout works
# without the real service. The website is the service's own address unless
# one of its own is given, so a service moved to another port (scripts/run
# with TOVRA_DEV_PORT) moves the links and document footers with it.
set(TOVRA_API_BASE_URL "http://127.0.0.1:8765" CACHE STRING "Base address of the Tovra service")
set(TOVRA_WEBSITE_URL "" CACHE STRING "Base address of the public website (empty: the service's address)")

# Writes `output` from `template` with the two addresses.
function(tovra_write_service_address template output)
  set(TOVRA_WEBSITE_ADDRESS "${TOVRA_WEBSITE_URL}")
  if(TOVRA_WEBSITE_ADDRESS STREQUAL "")
    set(TOVRA_WEBSITE_ADDRESS "${TOVRA_API_BASE_URL}")
  endif()
  configure_file("${template}" "${output}" @ONLY)
endfunction()
