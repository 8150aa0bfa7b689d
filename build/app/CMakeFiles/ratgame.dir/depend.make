# Empty dependencies file for ratgame.
# This may be replaced when dependencies are built.
