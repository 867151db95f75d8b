mkfifo -m 0444 times005.dat
