/*
 * An empty type whose header includes both model.h and picker.h.
 */
#pragma once

#include "model.h"
#include "picker.h"

struct Grid {};
