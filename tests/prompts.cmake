guijiqi_test(tst_prompts SOURCES tst_prompts.cpp LIBS prompts LABELS prompts TIMEOUT 120)
