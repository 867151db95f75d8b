#pragma once
// Console control events, as start-up registers them.

// The console event handler: diagnostic 200 with the event's name, then the
// end of the process. Runs on the console event thread.
void for__console_event_handler(int event);
