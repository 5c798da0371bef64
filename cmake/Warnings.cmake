# Our own sources get strict warnings and exact floating point; JUCE's sources keep their defaults.
set(TAVRINEL_OWN_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wno-missing-field-initializers -ffp-contract=off)

function(tavrinel_add_sources)
    set(abs_files "")
    foreach(file IN LISTS ARGN)
        get_filename_component(abs "${file}" ABSOLUTE)
        list(APPEND abs_files "${abs}")
    endforeach()
    target_sources(Tavrinel PRIVATE ${abs_files})
    set_source_files_properties(${abs_files} TARGET_DIRECTORY Tavrinel PROPERTIES COMPILE_OPTIONS "${TAVRINEL_OWN_FLAGS}")
endfunction()

function(tavrinel_own_flags target)
    target_compile_options(${target} PRIVATE ${TAVRINEL_OWN_FLAGS})
endfunction()

if(TAVRINEL_SANITIZE)
    add_compile_options(-fsanitize=${TAVRINEL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${TAVRINEL_SANITIZE})
endif()
