// The owner's Books and Payroll desk as the composition root assembles it: the desk with the
// Payroll pane the payroll library builds (books never links payroll), for the desk screen and
// for the bookkeeping pages' desk sheet.
#pragma once

#include "books/home/books_home_screen.h"

class PlazaScreenRegistry;

PlazaBooksDeskFactory plazaOwnerDeskFactory();
// Registers the desk screen with its Payroll pane.
void plazaRegisterOwnerDesk(PlazaScreenRegistry& registry);
