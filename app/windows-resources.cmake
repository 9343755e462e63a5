# The Windows executables' resources: the icon (app/ICON/guijiqi.ico, drawn
# by tools/makeicon), the version information and the manifest, compiled by
# windres. Included by the top CMakeLists.txt, so that the resource compiler
# serves every directory; each executable asks for its own with
#   guijiqi_windows_resources(<target> ASSEMBLY <name> DESCRIPTION <text> [WINDOW])
# from the one template of each (app/guijiqi.rc.in, app/guijiqi.manifest.in).
enable_language(RC)

function(guijiqi_windows_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOW" "ASSEMBLY;DESCRIPTION" "")
    set(template_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
    set(ICON_FILE "${template_dir}/ICON/guijiqi.ico")
    set(MANIFEST_FILE "${CMAKE_CURRENT_BINARY_DIR}/${target}.exe.manifest")
    set(rc_file "${CMAKE_CURRENT_BINARY_DIR}/${target}.rc")
    set(ASSEMBLY_NAME "${arg_ASSEMBLY}")
    set(DESCRIPTION "${arg_DESCRIPTION}")
    set(INTERNAL_NAME "${target}")
    set(FILE_NAME "${target}${CMAKE_EXECUTABLE_SUFFIX}")
    set(VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
    set(VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
    set(COPYRIGHT_YEARS "${GUIJIQI_COPYRIGHT_YEARS}")
    # Only a program with a window asks for the themed controls and says how
    # it scales; a helper without one (it runs under QCoreApplication) has
    # nothing to theme or scale.
    set(COMMON_CONTROLS "")
    set(DPI_AWARENESS "")
    if(arg_WINDOW)
        set(COMMON_CONTROLS [[
  <!-- Common Controls 6: the themed look of Windows' own dialogs and controls. -->
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>]])
        set(DPI_AWARENESS [[
      <!-- Per-monitor aware (version 1), as Qt 5 makes the process itself:
           Qt scales the window for each screen. -->
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitor</dpiAwareness>]])
    endif()
    configure_file("${template_dir}/guijiqi.manifest.in" "${MANIFEST_FILE}" @ONLY)
    configure_file("${template_dir}/guijiqi.rc.in" "${rc_file}" @ONLY)
    target_sources(${target} PRIVATE "${rc_file}")
    # The resource compiler does not see what the configured file includes.
    set_source_files_properties("${rc_file}" PROPERTIES OBJECT_DEPENDS "${ICON_FILE};${MANIFEST_FILE}")
endfunction()
