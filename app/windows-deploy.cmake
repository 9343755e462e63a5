# The Windows program folder holds everything the program needs beside the
# executable: Qt's DLLs, MinGW's runtime DLLs, and the windowing and style
# plug-ins, which Qt looks for in the executable's folder before the program
# sets its own plug-in folder (on Linux the system provides all of these).
set(qt_dlls Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Sql Qt5::Concurrent)
set(runtime_dlls)
foreach(dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "The compiler does not know ${dll}")
    endif()
    list(APPEND runtime_dlls "${path}")
endforeach()

set(copy_dlls)
foreach(t ${qt_dlls})
    list(APPEND copy_dlls "$<TARGET_FILE:${t}>")
endforeach()
add_custom_command(TARGET guijiqi POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROGRAM_DIR}/platforms" "${PROGRAM_DIR}/styles"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${copy_dlls} ${runtime_dlls} "${PROGRAM_DIR}/"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:Qt5::QWindowsIntegrationPlugin>" "${PROGRAM_DIR}/platforms/"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "$<TARGET_FILE:Qt5::QWindowsVistaStylePlugin>" "${PROGRAM_DIR}/styles/"
    VERBATIM)

install(FILES ${copy_dlls} ${runtime_dlls} DESTINATION .)
install(FILES "$<TARGET_FILE:Qt5::QWindowsIntegrationPlugin>" DESTINATION platforms)
install(FILES "$<TARGET_FILE:Qt5::QWindowsVistaStylePlugin>" DESTINATION styles)
