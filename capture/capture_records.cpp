/*
 * Gives the two extern records their one definition for the program.
 */
#include "capture/capture_records.h"

capture_params_record capture_params;
capture_state_record capture_state;
