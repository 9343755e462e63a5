# What Windows does differently with paths and file names; the Windows-only
# cases skip elsewhere. `ctest -L windows`.
guijiqi_test(tst_windowsfiles SOURCES tst_windowsfiles.cpp LIBS appshell detail appresources LABELS "windows;reliability")
target_compile_definitions(tst_windowsfiles PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
add_dependencies(tst_windowsfiles guijiqi)
