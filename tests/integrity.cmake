# Whole backups, damage made visible, attachment checksums. `ctest -L reliability`.
guijiqi_test(tst_wholebackup SOURCES tst_wholebackup.cpp LIBS windowtestsupport appresources LABELS "reliability;backup" TIMEOUT 600)
guijiqi_test(tst_damage SOURCES tst_damage.cpp LIBS windowtestsupport appshell LABELS "reliability;damage")
# Under Wine the full-disk backup fills a disk of 4 MB (scripts/windows/wine-run.sh).
set_tests_properties(tst_wholebackup PROPERTIES ENVIRONMENT GUIJIQI_SMALL_DISK_KB=4096)
guijiqi_test(tst_backgroundcheck SOURCES tst_backgroundcheck.cpp LIBS windowtestsupport appshell LABELS "reliability;damage" TIMEOUT 600)
target_compile_definitions(tst_backgroundcheck PRIVATE PROGRAM_DIR="${PROGRAM_DIR}")
# The writes of the program's connection are watched through SQLite's trace.
find_package(SQLite3 REQUIRED)
target_link_libraries(tst_backgroundcheck PRIVATE SQLite::SQLite3)
add_dependencies(tst_backgroundcheck guijiqi)
