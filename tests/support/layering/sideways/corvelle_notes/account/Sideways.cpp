// The account reaching into the study timer beside it: the layering check must refuse it.
#include "coach/NotesStudy.h"
