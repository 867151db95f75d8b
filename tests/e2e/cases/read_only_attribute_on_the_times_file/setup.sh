WINEDEBUG=-all wine attrib +r times005.dat
