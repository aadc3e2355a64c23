/*
 * An empty type whose header includes only model.h.
 */
#pragma once

#include "model.h"

struct Picker {};
