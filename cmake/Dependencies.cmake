# Third-party packages, all from Debian.
find_package(JUCE CONFIG REQUIRED)
if(NOT JUCE_VERSION VERSION_EQUAL 7.0.5)
    message(WARNING "Built and tested against JUCE 7.0.5, found ${JUCE_VERSION}")
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)

find_path(CONCURRENTQUEUE_INCLUDE_DIR concurrentqueue.h PATH_SUFFIXES concurrentqueue concurrentqueue/moodycamel REQUIRED)
find_path(READERWRITERQUEUE_INCLUDE_DIR readerwriterqueue.h PATH_SUFFIXES readerwriterqueue REQUIRED)

add_library(tavrinel_deps INTERFACE)
target_include_directories(tavrinel_deps SYSTEM INTERFACE ${CONCURRENTQUEUE_INCLUDE_DIR} ${READERWRITERQUEUE_INCLUDE_DIR})
target_link_libraries(tavrinel_deps INTERFACE PkgConfig::SODIUM)

# Linux: fontconfig names the system's face for text the interface face cannot draw.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
    target_link_libraries(tavrinel_deps INTERFACE PkgConfig::FONTCONFIG)
endif()
