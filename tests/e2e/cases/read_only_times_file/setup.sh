chmod 0444 times005.dat
