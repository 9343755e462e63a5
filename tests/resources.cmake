# The embedded style sheet and contact picture. `ctest -L resources`.
guijiqi_test(tst_resources SOURCES tst_resources.cpp LIBS appresources Qt5::Widgets LABELS resources)
