# The VST3 wrapper that JUCE 7.0.5 compiles into our bundle trusts the size in the trailer it appends to a
# saved state (see patches/juce-vst3-state-trailer.patch): a crafted session makes it pass the processor more
# bytes than the host gave, whatever the host. The fault is in the wrapper, so the wrapper is mended: the wrapper
# targets compile a patched copy in place of JUCE's own. A JUCE whose wrapper the patch no longer fits stops
# the configure step, so nobody ships the unpatched wrapper by accident.

find_program(TAVRINEL_PATCH_PROGRAM patch REQUIRED)

get_target_property(tavrinel_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(tavrinel_client_dir "${tavrinel_juce_modules}/juce_audio_plugin_client")
set(tavrinel_vst3_unit "${tavrinel_client_dir}/juce_audio_plugin_client_VST3.cpp")
set(tavrinel_vst3_wrapper "${tavrinel_client_dir}/VST3/juce_VST3_Wrapper.cpp")
set(tavrinel_vst3_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-state-trailer.patch")

# The copy lives in a folder of its own: the wrapper's "../utility/..." includes then miss beside it and are
# found through the original folder, which goes on the include path below.
set(tavrinel_patched_dir "${CMAKE_BINARY_DIR}/juce_patched/VST3")
set(tavrinel_patched_wrapper "${tavrinel_patched_dir}/juce_VST3_Wrapper.cpp")
set(tavrinel_patch_work "${CMAKE_BINARY_DIR}/juce_patched/work")

file(REMOVE_RECURSE "${tavrinel_patch_work}")
file(MAKE_DIRECTORY "${tavrinel_patch_work}" "${tavrinel_patched_dir}")
file(READ "${tavrinel_vst3_wrapper}" tavrinel_wrapper_text)
string(REPLACE "\r\n" "\n" tavrinel_wrapper_text "${tavrinel_wrapper_text}")
file(WRITE "${tavrinel_patch_work}/juce_VST3_Wrapper.cpp" "${tavrinel_wrapper_text}")

execute_process(
    COMMAND "${TAVRINEL_PATCH_PROGRAM}" --batch --forward --no-backup-if-mismatch -p1 -i "${tavrinel_vst3_patch}"
    WORKING_DIRECTORY "${tavrinel_patch_work}"
    RESULT_VARIABLE tavrinel_patch_result
    OUTPUT_VARIABLE tavrinel_patch_output
    ERROR_VARIABLE tavrinel_patch_output)

if(NOT tavrinel_patch_result EQUAL 0)
    message(FATAL_ERROR "The VST3 wrapper of this JUCE (${JUCE_VERSION}) does not take ${tavrinel_vst3_patch}:\n"
                        "${tavrinel_patch_output}\nCheck whether its state trailer is still read unchecked and "
                        "update or drop the patch.")
endif()

# Only a changed copy makes the wrapper compile again.
file(COPY_FILE "${tavrinel_patch_work}/juce_VST3_Wrapper.cpp" "${tavrinel_patched_wrapper}" ONLY_IF_DIFFERENT)
file(REMOVE_RECURSE "${tavrinel_patch_work}")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${tavrinel_vst3_patch}" "${tavrinel_vst3_wrapper}")

# JUCE's VST3 unit holds nothing but the wrapper's include; the copy takes its place.
file(STRINGS "${tavrinel_vst3_unit}" tavrinel_vst3_unit_code REGEX "^[ \t]*#")
if(NOT tavrinel_vst3_unit_code STREQUAL "#include \"VST3/juce_VST3_Wrapper.cpp\"")
    message(FATAL_ERROR "${tavrinel_vst3_unit} holds more than the wrapper's include; the patched wrapper can't replace it")
endif()

# Every format's wrapper compiles all of JUCE's plug-in client units (the LV2 bundle exports a VST3 factory
# too), so the copy replaces the VST3 unit wherever it appears.
set(tavrinel_vst3_replaced OFF)

foreach(kind IN ITEMS VST3 LV2 Standalone AU AUv3 AAX Unity VST)
    set(client juce_audio_plugin_client_${kind})

    if(NOT TARGET ${client})
        continue()
    endif()

    get_target_property(sources ${client} INTERFACE_SOURCES)
    list(FIND sources "${tavrinel_vst3_unit}" index)

    if(index EQUAL -1)
        continue()
    endif()

    list(REMOVE_AT sources ${index})
    list(APPEND sources "${tavrinel_patched_wrapper}")
    set_property(TARGET ${client} PROPERTY INTERFACE_SOURCES "${sources}")
    target_include_directories(${client} INTERFACE "${tavrinel_client_dir}/VST3")
    set(tavrinel_vst3_replaced ON)
endforeach()

if(NOT tavrinel_vst3_replaced)
    message(FATAL_ERROR "No JUCE wrapper target compiles ${tavrinel_vst3_unit}; the patched wrapper can't replace it")
endif()
