awk 'BEGIN { print "lead"; for (i = 0; i < 9001; i++) { printf "%d 0 0 %d %d %d %d %d\n1 2 3 4 1 6 7 8\n 1.5 2.5 3.5 4.5 5.5\n", i % 10, i % 100, i % 1000, i % 97, i % 60, i % 24 } }' > ABCDE005.raw
