ln -s /dev/full times005.dat
