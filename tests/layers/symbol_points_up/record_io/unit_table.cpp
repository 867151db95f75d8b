// A unit table that calls the run by a bare declaration: no include line
// shows it, and a static library leaves it to the final link.
void run_extraction();
void for__release_lun(int unit_number);

void for__release_lun(int unit_number) {
  if (unit_number < 0) run_extraction();
}
