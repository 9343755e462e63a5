# What Windows does differently with paths and file names; the Windows-only
# cases skip elsewhere. `ctest -L windows`.
guijiqi_test(tst_windowsfiles SOURCES tst_windowsfiles.cpp LIBS windowtestsupport appshell LABELS "windows;reliability")
target_compile_definitions(tst_windowsfiles PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
add_dependencies(tst_windowsfiles guijiqi)
# Every page and dialog at the screen's scale: at 96, 144 and 192 dpi (100,
# 150 and 200 %). Under Wine wine-run.sh sets the test prefix's resolution;
# elsewhere Qt's scale factor stands for it.
guijiqi_test(tst_windowscale SOURCES tst_windowscale.cpp LIBS windowtestsupport appshell LABELS "windows;mainwindow")
set(scale_144 1.5)
set(scale_192 2)
foreach(dpi 144 192)
    add_test(NAME tst_windowscale_${dpi}
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/runtest.sh ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tst_windowscale>)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        set(scale_env GUIJIQI_WINE_DPI=${dpi})
    else()
        set(scale_env QT_SCALE_FACTOR=${scale_${dpi}})
    endif()
    set_tests_properties(tst_windowscale_${dpi} PROPERTIES
        TIMEOUT 300 LABELS "windows;mainwindow" ENVIRONMENT ${scale_env})
endforeach()
# guijiqi.exe from a copy of the Windows program folder, on the Windows platform.
guijiqi_test(tst_windowsprogram SOURCES tst_windowsprogram.cpp LIBS store LABELS "windows;app;reliability")
target_compile_definitions(tst_windowsprogram PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
add_dependencies(tst_windowsprogram guijiqi)
# One SQLite in the process: the driver's and the program's own calls.
find_package(SQLite3 REQUIRED)
guijiqi_test(tst_onesqlite SOURCES tst_onesqlite.cpp LIBS store SQLite::SQLite3 LABELS "windows;store")
