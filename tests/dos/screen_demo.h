// SCRDEMO: the screen layer's whole repertoire on one run, stopping for a
// key (and so for a snapshot) after each step. Built for DOS as
// SCRDEMO.COM and run on the simulated PC by sim_run, so that the two
// screens can be compared cell for cell.
#pragma once

void screen_demo();
