// DLGDEMO: the dialogs on one run: a menu, then a form with a wrapping text
// field and a yes/no field, then the edited data on the screen and in
// DLGDEMO.OUT. Exits with the menu's choice (1 to 3), or 9 when DOS
// refuses the memory or the file. Built for DOS as DLGDEMO.COM and run on the
// simulated PC by sim_run, so that the screens and the file can be compared.
#pragma once

void dialog_demo();
