printf '1 04 005 06 07 08\r\n' | cmp - times005.dat
