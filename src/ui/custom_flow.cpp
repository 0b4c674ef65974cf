#include "ui/app.h"

// Placeholder: the shell developer fills this unit.
