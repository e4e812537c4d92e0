#include "editor/EditorScreenState.h"
