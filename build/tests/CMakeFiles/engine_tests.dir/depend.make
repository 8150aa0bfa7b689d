# Empty dependencies file for engine_tests.
# This may be replaced when dependencies are built.
