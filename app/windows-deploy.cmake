# The Windows program folder holds everything the program needs beside the
# executable: Qt's DLLs, SQLite's, MinGW's runtime DLLs, and the windowing
# and style plug-ins, which Qt looks for in the executable's folder before the
# program sets its own plug-in folder (on Linux the system provides all of
# these).
#
# Every binary in the program folder is stripped of everything Windows does
# not load: the debugging sections, which are most of their size (libstdc++
# alone carries 22 MB), and the COFF symbol table (--strip-all; a DLL's
# exports and base relocations are directories of their own, which stay).
# The same binaries with both stay in build-windows/unstripped/, in the same
# layout, for a debugger.
set(unstripped_dir "${CMAKE_BINARY_DIR}/unstripped")
set_target_properties(guijiqi PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${unstripped_dir}")

set(runtime_dlls)
foreach(dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "The compiler does not know ${dll}")
    endif()
    list(APPEND runtime_dlls "${path}")
endforeach()

# The one SQLite of the process, which Qt's driver and the program both link
# (scripts/windows/build-qt.sh puts it beside Qt's DLLs).
set(sqlite_dll "${GUIJIQI_WIN_PREFIX}/bin/sqlite3.dll")
if(NOT EXISTS "${sqlite_dll}")
    message(FATAL_ERROR "${sqlite_dll} is missing: build Qt for Windows with scripts/windows/build-qt.sh")
endif()

# Pairs of a binary and its folder in the program folder ("." for the top).
set(shipped "$<TARGET_FILE:guijiqi>" .)
foreach(t Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Sql Qt5::Concurrent)
    list(APPEND shipped "$<TARGET_FILE:${t}>" .)
endforeach()
list(APPEND shipped "${sqlite_dll}" .)
foreach(dll ${runtime_dlls})
    list(APPEND shipped "${dll}" .)
endforeach()
if(TARGET guijiqi-extract)
    list(APPEND shipped "$<TARGET_FILE:guijiqi-extract>" . "$<TARGET_FILE:guijiqi-ocr>" .)
    add_dependencies(guijiqi guijiqi-extract)
endif()
list(APPEND shipped
    "$<TARGET_FILE:Qt5::QWindowsIntegrationPlugin>" platforms
    "$<TARGET_FILE:Qt5::QWindowsVistaStylePlugin>" styles
    "${sqlite_plugin}" plugins4qt/sqldrivers
    "${jpeg_plugin}" plugins4qt/imageformats
    "${gif_plugin}" plugins4qt/imageformats)

set(ship_commands)
set(install_files)
list(LENGTH shipped count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET shipped ${i} file)
    list(GET shipped ${j} folder)
    if(file MATCHES "^\\$<TARGET_FILE:(.+)>$")
        set(name "$<TARGET_FILE_NAME:${CMAKE_MATCH_1}>")
    else()
        get_filename_component(name "${file}" NAME)
    endif()
    if(i GREATER 0)   # the executable is built there
        list(APPEND ship_commands
            COMMAND ${CMAKE_COMMAND} -E make_directory "${unstripped_dir}/${folder}"
            COMMAND ${CMAKE_COMMAND} -E copy_if_different "${file}" "${unstripped_dir}/${folder}/")
    endif()
    list(APPEND ship_commands
        COMMAND ${CMAKE_COMMAND} -E make_directory "${PROGRAM_DIR}/${folder}"
        COMMAND ${CMAKE_STRIP} --strip-all -o "${PROGRAM_DIR}/${folder}/${name}" "${file}")
    # The plug-ins are installed in app/CMakeLists.txt, the helper in extract/.
    if(i GREATER 0 AND NOT folder MATCHES "^plugins4qt" AND NOT file MATCHES "guijiqi-(extract|ocr)")
        install(FILES "${file}" DESTINATION "${folder}")
    endif()
endforeach()
# After the plug-in copies of app/CMakeLists.txt, which this replaces by stripped ones.
add_custom_command(TARGET guijiqi POST_BUILD ${ship_commands} VERBATIM)

# The licences of what the folder ships, and of the program itself. Their
# README names the source archive published beside the zip, whose name holds
# the version (set in the top CMakeLists.txt); scripts/windows/make-source-archive.sh
# reads the name here.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/source-archive-name" CONTENT "${GUIJIQI_SOURCE_ARCHIVE}\n")
set(licences_readme "${CMAKE_CURRENT_BINARY_DIR}/LICENSES-README.txt")
configure_file("${CMAKE_SOURCE_DIR}/LICENSES/README.txt" "${licences_readme}" @ONLY)
add_custom_command(TARGET guijiqi POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_SOURCE_DIR}/LICENSES" "${PROGRAM_DIR}/LICENSES"
    COMMAND ${CMAKE_COMMAND} -E copy "${licences_readme}" "${PROGRAM_DIR}/LICENSES/README.txt"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${CMAKE_SOURCE_DIR}/LICENSE" "${PROGRAM_DIR}/LICENSES/guijiqi-GPL-3.0-or-later.txt"
    VERBATIM)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/LICENSES/" DESTINATION LICENSES PATTERN README.txt EXCLUDE)
install(FILES "${licences_readme}" DESTINATION LICENSES RENAME README.txt)
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION LICENSES RENAME guijiqi-GPL-3.0-or-later.txt)
