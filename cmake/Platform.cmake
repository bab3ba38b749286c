# The system's libraries, per platform.
#   AES:    OpenSSL's libcrypto; Windows CNG (bcrypt, part of the system) on Windows.
#   HID:    hidapi: hidapi-hidraw and libudev (pkg-config) on Linux; on Windows and macOS
#           hidapi's CMake package (vcpkg, Qt installer layouts, hidapi's own install) or a
#           plain hidapi library and header. Without it (the MinGW cross build on Debian) the
#           window is not built and the command line works on the simulator only.
#   Window: Qt 6 Widgets, when SERVOPROG_GUI is on.
# Sets SERVOPROG_HIDAPI_LIBS (empty when there is no hidapi).

if(WIN32)
  set(SERVOPROG_AES_BACKEND cng)
else()
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  set(SERVOPROG_AES_BACKEND openssl)
endif()

set(SERVOPROG_HIDAPI_LIBS "")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET hidapi-hidraw)
  pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET libudev)
  set(SERVOPROG_HIDAPI_LIBS PkgConfig::HIDAPI PkgConfig::UDEV)
else()
  find_package(hidapi CONFIG QUIET)
  if(TARGET hidapi::hidapi)
    set(SERVOPROG_HIDAPI_LIBS hidapi::hidapi)
  else()
    find_path(SERVOPROG_HIDAPI_INCLUDE hidapi.h PATH_SUFFIXES hidapi)
    find_library(SERVOPROG_HIDAPI_LIBRARY NAMES hidapi hidapi-winapi)
    if(SERVOPROG_HIDAPI_INCLUDE AND SERVOPROG_HIDAPI_LIBRARY)
      add_library(servo_hidapi_lib UNKNOWN IMPORTED)
      set_target_properties(servo_hidapi_lib PROPERTIES
        IMPORTED_LOCATION "${SERVOPROG_HIDAPI_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${SERVOPROG_HIDAPI_INCLUDE}")
      set(SERVOPROG_HIDAPI_LIBS servo_hidapi_lib)
    endif()
  endif()
  if(NOT SERVOPROG_HIDAPI_LIBS)
    message(STATUS "hidapi not found: no real adapters; servoprog-cli works on --sim only")
  endif()
endif()

if(SERVOPROG_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
endif()
