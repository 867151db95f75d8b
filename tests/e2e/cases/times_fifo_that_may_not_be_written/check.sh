test -p times005.dat
