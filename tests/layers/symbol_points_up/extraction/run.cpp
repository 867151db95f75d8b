// The run, a layer above the unit table.
void run_extraction();

void run_extraction() {}
