# Text extraction: the helper program on files of each type, hostile files
# and the caller's limits. `ctest -L extract`.
if(NOT TARGET guijiqi-extract)
    return() # a Windows build without the extractor's libraries (extract/CMakeLists.txt)
endif()
add_library(extracttestsupport STATIC support/extractfiles.cpp support/extractfiles.h support/extractrun.h)
target_link_libraries(extracttestsupport PUBLIC testsupport extract minizip_reader Qt5::Gui)
# The helper as shipped, beside its poppler-data (on Windows a stripped copy
# that the program's build puts there).
target_compile_definitions(extracttestsupport PUBLIC
    EXTRACT_HELPER="${PROGRAM_DIR}/$<TARGET_FILE_NAME:guijiqi-extract>")

guijiqi_test(tst_extracttext SOURCES tst_extracttext.cpp LIBS extracttestsupport LABELS extract)
add_dependencies(tst_extracttext guijiqi-extract guijiqi)

add_executable(extractstub extractstub.cpp)
add_executable(extractcaller extractcaller.cpp)
target_link_libraries(extractcaller PRIVATE extract)
guijiqi_test(tst_extracthostile SOURCES tst_extracthostile.cpp LIBS extracttestsupport LABELS "extract;reliability")
target_compile_definitions(tst_extracthostile PRIVATE
    EXTRACT_STUB="$<TARGET_FILE:extractstub>" EXTRACT_CALLER="$<TARGET_FILE:extractcaller>")
if(GUIJIQI_SANITIZE)
    target_compile_definitions(tst_extracthostile PRIVATE GUIJIQI_SANITIZE)
endif()
add_dependencies(tst_extracthostile guijiqi-extract guijiqi extractstub extractcaller)
