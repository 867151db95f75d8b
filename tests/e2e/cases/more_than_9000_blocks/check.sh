# Exactly the first 9000 blocks have records, in block order.
awk 'BEGIN { for (i = 0; i < 9000; i++) printf "%d %02d %03d %02d %02d %02d\r\n", i % 10, i % 100, i % 1000, i % 97, i % 60, i % 24 }' > expected.dat
cmp times005.dat expected.dat
