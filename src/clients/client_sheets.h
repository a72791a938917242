// The edit sheets of the client record (details, custom field, contact, task, compose,
// follow-up, reminder), each a form sheet whose save is the model's.
#pragma once

#include "clients/client_rules.h"

class PlazaClientRecordModel;
class PlazaFormSheet;
class QWidget;

// The sheet for a sheet case; none for the proposal case (the builder is a view of its own).
PlazaFormSheet* plazaBuildClientSheet(const PlazaClientRecord::ClientSheet& sheet, PlazaClientRecordModel& model,
                                      QWidget* parent);
