# The hardening of Debian's default build flags for the Linux programs: fortified sources
# (checked copies and formats where sizes are known), stack protection, position-independent
# executables, read-only relocations and immediate binding. Fortification needs the
# optimiser, so Debug builds go without it; the sanitizer builds go without all of it, as the
# sanitizers do those checks themselves and do not mix with fortified functions.
if(NOT WIN32 AND NOT TAPE_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong
                      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
