printf '\303\251\351xyz\134"\n5\n' > qor.inp
printf 'lead\n 1 2 3 4 5 6 7 8\n 1 2 3 4 0 6 7 8\n' > "$(printf '\303\251\351\134"005.raw')"
