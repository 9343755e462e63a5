# The Windows executable's resources: the icon (app/ICON/guijiqi.ico, made by
# tools/makeicon from the program's picture), the version information and the
# manifest, compiled by windres.
enable_language(RC)
set(ICON_FILE "${CMAKE_CURRENT_SOURCE_DIR}/ICON/guijiqi.ico")
set(MANIFEST_FILE "${CMAKE_CURRENT_BINARY_DIR}/guijiqi.exe.manifest")
set(VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
set(VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
set(COPYRIGHT_YEARS "${GUIJIQI_COPYRIGHT_YEARS}")
configure_file(guijiqi.manifest.in "${MANIFEST_FILE}" @ONLY)
configure_file(guijiqi.rc.in "${CMAKE_CURRENT_BINARY_DIR}/guijiqi.rc" @ONLY)
target_sources(guijiqi PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/guijiqi.rc")
# The resource compiler does not see what the configured file includes.
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/guijiqi.rc" PROPERTIES
    OBJECT_DEPENDS "${ICON_FILE};${MANIFEST_FILE}")
