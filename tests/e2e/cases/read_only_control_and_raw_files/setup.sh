chmod 0444 qor.inp ABCDE005.raw
