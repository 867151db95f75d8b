# In an empty working directory: nothing is created (no qor.inp).
left=$(ls -A)
[ -z "$left" ] || { echo "files created: $left"; exit 1; }
