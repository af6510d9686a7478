# The service area: what it uses, links and shows to the areas above it.
core_area(service USES frame http LINKS curl-headers
  FACE dispatch_endpoints.hpp service_auth.hpp
       service_error.hpp stored_credentials.hpp service_json.hpp service_reply.hpp transport.hpp wire_records.hpp)
# The maker's service that this build talks to.
set(LOOMARIS_SERVICE_BASE_URL "https://service.loomaris.invalid" CACHE STRING "Base address of the maker's online service")
target_compile_definitions(loomaris-service PRIVATE LOOMARIS_SERVICE_BASE_URL="${LOOMARIS_SERVICE_BASE_URL}")
