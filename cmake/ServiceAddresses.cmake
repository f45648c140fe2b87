# Service addresses are fixed at build time. The production defaults are https origins;
# plain http is accepted only for loopback hosts (the demo service and the tests).
set(VARDEK_API_ORIGIN "https://api.halvora-vardek.example" CACHE STRING
    "Origin of the provider's REST service (the client appends /api/v1)")
set(VARDEK_CHAT_ORIGIN "https://chat.halvora-vardek.example" CACHE STRING
    "Origin of the course-chat service")
set(VARDEK_LEGACY_SITE_ORIGIN "https://learn.halvora-vardek.example" CACHE STRING
    "Origin of the older course site")
set(VARDEK_LEGACY_VIDEO_HOST "media.learn.halvora-vardek.example" CACHE STRING
    "Host name of the older course site's video embeds")
set(VARDEK_LEGACY_PDF_HOST "files.learn.halvora-vardek.example" CACHE STRING
    "Host name of the older course site's PDF files and viewer pages")

function(vardek_check_origin name value)
  if(value MATCHES "^https://[^/]+$")
    return()
  endif()
  if(value MATCHES "^http://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?$")
    return()
  endif()
  message(FATAL_ERROR "${name} must be an https origin (plain http only for loopback): '${value}'")
endfunction()

vardek_check_origin(VARDEK_API_ORIGIN "${VARDEK_API_ORIGIN}")
vardek_check_origin(VARDEK_CHAT_ORIGIN "${VARDEK_CHAT_ORIGIN}")
vardek_check_origin(VARDEK_LEGACY_SITE_ORIGIN "${VARDEK_LEGACY_SITE_ORIGIN}")
