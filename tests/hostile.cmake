# Hostile and unusual text and file names along the whole road of a document:
# import, search, detail dialog, export. `ctest -L reliability`.
guijiqi_test(tst_hostileinput SOURCES tst_hostileinput.cpp LIBS windowtestsupport appresources LABELS reliability)
