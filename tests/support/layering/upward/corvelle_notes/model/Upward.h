#pragma once
// A record that reaches up into the ink layer: the layering check must refuse it.
#include <ink/InkPainter.h>
