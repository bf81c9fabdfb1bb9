// nothing here: lets a library exist before its folder has sources
