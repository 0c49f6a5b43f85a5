# The service's endpoints are build-time configuration, not settings. The defaults name a reserved
# domain that never resolves, so a build that forgot to set them fails loudly at the first request.

set(ORVEX_API_HOST "https://api.orvexproxy.invalid" CACHE STRING "Scheme and host of the service's REST backend")
set(ORVEX_WEB_SITE "https://orvexproxy.invalid" CACHE STRING "The service's web site (legal pages live below it)")
set(ORVEX_SUPPORT_BOT_URL "https://t.me/orvexproxy_support_bot" CACHE STRING "Telegram link of the support bot")
set(ORVEX_SUPPORT_HANDLE "@orvexproxy_support_bot" CACHE STRING "Support handle shown beside the support bot link")
set(ORVEX_REFERRAL_BOT_URL "https://t.me/orvexproxy_bot" CACHE STRING "Telegram link of the referral bot")
set(ORVEX_BUILD_NUMBER "1" CACHE STRING "Build number shown beside the version")
set(ORVEX_PROMO_CODES "" CACHE STRING "Semicolon-separated promo codes accepted by this build")

string(REGEX REPLACE "/+$" "" _orvex_api_host "${ORVEX_API_HOST}")
set(ORVEX_API_BASE_URL "${_orvex_api_host}/api/v1/app")
set(ORVEX_AUTO_RENEW_URL "${_orvex_api_host}/api/v1/subscriptions/auto-renew")
string(REGEX REPLACE "/+$" "" _orvex_web_site "${ORVEX_WEB_SITE}")
set(ORVEX_TERMS_URL "${_orvex_web_site}/legal/terms")
set(ORVEX_PRIVACY_URL "${_orvex_web_site}/legal/privacy")

# A bearer token must never travel in the clear: plain http is only for a backend on this machine.
function(orvex_check_endpoint name value)
  if(value MATCHES "^https://[^/]+")
    return()
  endif()
  if(value MATCHES "^http://([^/:]+|\\[[^]]+\\])(:[0-9]+)?(/.*)?$")
    set(host "${CMAKE_MATCH_1}")
    if(host STREQUAL "localhost" OR host STREQUAL "[::1]" OR host MATCHES "^127\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
      return()
    endif()
    message(FATAL_ERROR "${name} is '${value}': plain http:// is accepted only for a loopback host "
                        "(127.0.0.0/8, localhost or [::1]). Use https:// for any other host.")
  endif()
  message(FATAL_ERROR "${name} is '${value}': expected an https:// URL (or http:// to a loopback host).")
endfunction()

orvex_check_endpoint(ORVEX_API_HOST "${ORVEX_API_HOST}")
orvex_check_endpoint(ORVEX_WEB_SITE "${ORVEX_WEB_SITE}")

set(ORVEX_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/build_config.h.in" "${ORVEX_GENERATED_DIR}/build_config.h" @ONLY)
set(ORVEX_GENERATED_CONFIG "${ORVEX_GENERATED_DIR}/build_config.h")
