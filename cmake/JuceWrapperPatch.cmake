# A few faults of JUCE 7.0.5's plug-in wrappers can't be mended from our side of the wrapper (each patch in
# patches/ says why at its top). The wrapper targets then compile a patched copy of that format's client unit
# in place of JUCE's own. A JUCE whose wrapper a patch no longer fits stops the configure step, so nobody ships
# an unpatched wrapper by accident.

find_program(TAVRINEL_PATCH_PROGRAM patch REQUIRED)

get_target_property(tavrinel_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(tavrinel_client_dir "${tavrinel_juce_modules}/juce_audio_plugin_client")

# tavrinel_patch_juce_client(<kind> <folder> <patch>...): copies JUCE's unit juce_audio_plugin_client_<kind>.cpp
# and its wrapper folder <folder> (line ends made LF), applies the patches in order inside the folder copy, and
# makes every format's client target compile the copied unit. The copy's own includes find the patched folder
# beside it; the folder's "../utility/..." includes miss there and are found through the original folder,
# which goes on the include path.
function(tavrinel_patch_juce_client kind folder)
    set(unit "juce_audio_plugin_client_${kind}.cpp")
    set(original_unit "${tavrinel_client_dir}/${unit}")
    set(patched_root "${CMAKE_BINARY_DIR}/juce_patched/${kind}")
    set(work "${CMAKE_BINARY_DIR}/juce_patched/work-${kind}")

    file(REMOVE_RECURSE "${work}")
    file(MAKE_DIRECTORY "${work}" "${patched_root}/${folder}")
    file(GLOB originals RELATIVE "${tavrinel_client_dir}/${folder}" "${tavrinel_client_dir}/${folder}/*")

    foreach(name IN LISTS originals)
        file(READ "${tavrinel_client_dir}/${folder}/${name}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${work}/${name}" "${text}")
    endforeach()

    foreach(patch IN LISTS ARGN)
        execute_process(
            COMMAND "${TAVRINEL_PATCH_PROGRAM}" --batch --forward --no-backup-if-mismatch -p1 -i "${patch}"
            WORKING_DIRECTORY "${work}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)

        if(NOT result EQUAL 0)
            message(FATAL_ERROR "The ${kind} wrapper of this JUCE (${JUCE_VERSION}) does not take ${patch}:\n"
                                "${output}\nCheck whether the fault it mends is still there and update or drop the patch.")
        endif()
    endforeach()

    # Only a changed copy makes the wrapper compile again.
    foreach(name IN LISTS originals)
        file(COPY_FILE "${work}/${name}" "${patched_root}/${folder}/${name}" ONLY_IF_DIFFERENT)
    endforeach()

    file(COPY_FILE "${original_unit}" "${patched_root}/${unit}" ONLY_IF_DIFFERENT)
    file(REMOVE_RECURSE "${work}")
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN} "${original_unit}")

    # Every format's wrapper compiles all of JUCE's plug-in client units (the LV2 bundle exports a VST3 factory
    # too), so the copy replaces the unit wherever it appears.
    set(replaced OFF)

    foreach(format IN ITEMS VST3 LV2 Standalone AU AUv3 AAX Unity VST)
        set(client juce_audio_plugin_client_${format})

        if(NOT TARGET ${client})
            continue()
        endif()

        get_target_property(sources ${client} INTERFACE_SOURCES)
        list(FIND sources "${original_unit}" index)

        if(index EQUAL -1)
            continue()
        endif()

        list(REMOVE_AT sources ${index})
        list(APPEND sources "${patched_root}/${unit}")
        set_property(TARGET ${client} PROPERTY INTERFACE_SOURCES "${sources}")
        target_include_directories(${client} INTERFACE "${tavrinel_client_dir}/${folder}")
        set(replaced ON)
    endforeach()

    if(NOT replaced)
        message(FATAL_ERROR "No JUCE wrapper target compiles ${original_unit}; the patched ${kind} wrapper can't replace it")
    endif()
endfunction()

tavrinel_patch_juce_client(VST3 VST3 "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-state-trailer.patch")
tavrinel_patch_juce_client(LV2 LV2 "${CMAKE_CURRENT_LIST_DIR}/patches/juce-lv2-parameter-reports.patch"
                                   "${CMAKE_CURRENT_LIST_DIR}/patches/juce-lv2-idle-message-thread.patch"
                                   "${CMAKE_CURRENT_LIST_DIR}/patches/juce-lv2-state-and-teardown.patch"
                                   "${CMAKE_CURRENT_LIST_DIR}/patches/juce-lv2-editor-size-hints.patch"
                                   "${CMAKE_CURRENT_LIST_DIR}/patches/juce-lv2-host-size.patch"
                                   "${CMAKE_CURRENT_LIST_DIR}/patches/juce-lv2-host-area.patch")
tavrinel_patch_juce_client(Standalone Standalone "${CMAKE_CURRENT_LIST_DIR}/patches/juce-standalone-saved-state.patch"
                                                 "${CMAKE_CURRENT_LIST_DIR}/patches/juce-standalone-settings-check.patch"
                                                 "${CMAKE_CURRENT_LIST_DIR}/patches/juce-standalone-window-size.patch")
